// The simulated screen as a picture: background, frames and caption bands,
// foreign client areas and children, our presented pixels and our icon.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "winsys/sim/sim_desktop.h"

namespace winsys::sim {
namespace {

// Colours are 0xRRGGBB with a zero top byte, the form screen_pixel() is compared in; the images
// handed to the desktop carry 0xFF on top of their opaque pixels.
constexpr uint32_t kTeal = 0x008080;
constexpr uint32_t kNavy = 0x000080;
constexpr uint32_t kDarkGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// Our dialog's client image: red left half, blue right half.
std::vector<uint32_t> halves(int w, int h)
{
    // Widening one factor first makes the product a size_t rather than an int.
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = x < w / 2 ? 0xFFFF0000 : 0xFF0000FF;
    return px;
}

// A yellow disc on a transparent square.
std::vector<uint32_t> disc(int size)
{
    std::vector<uint32_t> px(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Doubled coordinates put the centre between the pixels of an even size: with 32, x
            // runs from -31 to 31 in steps of 2. Pixel 16,16 gives 1 + 1 < 1024 and is yellow;
            // pixel 1,1 gives 841 + 841 and stays transparent.
            int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
            px[size_t(y) * size + x] = dx * dx + dy * dy < size * size ? 0xFFFFFF00 : 0;
        }
    return px;
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        back = d.add_window("Background window", {40, 40, 300, 220});
        // Child rectangles count from the parent's client area, here 43,61, so the panel's corner
        // lands at 53,71.
        NativeId panel = d.add_child(back, "Panel", {10, 10, 150, 90});
        d.add_child(panel, "Button", {10, 40, 90, 70});
        // Reaches x 443 on the screen, while its parent's client area ends at 297.
        d.add_child(back, "Wide child clipped by its parent", {100, 110, 400, 150});
        NativeId gone = d.add_window("Minimised", {0, 300, 200, 470});
        d.set_placement(gone, Placement::minimized);
        front = d.add_window("Active window \xE2\x80\x94 \xCE\xB1\xCE\xB2\xCE\xB3",
                             {200, 120, 460, 300});
        // Showing our dialog below does not activate it, so this window keeps the only active
        // caption.
        d.activate(front);

        TopLevelSpec dlg;
        dlg.caption = "Zandrel";
        dlg.position = {470, 60};
        dlg.client_width = 120;
        dlg.client_height = 80;
        ours = d.create_toplevel(dlg);
        d.show(ours, ShowState::normal);

        // The icon spec holds just a pointer to the pixels; a member keeps them alive through the
        // test body.
        picture = disc(32);
        TopLevelSpec ico;
        ico.kind = TopLevelKind::icon_parent;
        ico.caption = "Zandrel";
        ico.icon = {32, 32, picture.data()};
        icon = d.create_toplevel(ico);
        d.show(icon, ShowState::minimized);
    }

    SimDesktop d;
    NativeId back = 0, front = 0, ours = 0, icon = 0;
    std::vector<uint32_t> picture;
};

TEST_F(Screen, PixelsShowBackgroundFramesAndCaptions)
{
    struct Row {
        const char* what;
        Point p;
        uint32_t rgb;
    };
    // Going inwards at the left of the back window, x 40 is the outer line, 41 the bevel and 42
    // the border. Right edges are exclusive, so 299 is the outer line there and 298 the bevel.
    // Point 250,210 also lies in the wide child, which the active window covers.
    const Row rows[] = {
        {"bare desktop", {5, 5}, kTeal},
        {"outer line", {40, 40}, 0x000000},
        {"bevel light side", {41, 100}, kWhite},
        {"bevel dark side", {298, 100}, kDarkGrey},
        {"border", {42, 100}, 0xC0C0C0},
        {"inactive caption band", {290, 45}, kDarkGrey},
        {"active caption band", {450, 125}, kNavy},
        {"foreign client area", {100, 200}, kWhite},
        {"child frame", {53, 71}, kDarkGrey},
        {"window above the one below", {250, 210}, kWhite},
        {"minimised foreign window not drawn", {5, 460}, kTeal},
        {"inactive caption of ours", {580, 65}, kDarkGrey},
        {"our client before any present", {480, 100}, kWhite},
    };
    for (const Row& row : rows) EXPECT_EQ(d.screen_pixel(row.p), row.rgb) << row.what;
}

TEST_F(Screen, PresentCopiesOnlyTheDirtyArea)
{
    const Point origin = d.client_origin(ours);
    std::vector<uint32_t> px = halves(120, 80);
    // The whole image is passed with its row length in bytes, but only the top left 60 x 40 may
    // change: 5,45 is below that and 100,5 to its right.
    d.present(ours, px.data(), 120, 80, 120 * 4, {0, 0, 60, 40});
    EXPECT_EQ(d.screen_pixel({origin.x + 5, origin.y + 5}), kRed);
    EXPECT_EQ(d.screen_pixel({origin.x + 5, origin.y + 45}), kWhite) << "outside the dirty area";
    EXPECT_EQ(d.screen_pixel({origin.x + 100, origin.y + 5}), kWhite);
    d.present(ours, px.data(), 120, 80, 120 * 4, {0, 0, 120, 80});
    EXPECT_EQ(d.screen_pixel({origin.x + 5, origin.y + 45}), kRed);
    EXPECT_EQ(d.screen_pixel({origin.x + 119, origin.y + 79}), kBlue);
    d.activate(ours);
    EXPECT_EQ(d.screen_pixel({580, 65}), kNavy);
    EXPECT_EQ(d.screen_pixel({450, 125}), kDarkGrey) << "no longer active";
}

TEST_F(Screen, IconShowsItsPictureAboveItsCaption)
{
    // The icon's square is 64 pixels wide and starts at 8,392, so the first probe is its middle.
    const int top = 480 - 8 - 16 - 64;
    EXPECT_EQ(d.screen_pixel({8 + 32, top + 32}), 0xFFFF00);
    EXPECT_EQ(d.screen_pixel({8 + 1, top + 1}), kTeal) << "transparent corner";
    d.show(icon, ShowState::hidden);
    EXPECT_EQ(d.screen_pixel({8 + 32, top + 32}), kTeal);
}

TEST_F(Screen, WritesTheWholeScreenAsPng)
{
    const Point origin = d.client_origin(ours);
    std::vector<uint32_t> px = halves(120, 80);
    d.present(ours, px.data(), 120, 80, 120 * 4, {0, 0, 120, 80});
    EXPECT_EQ(d.screen_pixel({origin.x + 10, origin.y + 10}), kRed);
    const std::string path = std::string(ZANDREL_BINARY_DIR) + "/sim_screen.png";
    // A picture left by an earlier run must not satisfy the checks below.
    std::remove(path.c_str());
    ASSERT_TRUE(d.write_png(path));
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    // The fixed eight-byte PNG signature; the image data after it is not examined.
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace winsys::sim
