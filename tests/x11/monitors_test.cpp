// The real zandrel binary on several monitors and with panels: two Xinerama
// heads of different sizes on a nested Xephyr, RandR monitors set on one Xvfb
// screen, and dock windows that reserve edges with struts. The corners are
// read through the independent oracle, exact to the pixel.
#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

// Heads 960 x 540 and 640 x 512 side by side: a 1600 x 540 root whose bottom
// right no monitor shows.
const Rect kLeftHead{0, 0, 960, 540};
const Rect kRightHead{960, 0, 1600, 512};
const Screens kTwoHeads{1600, 600, {}, 0, {{960, 540}, {640, 512}}};
// The same two as RandR monitors on one Xvfb screen, the right one primary.
const Screens kTwoMonitors{1600, 540, {kLeftHead, kRightHead}, 1, {}};

// xfwm4 takes its monitors from RandR, and only those with an output: on
// both servers that is the first of the two alone, and it keeps every window
// on that one.
bool sees_one_monitor(Wm wm) { return wm == Wm::xfwm4; }

// Whether the window manager keeps every window off the head `head`, whatever
// it is asked: icewm 3.7 (Debian 13) takes its monitors from RandR, which on
// Xephyr lists the first head alone, and keeps a window asked onto the second
// at the first's right edge; icewm 3.3 read the Xinerama heads.
bool keeps_windows_off(XServer& x, const Rect& head)
{
    const xcb_window_t probe = x.create_window("Probe", 100, 100, 100, 80);
    const bool placed = x.place(probe, head.left + 40, head.top + 40);
    const bool off = !placed && x.seen(probe).outer.right <= head.left + 8;
    x.destroy_window(probe);
    return off;
}

// The four corners of `r` for a window of `size`'s size, in the order the
// target visits them.
std::vector<Rect> corners_of(const Rect& r, const Rect& size)
{
    return {at(r.left, r.top, size), at(r.left, r.bottom - size.height(), size),
            at(r.right - size.width(), r.bottom - size.height(), size),
            at(r.right - size.width(), r.top, size)};
}

class Monitors : public ZandrelTest {
protected:
    void SetUp() override {}  // each test starts the server it needs

    bool start(const Screens& screens)
    {
        m_server = std::make_unique<XServer>(GetParam(), screens);
        return m_server->ok();
    }

    // A window titled `title` of 100 x 80, placed with its outer corner at x, y.
    xcb_window_t target(const std::string& title, int x0, int y0)
    {
        const xcb_window_t w = x().create_window(title, x0, y0, 100, 80);
        return x().place(w, x0, y0) ? w : 0;
    }

    // Zandrel attached at start with `args`; true once attached to `title` and
    // folded into its icon, with the pointer away from everything.
    testing::AssertionResult attach(const std::vector<std::string>& args, const std::string& title)
    {
        x().pointer_to(700, 300);
        m_zandrel = &start_zandrel(args);
        if (!eventually([&] { return attached_to(title); }))
            return testing::AssertionFailure() << "not attached: " << caption() << log();
        if (!eventually([&] { return folded(); }))
            return testing::AssertionFailure() << "not folded";
        return testing::AssertionSuccess();
    }

    // The pointer enters the target, which jumps to `corner`; then the pointer
    // goes away.
    testing::AssertionResult dodges_to(xcb_window_t w, const Rect& corner)
    {
        pointer_to(center(x().seen(w).outer));
        Rect now;
        const bool there = eventually([&] { return (now = x().seen(w).outer) == corner; });
        x().pointer_to(700, 300);
        if (there) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << testing::PrintToString(now) << " instead of " << testing::PrintToString(corner);
    }
    testing::AssertionResult cycles(xcb_window_t w, const std::vector<Rect>& corners)
    {
        for (size_t i = 0; i < corners.size(); ++i) {
            if (auto r = dodges_to(w, corners[i]); !r) return r << " (corner " << i << ")";
        }
        return testing::AssertionSuccess();
    }
    // Ends zandrel, which puts the target back at `start`.
    void end(xcb_window_t w, const Rect& start)
    {
        m_zandrel->signal(SIGTERM);
        EXPECT_EQ(m_zandrel->wait_exit(), 0);
        EXPECT_TRUE(eventually([&] { return x().seen(w).outer == start; }));
    }

