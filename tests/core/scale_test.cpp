// Our windows at scale 2, as on a 192 dpi screen: four pixels to the dialog
// unit, clicks that land where the controls show, faces and lines painted
// pixel for pixel twice their size, and the message box centred at that size.
#include <algorithm>
#include <set>

#include "core_fixture.h"
#include "winsys/painter.h"

namespace {

using namespace ct;

// Where a dialog's client area starts on the screen.
Point client_origin(HWND dialog)
{
    POINT p{0, 0};
    ScreenToClient(dialog, &p);
    return Point{-p.x, -p.y};
}

TEST(Scale, ClicksLandOnTheControlsWhereTheyShowAtFourPixelsPerUnit)
{
    // Points in the client area, in pixels: Minimize (37, 123, 25 x 16 units)
    // covers 148..247 across and 492..555 down.
    const struct {
        const char* name;
        Point at;
        int command;  // 0: none
    } rows[] = {
        {"Minimize, its first pixel", {148, 492}, 207},
        {"Minimize, its last pixel", {247, 555}, 207},
        {"the gap right of Minimize", {248, 520}, 0},
        {"below Minimize", {200, 556}, 0},
        {"Close, at its scaled middle", {84, 526}, 202},
        {"where Close is at scale 1", {42, 263}, 0},
        {"the check box", {100, 328}, 203},
    };
    for (const auto& row : rows) {
        Core c;
        c.desk.set_scale(2);
        c.start();
        RECT client{};
        GetClientRect(c.dlg, &client);
        ASSERT_EQ(client.right, 572);
        ASSERT_EQ(client.bottom, 636);
        const Point o = client_origin(c.dlg);
        c.desk.click(Point{o.x + row.at.x, o.y + row.at.y});
        c.settle();
        std::vector<int> ids;
        for (const Command& cmd : commands()) ids.push_back(cmd.id);
        EXPECT_EQ(ids, row.command ? std::vector<int>{row.command} : std::vector<int>{})
            << row.name;
    }
}

// The main dialog's client pixels at `scale`, with the keyboard focus on the
// Close button (its focused face) and the check box checked.
std::vector<uint32_t> dialog_pixels(int scale, int* width)
{
    Core c;
    c.desk.set_scale(scale);
    c.start();
    SetFocus(c.item(202));
    CheckDlgButton(c.dlg, 203, 1);
    winsys::paint_all();
    winsys::Surface* s = winsys::surface_of(c.dlg);
    std::vector<uint32_t> out;
    if (!s) return out;
    *width = s->width();
    for (int y = 0; y < s->height(); ++y) {
        for (int x = 0; x < s->width(); ++x) out.push_back(s->pixel(x, y));
    }
    return out;
}

TEST(Scale, PicturesPanelsAndMarksArePaintedPixelForPixelTwiceTheirSize)
{
    int w1 = 0, w2 = 0;
    const std::vector<uint32_t> one = dialog_pixels(1, &w1);
    const std::vector<uint32_t> two = dialog_pixels(2, &w2);
    ASSERT_EQ(w1, 286);
    ASSERT_EQ(w2, 572);
    ASSERT_EQ(two.size(), one.size() * 4);
    // Text is set anew at its larger size, so its pixels are no copies: the
    // rectangles of the text controls, and the text right of the check box's
    // and radio buttons' marks (from 18 pixels in), are left out. A picture
    // shrunk to its button is sampled at other sub-pixel places when it is
    // made on its own, so its pixels may differ from scale 1's by a shade.
    const Rect text[] = {
        {16, 18, 270, 54},     // status line
        {14, 96, 268, 132},    // hint
        {10, 66, 80, 82},      // "WINDOW->"
        {94, 66, 268, 84},     // the title
        {56, 154, 246, 174},   // the check box's text
        {124, 190, 176, 232},  // the radio buttons' texts
    };
    const Rect pictures[] = {
        {188, 246, 266, 278},  // Unattach (disabled)
        {16, 246, 68, 280},    // Close (focused)
        {74, 246, 124, 278},   // Minimize
        {132, 246, 182, 278},  // About
    };
    auto in = [](const auto& rects, int x, int y) {
        return std::any_of(std::begin(rects), std::end(rects), [&](const Rect& r) {
            return r.contains(Point{x, y});
        });
    };
    auto close = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>(a >> shift & 0xFF) -
                         static_cast<int>(b >> shift & 0xFF)) > 4)
                return false;
        }
        return true;
    };
    int compared = 0;
    for (int y = 0; y < 318; ++y) {
        for (int x = 0; x < w1; ++x) {
            if (in(text, x, y)) continue;
            const uint32_t want = one[static_cast<size_t>(y) * w1 + x];
            auto at_two = [&](int dx, int dy) {
                return two[static_cast<size_t>(2 * y + dy) * w2 + 2 * x + dx];
            };
            // Every pixel a square of four, crisp.
            const uint32_t got = at_two(0, 0);
            ASSERT_TRUE(at_two(1, 0) == got && at_two(0, 1) == got && at_two(1, 1) == got)
                << "at " << x << "," << y << " (scale 1)";
            if (in(pictures, x, y)) {
                ASSERT_TRUE(close(got, want)) << std::hex << got << " for " << want << " at "
                                              << std::dec << x << "," << y << " (scale 1)";
            } else {
                ASSERT_EQ(got, want) << "at " << x << "," << y << " (scale 1)";
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 286 * 318 / 2);
}

TEST(Scale, TheMessageBoxIsCentredAndAnsweredAtItsScaledPlaces)
{
    for (int scale : {1, 2}) {
        Core c;
        c.desk.set_scale(scale);
        c.start([] { return MessageBox(0, "Really?", "Question", MB_YESNO); });
        std::vector<NativeId> ours = c.desk.our_windows();
        ASSERT_EQ(ours.size(), 1u);
        HWND box = winsys::handle_of(ours.back());
        const Rect outer = Core::screen_rect(box);
        const Point middle = Core::centre(outer);
        // Within the rounding of a position in dialog units (2 x 2 of them),
        // and the caption above the client area.
        EXPECT_NEAR(middle.x, 320, 4 * scale) << "scale " << scale;
        EXPECT_NEAR(middle.y, 240, 4 * scale + winsys::sim::kCaption / 2) << "scale " << scale;
        // The buttons are 36 x 14 units: 72 x 28 pixels at scale 1.
        const Rect yes = Core::screen_rect(GetDlgItem(box, IDYES));
        EXPECT_EQ(yes.width(), 72 * scale);
        EXPECT_EQ(yes.height(), 28 * scale);
        // The bottom-right pixel of Yes answers it.
        c.desk.click(Point{yes.right - 1, yes.bottom - 1});
        c.settle();
        ASSERT_FALSE(c.session().running()) << "scale " << scale;
        EXPECT_EQ(c.session().exit_code(), IDYES) << "scale " << scale;
    }
}

}  // namespace
