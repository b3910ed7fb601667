// The visible frame on its own: the invisible border a window manager keeps
// around its frame, a client's shadow, and what either may say that is not
// believed.
#include "winsys/x11/outer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "x11/x11_fixture.h"

namespace {

using winsys::Rect;
using winsys::x11::Extents;

// Each row goes through three steps: the invisible border comes from frame, client and drawn
// extents, the shadow is added to it, and the sum is taken off the frame. For marco the left
// margin is 303 - 290 = 13, of which 3 are drawn, so 10 are invisible and the outer left edge is
// 300.
TEST(VisibleFrame, IsTheFrameLessItsInvisibleBorderAndShadow)
{
    struct Row {
        const char* name;
        Rect frame;
        Rect client;
        // In the order left, right, top, bottom. Empty differs from four zeros: with no extents
        // the frame counts as visible whole, while zeros around an inset client make its entire
        // margin invisible.
        std::optional<Extents> drawn;  // _NET_FRAME_EXTENTS
        Extents shadow;                // _GTK_FRAME_EXTENTS
        Rect outer;
    };
    // Extents that don't fit the frame's margins are dropped on all four sides: a right extent of
    // 11 against a margin of 10 leaves the frame as it is. The exception is a frame equal to its
    // client, where the border turns negative and the outer rectangle grows past the frame, as
    // from 301 to 300 on the left.
    const Row rows[] = {
        // 220 x 255 around a 200 x 200 client with a 37 px title bar.
        {"mutter and muffin",
         {290, 192, 510, 447},
         {300, 237, 500, 437},
         Extents{0, 0, 37, 0},
         {},
         {300, 200, 500, 437}},
        {"marco",
         {290, 190, 516, 436},
         {303, 223, 503, 423},
         Extents{3, 3, 23, 3},
         {},
         {300, 200, 506, 426}},
        {"a frame with nothing invisible",
         {100, 100, 302, 323},
         {101, 122, 301, 322},
         Extents{1, 1, 22, 1},
         {},
         {100, 100, 302, 323}},
        // KWin 6 under XWayland: a frame window the size of its client, the
        // decoration drawn around it by the compositor.
        {"a decoration outside the frame window",
         {301, 228, 601, 428},
         {301, 228, 601, 428},
         Extents{1, 1, 28, 1},
         {},
         {300, 200, 602, 429}},
        {"a title bar alone outside the frame window",
         {300, 228, 600, 428},
         {300, 228, 600, 428},
         Extents{0, 0, 28, 0},
         {},
         {300, 200, 600, 428}},
        {"no window manager",
         {40, 50, 240, 250},
         {40, 50, 240, 250},
         std::nullopt,
         {},
         {40, 50, 240, 250}},
        {"no _NET_FRAME_EXTENTS",
         {290, 192, 510, 447},
         {300, 237, 500, 437},
         std::nullopt,
         {},
         {290, 192, 510, 447}},
        {"extents wider than the frame's margin on one side",
         {290, 192, 510, 447},
         {300, 237, 500, 437},
         Extents{0, 11, 37, 0},
         {},
         {290, 192, 510, 447}},
        {"a frame not laid out around its client yet",
         {0, 0, 1, 1},
         {0, 0, 200, 200},
         Extents{0, 0, 0, 0},
         {},
         {0, 0, 1, 1}},
        {"a shadow inside an undecorated client",
         {300, 120, 500, 270},
         {300, 120, 500, 270},
         Extents{0, 0, 0, 0},
         {10, 20, 5, 15},
         {310, 125, 480, 255}},
        {"a shadow inside an invisible border",
         {290, 192, 510, 447},
         {300, 237, 500, 437},
         Extents{0, 0, 37, 0},
         {4, 6, 0, 2},
         {304, 200, 494, 435}},
        {"a shadow that would leave nothing across counts only downwards",
         {0, 0, 100, 100},
         {0, 0, 100, 100},
         Extents{0, 0, 0, 0},
         {60, 40, 10, 10},
         {0, 10, 100, 90}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Extents invisible = winsys::x11::invisible_border(row.frame, row.client, row.drawn);
        // Border and shadow add up side by side, 10 + 4 = 14 on the left in the row with both. A
        // shadow is judged per axis: 60 + 40 uses up a width of 100, so only its 10 and 10
        // downwards count.
        const Extents unseen = winsys::x11::unseen_margins(row.frame, invisible, row.shadow);
        const Rect outer = winsys::x11::outer_from_frame(row.frame, unseen);
        EXPECT_EQ(outer, row.outer);
        // The way back must be exact with the same margins, negative ones included, or a window
        // placed by its outer corner would land off by the difference.
        EXPECT_EQ(winsys::x11::frame_from_outer(outer, unseen), row.frame);
    }
}

TEST(VisibleFrame, ExtentsAreReadOnlyWhenAllFourAreSane)
{
    const int limit = 1280;
    struct Row {
        const char* name;
        // The values are unsigned, so a negative extent arrives as a huge number: 0xFFFFFFF6 is
        // -10 in 32 bits and fails the limit just as 5000 does.
        std::vector<uint32_t> values;
        std::optional<Extents> read;
    };
    const Row rows[] = {
        {"four cardinals", {3, 3, 23, 3}, Extents{3, 3, 23, 3}},
        {"missing", {}, std::nullopt},
        {"too short", {1, 2, 3}, std::nullopt},
        {"negative", {0xFFFFFFF6u, 0, 37, 0}, std::nullopt},
        {"wider than the screen", {0, 5000, 37, 0}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(winsys::x11::read_extents(row.values, limit), row.read);
        // Same checks, but a rejected property reads as four zeros here, so this form can't tell a
        // missing property from one that says zero.
        EXPECT_EQ(winsys::x11::extents_of(row.values, limit), row.read.value_or(Extents{}));
    }
}

}  // namespace