    // On two monitors, the default corners are the primary monitor's and
    // /MONITOR's those of the monitor that holds the target; never the root's
    // bottom right, which no monitor shows.
    void two_monitors(const Rect& primary, const Rect& other)
    {
        const xcb_window_t w = target("Elsewhere", other.left + 240, 200);
        ASSERT_NE(w, 0u);
        const Rect start = x().seen(w).outer;

        ASSERT_TRUE(attach({"Elsewhere"}, "Elsewhere"));
        EXPECT_TRUE(cycles(w, corners_of(primary, start)));
        end(w, start);

        ASSERT_TRUE(attach({"elsewhere", "/monitor"}, "Elsewhere"));
        EXPECT_TRUE(cycles(w, corners_of(other, start)));
        end(w, start);
    }

    Process* m_zandrel = nullptr;
};

// Two Xinerama heads on Xephyr; RandR lists only the first and marks none
// primary, so the first head is the primary.
TEST_P(Monitors, TwoXineramaHeads)
{
    if (sees_one_monitor(GetParam())) GTEST_SKIP() << "the window manager sees one monitor";
    if (!start(kTwoHeads)) GTEST_SKIP() << x().failure();
    ASSERT_EQ(x().screen_width(), 1600);
    if (keeps_windows_off(x(), kRightHead))
        GTEST_SKIP() << "the window manager keeps every window on the head that RandR lists";
    two_monitors(kLeftHead, kRightHead);
}

// The same two monitors as RandR monitors on one Xvfb screen, the right one
// primary: the default corners lie away from 0, 0.
TEST_P(Monitors, TwoRandrMonitorsWithThePrimaryOnTheRight)
{
    if (sees_one_monitor(GetParam())) GTEST_SKIP() << "the window manager sees one monitor";
    if (!start(kTwoMonitors)) GTEST_SKIP() << x().failure();
    two_monitors(kRightHead, kLeftHead);
}

// --- Changes while attached ---------------------------------------------------------------

// One screen split into two RandR monitors while attached: the next dodges go
// to the corners of the new primary, the left one.
TEST_P(Monitors, AScreenSplitWhileAttachedIsFollowedByTheNextDodge)
{
    if (!start(Screens{1600, 540, {}, 0, {}})) GTEST_SKIP() << x().failure();
    const xcb_window_t w = target("Split", 400, 150);
    ASSERT_NE(w, 0u);
    const Rect start = x().seen(w).outer;
    ASSERT_TRUE(attach({"Split"}, "Split"));
    EXPECT_TRUE(dodges_to(w, corners_of(Rect{0, 0, 1600, 540}, start)[0]));

    x().set_monitors({kLeftHead, kRightHead}, 0);
    const std::vector<Rect> left = corners_of(kLeftHead, start);
    for (size_t i = 1; i < left.size(); ++i) EXPECT_TRUE(dodges_to(w, left[i])) << i;
}

// With /MONITOR the target's monitor goes while attached: the next dodges go
// to the corners of the monitor nearest to where the target was at attach,
// never to where no monitor shows them.
TEST_P(Monitors, TheTargetsMonitorGoingWhileAttachedSendsItToTheNearest)
{
    if (sees_one_monitor(GetParam())) GTEST_SKIP() << "the window manager sees one monitor";
    if (!start(Screens{1600, 540, {kLeftHead, kRightHead}, 0, {}})) GTEST_SKIP() << x().failure();
    const xcb_window_t w = target("Stranded", 1200, 150);
    ASSERT_NE(w, 0u);
    const Rect start = x().seen(w).outer;
    ASSERT_TRUE(attach({"Stranded", "/MONITOR"}, "Stranded"));
    EXPECT_TRUE(dodges_to(w, corners_of(kRightHead, start)[0]));

    x().delete_monitor(1);
    const std::vector<Rect> left = corners_of(kLeftHead, start);
    for (size_t i = 1; i < left.size(); ++i) EXPECT_TRUE(dodges_to(w, left[i])) << i;
}

