// The GDI painter, run under wine (or on Windows): exact shapes, text extents
// and wrapping in Tahoma, pictures at their place, PNG files, and every text
// of the dialogs fitting its control with the system's own font metrics.
// Prints one line per failure and exits 1 when there was any.
#include "winsys/painter.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WMAINDLG.h"
#include "ZANDREL.h"
#include "winsys/core.h"
#include "winsys/sim/session.h"
#include "winsys/sim/sim_desktop.h"

extern const winsys::res::Module zandrel_resources;

namespace {

using winsys::Align;
using winsys::Image;
using winsys::Painter;
using winsys::Point;
using winsys::Rect;
using winsys::Surface;
using winsys::Wrap;
namespace palette = winsys::palette;

int s_failures = 0;

void check(bool ok, const std::string& what)
{
    if (ok) return;
    ++s_failures;
    std::printf("FAILED: %s\n", what.c_str());
}

std::string str(Rect r)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "{%d, %d, %d, %d}", r.left, r.top, r.right, r.bottom);
    return buf;
}

constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kRed = 0xFF0000;

// The bounding box of the pixels that are not the initial grey.
Rect drawn_box(Surface& s)
{
    Rect box{s.width(), s.height(), 0, 0};
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            if (s.pixel(x, y) == kGrey) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box.empty() ? Rect{} : box;
}

void shapes()
{
    // Each row draws in red and names the box of red pixels it must give.
    const Point diamond[] = {{2, 0}, {4, 2}, {2, 4}, {0, 2}};
    const struct {
        const char* name;
        Point origin;
        Rect clip;
        int scale;
        std::function<void(Painter&)> draw;
        Rect expected;
        int red_pixels;
    } rows[] = {
        {"fill excludes right and bottom",
         {0, 0},
         {0, 0, 32, 32},
         1,
         [](Painter& p) {
             p.fill({2, 3, 6, 5}, palette::red);
         },
         {2, 3, 6, 5},
         8},
        {"fill under an origin",
         {10, 4},
         {0, 0, 32, 32},
         1,
         [](Painter& p) {
             p.fill({0, 0, 3, 3}, palette::red);
         },
         {10, 4, 13, 7},
         9},
        {"fill clipped",
         {0, 0},
         {0, 0, 4, 4},
         1,
         [](Painter& p) {
             p.fill({2, 2, 10, 10}, palette::red);
         },
         {2, 2, 4, 4},
         4},
        {"frame is one pixel inside",
         {0, 0},
         {0, 0, 32, 32},
         1,
         [](Painter& p) {
             p.frame({1, 1, 5, 4}, palette::red);
         },
         {1, 1, 5, 4},
         10},
        {"line includes both ends",
         {0, 0},
         {0, 0, 32, 32},
         1,
         [](Painter& p) {
             p.line({3, 7}, {9, 7}, palette::red);
         },
         {3, 7, 10, 8},
         7},
        {"a unit is a square at scale 2",
         {0, 0},
         {0, 0, 32, 32},
         2,
         [](Painter& p) {
             p.fill({1, 1, 3, 2}, palette::red);
         },
         {2, 2, 6, 4},
         8},
        {"diamond covers its outline",
         {0, 0},
         {0, 0, 32, 32},
         1,
         [&](Painter& p) { p.polygon(diamond, 4, palette::red); },
         {0, 0, 5, 5},
         13},
    };
    for (const auto& row : rows) {
        auto s = Surface::create(32, 32);
        {
            Painter p(*s, row.origin, row.clip, row.scale);
            row.draw(p);
        }
        int red = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) red += s->pixel(x, y) == kRed;
        }
        check(drawn_box(*s) == row.expected, std::string(row.name) + ": drawn " +
                                                 str(drawn_box(*s)) + ", expected " +
                                                 str(row.expected));
        check(red == row.red_pixels, std::string(row.name) + ": " + std::to_string(red) +
                                         " red pixels, expected " + std::to_string(row.red_pixels));
    }
}

void text_extents()
{
    auto s = Surface::create(8, 8);
    Painter p(*s, {0, 0}, {0, 0, 8, 8});
    const Point ag = p.text_size("Ag");
    // Tahoma at 12 px: a line of 14 to 16 px.
    check(ag.y >= 14 && ag.y <= 16, "a line is " + std::to_string(ag.y) + " px high");
    check(p.text_size("").y == ag.y, "an empty line is as high as any");
    check(p.text_size("WWWW").x > p.text_size("iiii").x, "W is wider than i");
    check(p.text_size("Move It Move It").x > p.text_size("Move It").x, "longer is wider");
    check(p.text_size("\xCE\x96\xCE\xAC\xCE\xBD\xCE\xB4\xCF\x81\xCE\xB5\xCE\xBB").x > 0,
          "Greek has a width");
    Painter twice(*s, {0, 0}, {0, 0, 8, 8}, 2);
    const int one = p.text_size("Move It").x, two = twice.text_size("Move It").x;
    check(two >= one - 2 && two <= one + 2,
          "text sizes count in units at scale 2: " + std::to_string(one) + " and " +
              std::to_string(two));
}

