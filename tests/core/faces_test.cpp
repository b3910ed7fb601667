// The chiseled-grey faces: the structure each face shows in each state, and a
// gallery picture of all of them to look at.
#include "winsys/controls/faces.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "winsys/resource.h"

extern const winsys::res::Module zandrel_resources;

namespace {

using winsys::Align;
using winsys::Image;
using winsys::Painter;
using winsys::Point;
using winsys::Rect;
using winsys::Surface;
using winsys::faces::ButtonState;
namespace faces = winsys::faces;
namespace palette = winsys::palette;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kDarkGrey = 0x808080;
constexpr uint32_t kRed = 0xFF0000;

// A control-sized surface painted by one face; `under` paints first (e.g. a
// marker the face must leave alone).
struct Painted {
    std::unique_ptr<Surface> surface;
    uint32_t at(int x, int y) const { return surface->pixel(x, y); }
    std::vector<uint32_t> all() const
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < surface->height(); ++y) {
            for (int x = 0; x < surface->width(); ++x) out.push_back(surface->pixel(x, y));
        }
        return out;
    }
    int count(uint32_t colour) const
    {
        int n = 0;
        for (uint32_t px : all()) n += px == colour;
        return n;
    }
};

Painted paint(int width, int height, const std::function<void(Painter&, Rect)>& face,
              const std::function<void(Painter&, Rect)>& under = {})
{
    Painted out{Surface::create(width, height)};
    Painter p(*out.surface, {0, 0}, {0, 0, width, height});
    const Rect r{0, 0, width, height};
    if (under) under(p, r);
    face(p, r);
    return out;
}

// A 91 x 39 picture in the style of the program's faces: outline, bevel, a red
// initial block and black text, drawn with the plain button's look.
std::shared_ptr<Image> sample_face()
{
    auto s = Surface::create(91, 39);
    {
        Painter p(*s, {0, 0}, {0, 0, 91, 39});
        faces::button(p, {0, 0, 91, 39}, nullptr, ButtonState::normal, true, "Sample");
        p.fill({10, 10, 20, 29}, palette::red);
    }
    return Image::from_argb(s->pixels(), 91, 39, s->stride());
}

// One of the program's own button faces, when the resources hold it.
std::shared_ptr<Image> resource_face(int id)
{
    for (size_t i = 0; i < zandrel_resources.bitmap_count; ++i) {
        const auto& b = zandrel_resources.bitmaps[i];
        if (b.id == id) return Image::from_png(b.png, b.png_size);
    }
    return nullptr;
}

TEST(Faces, DialogHasAChiseledEdgeAroundAGreyFace)
{
    const Painted d =
        paint(30, 20, faces::dialog, [](Painter& p, Rect r) { p.fill(r, palette::red); });
    EXPECT_EQ(d.at(0, 0), kWhite);
    EXPECT_EQ(d.at(10, 0), kWhite);
    EXPECT_EQ(d.at(0, 10), kWhite);
    EXPECT_EQ(d.at(29, 10), kDarkGrey);
    EXPECT_EQ(d.at(10, 19), kDarkGrey);
    EXPECT_EQ(d.at(15, 10), kGrey);
    EXPECT_EQ(d.count(kRed), 0);
}

TEST(Faces, ShadesDrawPanelEdgesAndGroovesAndLeaveTheRestAlone)
{
    const auto under = [](Painter& p, Rect r) { p.fill(r, palette::red); };
    const struct {
        int kind;
        Point size;
        std::vector<std::pair<Point, uint32_t>> pixels;
    } rows[] = {
        // Panel: shadow top and left, highlight bottom and right, inside untouched.
        {1,
         {20, 12},
         {{{0, 0}, kDarkGrey},
          {{10, 0}, kDarkGrey},
          {{0, 6}, kDarkGrey},
          {{10, 11}, kWhite},
          {{19, 6}, kWhite},
          {{19, 11}, kWhite},
          {{1, 1}, kRed},
          {{10, 6}, kRed},
          {{18, 10}, kRed}}},
        // Horizontal groove in a 4 px band: shadow over highlight in the middle.
        {2,
         {20, 4},
         {{{0, 0}, kRed},
          {{0, 1}, kDarkGrey},
          {{19, 1}, kDarkGrey},
          {{0, 2}, kWhite},
          {{19, 2}, kWhite},
          {{10, 3}, kRed}}},
        // Vertical groove in a 2 px column: shadow left of highlight.
        {3,
         {2, 15},
         {{{0, 0}, kDarkGrey}, {{0, 14}, kDarkGrey}, {{1, 0}, kWhite}, {{1, 14}, kWhite}}},
        {3, {6, 10}, {{{1, 5}, kRed}, {{2, 5}, kDarkGrey}, {{3, 5}, kWhite}, {{4, 5}, kRed}}},
        // Unknown kinds draw nothing.
        {0, {8, 8}, {{{0, 0}, kRed}, {{7, 7}, kRed}}},
        {7, {8, 8}, {{{0, 0}, kRed}, {{7, 7}, kRed}}},
    };
    for (const auto& row : rows) {
        const Painted s = paint(
            row.size.x, row.size.y, [&](Painter& p, Rect r) { faces::shade(p, r, row.kind); },
            under);
        for (const auto& [at, colour] : row.pixels) {
            EXPECT_EQ(s.at(at.x, at.y), colour)
                << "kind " << row.kind << " at " << at.x << "," << at.y;
        }
    }
}