// --- Panels ---------------------------------------------------------------------------

// _NET_WM_STRUT_PARTIAL's twelve values for a panel along the left edge (the
// fixture's bottom_strut gives those along the bottom).
std::array<uint32_t, 12> left_strut(int width, int first_y, int last_y)
{
    return {static_cast<uint32_t>(width),
            0,
            0,
            0,
            static_cast<uint32_t>(first_y),
            static_cast<uint32_t>(last_y),
            0,
            0,
            0,
            0,
            0,
            0};
}

// One monitor: with /WORKAREA the corners keep clear of a panel that comes
// while attached, follow its strut as it grows, and reach the edge again once
// it has gone.
TEST_P(Monitors, WorkAreaOnOneMonitorFollowsAPanelThatComesGrowsAndGoes)
{
    if (!start(Screens{})) GTEST_SKIP() << x().failure();
    const xcb_window_t w = target("Panelled", 400, 150);
    ASSERT_NE(w, 0u);
    const Rect start = x().seen(w).outer;
    ASSERT_TRUE(attach({"Panelled", "/WORKAREA"}, "Panelled"));
    const std::vector<Rect> full = corners_of(Rect{0, 0, 640, 480}, start);
    EXPECT_TRUE(dodges_to(w, full[0]));

    const xcb_window_t panel = create_dock(x(), Rect{0, 450, 640, 480}, bottom_strut(30, 0, 639));
    const std::vector<Rect> above_30 = corners_of(Rect{0, 0, 640, 450}, start);
    EXPECT_TRUE(dodges_to(w, above_30[1]));
    EXPECT_TRUE(dodges_to(w, above_30[2]));

    const std::array<uint32_t, 12> taller = bottom_strut(60, 0, 639);
    x().set_property(panel, x().atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, taller.data(),
                     taller.size());
    x().sync();
    const std::vector<Rect> above_60 = corners_of(Rect{0, 0, 640, 420}, start);
    EXPECT_TRUE(dodges_to(w, above_60[3]));
    EXPECT_TRUE(dodges_to(w, above_60[0]));
    EXPECT_TRUE(dodges_to(w, above_60[1]));

    x().destroy_window(panel);
    EXPECT_TRUE(dodges_to(w, full[2]));
}

// Two monitors, each with a panel: a dock along the left edge of the left
// (primary) one and a panel along the bottom of the shorter right one, whose
// strut counts from the root's bottom. Each monitor's work area loses only its
// own panel.
TEST_P(Monitors, WorkAreaOnTwoMonitorsLosesOnlyItsOwnPanels)
{
    if (!start(Screens{1600, 540, {kLeftHead, kRightHead}, 0, {}})) GTEST_SKIP() << x().failure();
    create_dock(x(), Rect{0, 0, 40, 540}, left_strut(40, 0, 539));
    create_dock(x(), Rect{960, 482, 1600, 512}, bottom_strut(58, 960, 1599));
    const xcb_window_t left = target("Left Target", 400, 150);
    ASSERT_NE(left, 0u);
    const Rect left_start = x().seen(left).outer;
    ASSERT_TRUE(attach({"Left Target", "/WORKAREA"}, "Left Target"));
    EXPECT_TRUE(cycles(left, corners_of(Rect{40, 0, 960, 540}, left_start)));
    end(left, left_start);

    if (sees_one_monitor(GetParam())) return;
    const xcb_window_t right = target("Right Target", 1200, 150);
    ASSERT_NE(right, 0u);
    const Rect right_start = x().seen(right).outer;
    ASSERT_TRUE(attach({"Right Target", "/WORKAREA", "/MONITOR"}, "Right Target"));
    EXPECT_TRUE(cycles(right, corners_of(Rect{960, 0, 1600, 482}, right_start)));
    end(right, right_start);
}

INSTANTIATE_TEST_SUITE_P(X11, Monitors, testing::ValuesIn(window_managers()), wm_name);

}  // namespace
