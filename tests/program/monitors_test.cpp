// The corners on a desktop of two monitors with panels: the primary monitor's
// by default, the target's own monitor's with /MONITOR, the work area's with
// /WORKAREA, and a change of the monitors while attached, which the next dodge
// follows.
#include "zandrel_fixture.h"

namespace {

using namespace zt;
using winsys::Monitor;

// Two heads side by side, top-aligned: 960 x 540 and 640 x 512, on a 1600 x
// 540 screen. A panel 30 high along the bottom of the left one, a dock 50 wide
// along the left edge of the right one.
const Monitor kLeft{Rect{0, 0, 960, 540}, Rect{0, 0, 960, 510}, true};
const Monitor kRight{Rect{960, 0, 1600, 512}, Rect{1010, 0, 1600, 512}, false};
constexpr int kWidth = 1600, kHeight = 540;
constexpr Point kAway{700, 300};  // bare desktop, clear of every corner below

// The four corners of `r` for a window of `size`'s size, in the order the
// target visits them.
std::vector<Rect> corners_of(const Rect& r, const Rect& size)
{
    const int w = size.width(), h = size.height();
    return {Rect{r.left, r.top, r.left + w, r.top + h},
            Rect{r.left, r.bottom - h, r.left + w, r.bottom},
            Rect{r.right - w, r.bottom - h, r.right, r.bottom},
            Rect{r.right - w, r.top, r.right, r.top + h}};
}

// Zandrel attached at start to "Clock" at `clock`, on a desktop laid out as
// `layout`, with the cursor away from it.
struct OnTwoHeads {
    Zandrel z{kWidth, kHeight};
    NativeId clock = 0;

    OnTwoHeads(const std::vector<Monitor>& layout, Rect at, const std::string& switches)
    {
        z.desk.set_monitors(layout);
        clock = z.desk.add_window("Clock", at);
        z.desk.set_cursor(kAway);
        z.start(switches.empty() ? "Clock" : "Clock " + switches);
        z.ticks();
    }

    // The cursor enters the target and leaves it again: one dodge.
    void dodge()
    {
        z.desk.set_cursor(Zandrel::centre(z.outer(clock)));
        z.ticks();
        z.desk.set_cursor(kAway);
        z.ticks();
    }
};

TEST(Monitors, TheCornersAreThoseOfTheRectangleInUse)
{
    const Monitor right_primary{kRight.rect, kRight.work, true};
    const Monitor left_secondary{kLeft.rect, kLeft.work, false};
    const struct {
        const char* name;
        std::vector<Monitor> layout;
        Rect target;
        const char* switches;
        Rect corners;
    } rows[] = {
        {"the primary monitor", {kLeft, kRight}, {1200, 200, 1300, 280}, "", kLeft.rect},
        {"a primary away from 0, 0",
         {left_secondary, right_primary},
         {100, 200, 200, 280},
         "",
         kRight.rect},
        {"the target's monitor", {kLeft, kRight}, {1200, 200, 1300, 280}, "/MONITOR", kRight.rect},
        {"the target's monitor, on the primary",
         {kLeft, kRight},
         {100, 200, 200, 280},
         "/monitor",
         kLeft.rect},
        {"across two monitors: the one with its centre",
         {kLeft, kRight},
         {900, 200, 1000, 280},
         "/MONITOR",
         kLeft.rect},
        {"a centre on no monitor: the nearest",
         {kLeft, kRight},
         {1250, 480, 1350, 600},
         "/MONITOR",
         kRight.rect},
        {"the primary's work area",
         {kLeft, kRight},
         {1200, 200, 1300, 280},
         "/WORKAREA",
         kLeft.work},
        {"the target's monitor's work area",
         {kLeft, kRight},
         {1200, 200, 1300, 280},
         "/WORKAREA/MONITOR",
         kRight.work},
    };
    for (const auto& row : rows) {
        OnTwoHeads t(row.layout, row.target, row.switches);
        ASSERT_EQ(executeMode, MODE_WATCH) << row.name;
        for (const Rect& corner : corners_of(row.corners, row.target)) {
            t.dodge();
            EXPECT_EQ(t.z.outer(t.clock), corner) << row.name;
        }
    }
}

// While attached the monitors change: a monitor goes, moves or changes its
// size, a panel comes. The next dodge goes to a corner of the rectangle in use
// now; with /MONITOR that of the monitor that holds the target's centre of
// attach time, else of the nearest one.
TEST(Monitors, AChangeWhileAttachedIsFollowedByTheNextDodge)
{
    const Rect target{1200, 200, 1300, 280};
    const Rect smaller_left{0, 0, 800, 500};
    const Rect moved_right{800, 0, 1280, 400};
    const Rect top_panel_work{0, 40, 960, 510};
    const struct {
        const char* name;
        const char* switches;
        std::vector<Monitor> after;
        Rect corners;
    } rows[] = {
        {"the target's monitor goes", "/MONITOR", {kLeft}, kLeft.rect},
        {"the target's monitor moves",
         "/MONITOR",
         {Monitor{smaller_left, smaller_left, true}, Monitor{moved_right, moved_right, false}},
         moved_right},
        {"the primary shrinks",
         "",
         {Monitor{smaller_left, smaller_left, true}, kRight},
         smaller_left},
        {"a panel comes",
         "/WORKAREA",
         {Monitor{kLeft.rect, top_panel_work, true}, kRight},
         top_panel_work},
    };
    for (const auto& row : rows) {
        OnTwoHeads t({kLeft, kRight}, target, row.switches);
        t.dodge();  // to the first corner of the layout of attach time
        t.z.desk.set_monitors(row.after);
        t.z.settle();
        const std::vector<Rect> now = corners_of(row.corners, target);
        for (size_t i = 1; i < now.size(); ++i) {
            t.dodge();
            EXPECT_EQ(t.z.outer(t.clock), now[i]) << row.name << ", corner " << i;
        }
    }
}

}  // namespace