void text_layout()
{
    const std::string sentence = "Command Line Options are TITLE and switches";
    auto measure = Surface::create(8, 8);
    Painter m(*measure, {0, 0}, {0, 0, 8, 8});
    const int line = m.text_size("Ag").y;
    const int width = m.text_size(sentence).x;

    auto one = Surface::create(400, 60);
    {
        Painter p(*one, {0, 0}, {0, 0, 400, 60});
        p.text({10, 5, 390, 55}, sentence, Align::left, palette::black);
    }
    const Rect single = drawn_box(*one);
    check(single.height() <= line && single.left >= 10 && single.left <= 12,
          "one line at the box's left: " + str(single));
    // The ink stays inside the measure. wine 10's own Tahoma draws small sizes on
    // hinted advances that the measure does not round the same way: at 12 px a line
    // comes out up to 4 % narrower than it measures; at 24 px the two agree.
    check(single.width() <= width && single.width() >= width - std::max(4, width / 25),
          "the line is as wide as measured: " + str(single) + " for " + std::to_string(width));

    // Too long for the box: broken between words, each piece inside it.
    auto wrapped = Surface::create(200, 100);
    {
        Painter p(*wrapped, {0, 0}, {0, 0, 200, 100});
        p.text({20, 0, 120, 100}, sentence, Align::left, palette::black, winsys::FontWeight::normal,
               false, Wrap::words);
    }
    const Rect broken = drawn_box(*wrapped);
    check(broken.height() > line && broken.left >= 20 && broken.right <= 120,
          "wrapped between words inside the box: " + str(broken));

    // Not wrapped: clipped to the box.
    auto clipped = Surface::create(200, 40);
    {
        Painter p(*clipped, {0, 0}, {0, 0, 200, 40});
        p.text({20, 0, 80, 40}, sentence, Align::left, palette::black);
    }
    check(drawn_box(*clipped).right <= 80, "clipped to the box: " + str(drawn_box(*clipped)));

    // Lines split at "\r\n", each aligned.
    auto lines = Surface::create(300, 60);
    {
        Painter p(*lines, {0, 0}, {0, 0, 300, 60});
        p.text({0, 0, 300, 60}, "ab\r\nWWWW", Align::right, palette::black);
    }
    const Rect right = drawn_box(*lines);
    check(right.right >= 297 && right.height() > line, "two lines at the right: " + str(right));

    // "&x" underlines x; without prefix processing the "&" shows.
    auto a = Surface::create(100, 30), b = Surface::create(100, 30);
    {
        Painter p(*a, {0, 0}, {0, 0, 100, 30});
        p.text({0, 0, 100, 30}, "&Close", Align::left, palette::black);
        Painter q(*b, {0, 0}, {0, 0, 100, 30});
        q.text({0, 0, 100, 30}, "&Close", Align::left, palette::black, winsys::FontWeight::normal,
               false);
    }
    check(drawn_box(*b).width() > drawn_box(*a).width(), "the & shows without prefix processing");
}

void images()
{
    // A 3 x 2 picture with a half-transparent pixel, drawn at its own size.
    const uint32_t pic[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0x80FFFFFF, 0xFFFFFFFF};
    auto img = Image::from_argb(pic, 3, 2, 12);
    check(img->width() == 3 && img->height() == 2, "from_argb keeps the size");
    auto s = Surface::create(16, 16);
    {
        Painter p(*s, {2, 1}, {0, 0, 16, 16});
        p.image({5, 4, 8, 6}, *img);
    }
    const struct {
        Point at;
        uint32_t rgb;
    } expect[] = {{{7, 5}, 0xFF0000}, {{8, 5}, 0x00FF00}, {{9, 5}, 0x0000FF}, {{7, 6}, 0x000000},
                  {{9, 6}, 0xFFFFFF}, {{6, 5}, kGrey},    {{10, 5}, kGrey},   {{7, 7}, kGrey}};
    for (const auto& e : expect) {
        char what[96];
        std::snprintf(what, sizeof what, "picture pixel at %d,%d is %06X, expected %06X", e.at.x,
                      e.at.y, s->pixel(e.at.x, e.at.y), e.rgb);
        check(s->pixel(e.at.x, e.at.y) == e.rgb, what);
    }
    // Half white over the grey.
    const uint32_t mid = s->pixel(8, 6);
    check((mid & 0xFF) >= 0xD8 && (mid & 0xFF) <= 0xE8, "half-transparent white blends");

    // At scale 2 each pixel is a square of 2 x 2.
    auto big = Surface::create(16, 16);
    {
        Painter p(*big, {0, 0}, {0, 0, 16, 16}, 2);
        p.image({1, 1, 4, 3}, *img);
    }
    check(big->pixel(2, 2) == 0xFF0000 && big->pixel(3, 3) == 0xFF0000 &&
              big->pixel(4, 2) == 0x00FF00 && drawn_box(*big) == Rect{2, 2, 8, 6},
          "scale 2 doubles each pixel: " + str(drawn_box(*big)));

    // The button faces and the icon decode through WIC; garbage does not.
    for (size_t i = 0; i < zandrel_resources.bitmap_count; ++i) {
        const auto& e = zandrel_resources.bitmaps[i];
        auto face = Image::from_png(e.png, e.png_size);
        check(face->width() > 0 && face->height() > 0,
              "bitmap " + std::to_string(e.id) + " decodes");
    }
    const unsigned char junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    check(Image::from_png(junk, sizeof junk)->width() == 0, "a broken PNG is empty");

    // A PNG written and read back gives the same pixels.
    const std::string path = "painter_test_roundtrip.png";
    check(winsys::write_png(path.c_str(), s->pixels(), s->width(), s->height(), s->stride()),
          "write_png writes");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (f) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    std::remove(path.c_str());
    auto back = Image::from_png(bytes.data(), bytes.size());
    bool same = back->width() == 16 && back->height() == 16;
    for (int i = 0; same && i < 256; ++i) {
        same = (back->argb()[i] & 0xFFFFFF) == s->pixel(i % 16, i / 16);
    }
    check(same, "the PNG read back has the same pixels");
}