TEST(Faces, ChecksAndDotsShowOnlyWhenChecked)
{
    // The mark's centre: the check box's square and the radio button's diamond are
    // 13 px, centred vertically in the 20 px control.
    const Point centre{6, 3 + 6};
    for (bool radio : {false, true}) {
        for (bool pressed : {false, true}) {
            for (bool checked : {false, true}) {
                const Painted s = paint(120, 20, [&](Painter& p, Rect r) {
                    if (radio)
                        faces::radio_button(p, r, "Move It", checked, false, pressed, true);
                    else
                        faces::check_box(p, r, "Make It", checked, false, pressed, true);
                });
                const std::string name = std::string(radio ? "radio" : "check") +
                                         (checked ? " checked" : "") + (pressed ? " pressed" : "");
                EXPECT_EQ(s.at(centre.x, centre.y) == kBlack, checked) << name;
                if (!radio) {
                    // The sunken square and its white (grey while pressed) inside.
                    EXPECT_EQ(s.at(0, 3), kDarkGrey) << name;
                    EXPECT_EQ(s.at(12, 15), kWhite) << name;
                    EXPECT_EQ(s.at(1, 4), kBlack) << name;
                    EXPECT_EQ(s.at(9, 13), pressed ? kGrey : kWhite) << name;
                } else {
                    EXPECT_EQ(s.at(3, 6), kDarkGrey) << name;  // upper-left edge
                    EXPECT_EQ(s.at(9, 12), kWhite) << name;    // lower-right edge
                    EXPECT_EQ(s.at(0, 3), kGrey) << name;      // outside the diamond
                }
            }
        }
    }
}

TEST(Faces, FocusAndDisabledStatesChangeOnlyWhatTheyShould)
{
    for (bool radio : {false, true}) {
        auto mark = [radio](bool focused, bool enabled) {
            return paint(120, 20, [&](Painter& p, Rect r) {
                if (radio)
                    faces::radio_button(p, r, "&Quorrin", true, focused, false, enabled);
                else
                    faces::check_box(p, r, "Always &On Top", true, focused, false, enabled);
            });
        };
        const Painted normal = mark(false, true), focused = mark(true, true);
        const Painted disabled = mark(false, false);
        EXPECT_NE(normal.all(), focused.all());
        EXPECT_NE(normal.all(), disabled.all());
        EXPECT_EQ(disabled.count(kBlack) < normal.count(kBlack), true);
        // The focus frame lies around the text, clear of the mark.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 16; ++x) ASSERT_EQ(normal.at(x, y), focused.at(x, y));
        }
    }

    // A plain button sinks while pressed: its text moves one pixel down and right.
    auto plain = [](ButtonState state, bool enabled) {
        return paint(78, 32, [&](Painter& p, Rect r) {
            faces::button(p, r, nullptr, state, enabled, "&About");
        });
    };
    const Painted up = plain(ButtonState::normal, true);
    const Painted down = plain(ButtonState::pressed, true);
    EXPECT_EQ(up.at(0, 0), kGrey);  // corners left out of the outline
    EXPECT_EQ(up.at(1, 0), kBlack);
    EXPECT_EQ(up.at(1, 1), kWhite);
    EXPECT_EQ(up.at(76, 30), kDarkGrey);
    EXPECT_EQ(down.at(1, 1), kDarkGrey);
    EXPECT_EQ(down.at(76, 30), kGrey);
    for (int y = 6; y < 26; ++y) {
        for (int x = 8; x < 68; ++x) {
            const uint32_t before = up.at(x, y);
            if (before != kBlack) continue;
            ASSERT_EQ(down.at(x + 1, y + 1), kBlack) << x << "," << y;
        }
    }
    EXPECT_NE(plain(ButtonState::normal, false).all(), up.all());

    // A bitmap face: disabled keeps the outline and shows the picture's ink in
    // dark grey.
    auto face = sample_face();
    auto bitmap = [&](bool enabled) {
        return paint(78, 32, [&](Painter& p, Rect r) {
            faces::button(p, r, face.get(), ButtonState::normal, enabled, "");
        });
    };
    const Painted on = bitmap(true), off = bitmap(false);
    EXPECT_EQ(on.at(1, 0), off.at(1, 0));
    EXPECT_EQ(on.at(0, 15), off.at(0, 15));
    EXPECT_GT(on.count(kRed), 0);
    EXPECT_EQ(off.count(kRed), 0);
    EXPECT_GT(off.count(0x808080), on.count(0x808080));

    // The OK button's tick is green while it can be used.
    auto ok = [](bool enabled) {
        return paint(50, 32, [&](Painter& p, Rect r) {
            faces::ok_button(p, r, ButtonState::normal, enabled);
        });
    };
    EXPECT_GT(ok(true).count(0x008000), 10);
    EXPECT_EQ(ok(false).count(0x008000), 0);
}

