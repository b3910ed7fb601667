// The real zandrel binary on a headless KWin under Wayland, with native
// Wayland targets: the scenarios of every compositor (compositor/scenarios.h),
// and what is KWin's own: the work area and the second output, F7 held since
// before zandrel took it, and a stranger on our bus name refused.
#include "compositor/scenarios.h"
#include "kwin/kwin_fixture.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Kwin, Scenarios, kt::KwinTest);

namespace {

using namespace kt;
using Kde = KwinTest;

// /ONTOP keeps the target above; /WORKAREA and /MONITOR use the corners of
// the script's work area and of the target's own output (here the second).
TEST_F(Kde, OnTopWorkAreaAndTheSecondMonitor)
{
    const std::string name = title("Gtk ontop");
    const Frame start = start_gtk(name, {kScreenW + 300, 200});
    ASSERT_TRUE(start.found);
    ASSERT_FALSE(start.above);
    Process& zandrel = start_zandrel({name, "/ONTOP", "/MONITOR", "/WORKAREA"});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    EXPECT_TRUE(eventually([&] { return kwin().frame(name).above; }));
    // The work area of a session with no panel is the whole output.
    const std::string area = kwin().ask(
        "var a = workspace.clientArea(KWin.MaximizeArea, 1, workspace.currentDesktop);"
        " return [a.x, a.y, a.width, a.height];");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(area.c_str(), "[%d,%d,%d,%d]", &x, &y, &w, &h), 4) << area;
    EXPECT_TRUE(dodges_through(name, start.rect,
                               {at({x, y}, start.rect),
                                at({x, y + h - start.rect.height()}, start.rect)}));
    park();
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0);
}

// F7 pressed before zandrel took it and held on: once zandrel has the key,
// the held F7 picks the window under the pointer as a fresh press does.
TEST_F(Kde, F7HeldSinceBeforeZandrelTookItPicks)
{
    const std::string name = title("Gtk held f7");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    hold(kPickKey);
    Process& zandrel = start_zandrel({});
    ASSERT_TRUE(shown_dialog()) << log();
    ASSERT_TRUE(eventually([&] { return f7_taken(); }));
    pointer_to({center(start.rect).x, start.rect.top + 15});
    EXPECT_TRUE(eventually([&] { return attached_to(name); })) << log();
    release(kPickKey);
    park();
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0);
}

// Another process that owns our bus name before zandrel gets the state the
// script reports but none of its commands run: it shows no window of ours.
TEST_F(Kde, AStrangerOnTheBusNameMovesNoWindow)
{
    const std::string name = title("Gtk stranger");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process stranger = kwin().start({"/usr/bin/python3", ZANDREL_SOURCE_DIR "/tests/kwin/stranger.py",
                                     name, kwin().dir() + "/stranger.ticks"},
                                    kwin().dir() + "/stranger.log");
    ASSERT_TRUE(eventually([&] { return !read_file(kwin().dir() + "/stranger.ticks").empty(); }))
        << read_file(kwin().dir() + "/stranger.log");
    EXPECT_TRUE(holds_for(
        [&] {
            const Frame f = kwin().frame(name);
            return f.rect == start.rect && !f.minimized;
        },
        1500));
    // zandrel itself cannot take the name then, and says so.
    Process& zandrel = start_zandrel({name});
    EXPECT_TRUE(eventually([&] { return log().find("org.zandrel.KWin") != std::string::npos; }))
        << log();
    zandrel.kill_group();
}

}  // namespace