// Every text of the main dialog and the About box fits its control in one
// line per line of text, in the words the program writes: unattached,
// attached (move and hide mode), and after Unattach. The target's title
// (control 260) is any window's and is clipped by design.
void dialog_texts_fit()
{
    winsys::sim::SimDesktop desk(1024, 768);
    desk.add_window("Hide Me", {300, 200, 600, 400});
    std::vector<std::string> problems;
    auto look = [&](HWND dialog, const char* when) {
        if (!dialog) {
            problems.push_back(std::string(when) + ": no dialog");
            return;
        }
        auto measure = Surface::create(8, 8);
        Painter p(*measure, {0, 0}, {0, 0, 8, 8});
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (GetDlgCtrlID(c) == 260) continue;
            char text[512];
            GetWindowText(c, text, sizeof text);
            const std::string cls = winsys::class_name(c);
            const Rect r = winsys::client_rect_in_top(c);
            if (!*text) continue;
            std::string shown = text;
            std::erase(shown, '&');
            if (cls == "borcheck" || cls == "borradio") {
                // One line right of the mark.
                const int room = r.width() - 18;
                const Point size = p.text_size(shown);
                if (size.x > room || size.y > r.height()) {
                    problems.push_back(std::string(when) + ": \"" + shown + "\" is " +
                                       std::to_string(size.x) + " x " + std::to_string(size.y) +
                                       " px in " + std::to_string(room) + " x " +
                                       std::to_string(r.height()));
                }
                continue;
            }
            // Static text breaks between words: laid out in a box as wide as
            // the control and as high as it takes, it must keep to the
            // control's height.
            auto tall = Surface::create(r.width(), 400);
            {
                Painter t(*tall, {0, 0}, {0, 0, r.width(), 400});
                t.text({0, 0, r.width(), 400}, text, Align::center, palette::black,
                       winsys::FontWeight::normal, false, Wrap::words);
            }
            const Rect used = drawn_box(*tall);
            if (used.bottom > r.height()) {
                problems.push_back(std::string(when) + ": \"" + shown + "\" takes " +
                                   std::to_string(used.bottom) + " px of height in " +
                                   std::to_string(r.height()) + " x " + std::to_string(r.width()));
            }
        }
    };
    {
        winsys::sim::Session session(desk, [&] {
            winsys::open(desk, zandrel_resources);
            char line[] = "";
            const int code = WinMain(winsys::kAppInstance, 0, line, SW_SHOWNORMAL);
            winsys::close();
            return code;
        });
        session.advance(300);
        look(hDlgMain, "unattached");
        // Attached by F7 over the target's title bar: no fold.
        desk.set_cursor({400, 205});
        desk.press(winsys::Key::f7);
        session.advance(200);
        desk.release(winsys::Key::f7);
        session.advance(200);
        look(hDlgMain, "attached");
        desk.set_cursor({900, 700});
        session.advance(300);
        look(hDlgMain, "watching");
        SendMessage(hDlgMain, WM_COMMAND, IDC_QUORRIN, 0);
        session.advance(200);
        look(hDlgMain, "hide mode");
        SendMessage(hDlgMain, WM_COMMAND, IDC_UNATTACH, 0);
        session.advance(200);
        look(hDlgMain, "after Unattach");
        // The About box, open while the clock runs.
        PostMessage(hDlgMain, WM_COMMAND, IDC_ABOUT, 0);
        session.advance(300);
        HWND about = GetActiveWindow();
        look(about != hDlgMain ? about : 0, "About box");
    }
    for (const std::string& p : problems) check(false, p);
}

}  // namespace

int main()
{
    shapes();
    text_extents();
    text_layout();
    images();
    dialog_texts_fit();
    std::printf("%s\n", s_failures ? "painter tests FAILED" : "painter tests passed");
    return s_failures ? 1 : 0;
}