// Paints every face in every state onto one picture, faces_gallery.png in the
// build directory, to be looked at.
TEST(Faces, GalleryOfEveryFaceInEveryState)
{
    constexpr int kWidth = 460, kHeight = 390;
    auto surface = Surface::create(kWidth, kHeight);
    auto at = [&](Rect r, const std::function<void(Painter&, Rect)>& face) {
        Painter p(*surface, {r.left, r.top}, {r.left, r.top, r.right, r.bottom});
        face(p, Rect{0, 0, r.width(), r.height()});
    };
    at({0, 0, kWidth, kHeight}, faces::dialog);

    // A status panel with two lines, a groove under it, then the controls.
    at({10, 10, 450, 56}, [](Painter& p, Rect r) { faces::shade(p, r, 1); });
    at({16, 14, 270, 50}, [](Painter& p, Rect r) {
        faces::static_text(p, r, "Move Cursor Over Desired\r\nWindow Title Bar And Press F7",
                           Align::center, true);
    });
    at({300, 14, 444, 32},
       [](Painter& p, Rect r) { faces::static_text(p, r, "WINDOW->", Align::left, true); });
    at({300, 32, 444, 50},
       [](Painter& p, Rect r) { faces::static_text(p, r, "disabled", Align::right, false); });
    at({10, 60, 450, 64}, [](Painter& p, Rect r) { faces::shade(p, r, 2); });
    at({444, 66, 446, 380}, [](Painter& p, Rect r) { faces::shade(p, r, 3); });

    const ButtonState states[] = {ButtonState::normal, ButtonState::focused, ButtonState::pressed};
    auto real = resource_face(1202);
    auto face = real && real->width() > 0 ? real : sample_face();
    for (int i = 0; i < 4; ++i) {
        const bool enabled = i < 3;
        const ButtonState state = enabled ? states[i] : ButtonState::normal;
        const int x = 10 + i * 96;
        std::shared_ptr<Image> shown = face;
        if (real && enabled && state != ButtonState::normal) {
            auto other = resource_face((state == ButtonState::focused ? 3202 : 5202));
            if (other && other->width() > 0) shown = other;
        }
        at({x, 70, x + 78, 102},
           [&](Painter& p, Rect r) { faces::button(p, r, shown.get(), state, enabled, ""); });
        at({x, 108, x + 78, 140},
           [&](Painter& p, Rect r) { faces::button(p, r, nullptr, state, enabled, "&Plain"); });
        at({x, 146, x + 50, 178},
           [&](Painter& p, Rect r) { faces::ok_button(p, r, state, enabled); });
    }

    // Check boxes and radio buttons: unchecked/checked by focused/pressed/disabled.
    at({10, 186, 438, 380}, [](Painter& p, Rect r) { faces::shade(p, r, 1); });
    const struct {
        bool focused, pressed, enabled;
    } marks[] = {
        {false, false, true}, {true, false, true}, {false, true, true}, {false, false, false}};
    for (int row = 0; row < 4; ++row) {
        for (int checked = 0; checked < 2; ++checked) {
            const auto& m = marks[row];
            const int x = 16 + checked * 210, y = 190 + row * 46;
            at({x, y, x + 208, y + 20}, [&](Painter& p, Rect r) {
                faces::check_box(p, r, "Make Window Always On Top", checked, m.focused, m.pressed,
                                 m.enabled);
            });
            at({x, y + 22, x + 70, y + 42}, [&](Painter& p, Rect r) {
                faces::radio_button(p, r, "&Quorrin", checked, m.focused, m.pressed, m.enabled);
            });
        }
    }

    const std::string path = std::string(ZANDREL_BINARY_DIR) + "/faces_gallery.png";
    EXPECT_TRUE(winsys::write_png(path.c_str(), surface->pixels(), surface->width(),
                                  surface->height(), surface->stride()));
}

}  // namespace
