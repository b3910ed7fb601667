// zandrel.exe under wine when things go wrong: a target that stops answering
// must not hold Zandrel up; a Zandrel killed with taskkill /F leaves a record
// on its target, and the next start or --restore puts the target back; a
// title longer than the 39 characters kept is found whole and shown cut.
#include "win32/wine_fixture.h"

namespace {

using namespace wt;

const Rect kHome{330, 200, 530, 350};

class Win32Trouble : public WineTest {};

// The target stops pumping its messages: a change to it is waited for a
// moment only, so Zandrel's dialog still restores, Unattach still runs and the
// Close button still ends the program, in move mode and in hide mode (where
// the target is activated around the hide).
TEST_F(Win32Trouble, AHungTargetLeavesZandrelResponsive)
{
    const struct {
        const char* name;
        const char* mode;
    } rows[] = {{"move mode", ""}, {"hide mode", "/QUORRIN"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string title = std::string("Stuck in ") + row.name;
        const xcb_window_t target = start_target(title, kHome);
        ASSERT_NE(target, 0u);
        pointer_away();
        std::vector<std::string> args{title};
        if (*row.mode) args.push_back(row.mode);
        Process& z = start_zandrel(args);
        ASSERT_TRUE(eventually([&] { return attached_to(title); }, 20000)) << log();
        ASSERT_TRUE(eventually([&] { return folded(); }));
        tell_target("hang");
        ASSERT_TRUE(eventually([&] { return target_log().find("hung") != std::string::npos; }));

        // Two entries: each one asks for a change that the target never makes.
        for (int i = 0; i < 2; ++i) {
            pointer_to(center(kHome));
            poll(nullptr, 0, 250);  // the ticks that see the pointer there (no state to wait for)
            pointer_away();
            poll(nullptr, 0, 250);
        }
        ASSERT_TRUE(restore_from_icon()) << log();
        ASSERT_TRUE(x().place(dialog(), 0, 480 - x().seen(dialog()).outer.height()));
        click(kUnattach);
        EXPECT_TRUE(eventually([&] { return caption(dialog()) == "Quorrin"; }))
            << caption(dialog());
        click(kClose);
        EXPECT_EQ(z.wait_exit(10000), 0) << log();
    }
}

// Killed outright while the target is moved or hidden: the target stays so;
// --restore, or the next start, puts it back at its rectangle, shown, and
// says so on the output it was started with. The record is read once: a
// second --restore finds nothing to do.
TEST_F(Win32Trouble, TaskkillThenRestorePutsTheTargetBack)
{
    const struct {
        const char* name;
        bool hide;
        bool by_restore;  // --restore, or else a normal start
    } rows[] = {{"moved, --restore", false, true}, {"hidden, next start", true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const xcb_window_t target = start_target("Put Back", kHome);
        ASSERT_NE(target, 0u);
        pointer_away();
        std::vector<std::string> args{"Put Back"};
        if (row.hide) args.push_back("/QUORRIN");
        Process& z = start_zandrel(args);
        ASSERT_TRUE(eventually([&] { return attached_to("Put Back"); }, 20000)) << log();
        pointer_to(center(kHome));
        if (row.hide) {
            ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; }));
        } else {
            ASSERT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, kHome); }));
        }

        EXPECT_EQ(wine_tool({"taskkill", "/F", "/IM", "zandrel.exe"}), 0);
        ASSERT_TRUE(z.wait_exit(10000).has_value());
        pointer_away();
        EXPECT_TRUE(holds_for([&] { return !x().shown_at(target, kHome); }, 300));

        Process& again = start_zandrel(row.by_restore ? std::vector<std::string>{"--restore"}
                                                      : std::vector<std::string>{});
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); }, 20000))
            << testing::PrintToString(x().seen(target).outer) << log();
        EXPECT_TRUE(eventually([&] {
            return log().find("zandrel: put \"Put Back\" back at 330,200, 200 x 150") !=
                   std::string::npos;
        })) << log();
        if (row.by_restore) {
            EXPECT_EQ(again.wait_exit(20000), 0) << log();
        } else {
            ASSERT_TRUE(eventually([&] { return dialog_shown(); })) << log();
            click(kClose);
            EXPECT_EQ(again.wait_exit(10000), 0) << log();
        }
        Process& third = start_zandrel({"--restore"});
        EXPECT_EQ(third.wait_exit(20000), 0);
        EXPECT_EQ(log().find("put \""), std::string::npos) << log();
        tell_target("quit");
        ASSERT_TRUE(eventually([&] { return x().find_client("Put Back") == 0; }));
    }
}

// The session ends (wineboot -e, as at log-off): the window goes back before
// the session ends the programs. wine ends one process after the other, in
// the order they started, so Zandrel starts first here and picks the target
// by F7: by the time wine ends the target, it has been put back. The target
// says where it is each time it moves.
TEST_F(Win32Trouble, TheEndOfTheSessionPutsTheTargetBack)
{
    pointer_away();
    start_zandrel({});
    ASSERT_TRUE(eventually([&] { return dialog_shown(); }, 20000)) << log();
    ASSERT_TRUE(x().place(dialog(), 0, 480 - x().seen(dialog()).outer.height()));
    const xcb_window_t target = start_target("Log Off", kHome);
    ASSERT_NE(target, 0u);
    focus(target);
    pointer_to({kHome.left + 100, kHome.top + 8});
    x().xdotool({"keydown", "F7"});
    ASSERT_TRUE(eventually([&] { return caption(dialog()) == "Zandrel -> Log Off"; }));
    x().xdotool({"keyup", "F7"});
    ASSERT_TRUE(step_off(target));
    pointer_to(center(kHome));
    ASSERT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, kHome); }));

    // Ending the session asks every process of the prefix in turn, each of
    // them through wineserver: on a loaded machine that takes a while.
    EXPECT_EQ(wine_tool({"wineboot", "-e"}, 120000), 0);
    const std::string moved = "at 0 0 200 150 shown\n";
    const std::string back = "at 330 200 530 350 shown\n";
    EXPECT_TRUE(eventually([&] {
        const std::string seen = target_log();
        const size_t last_move = seen.rfind(moved);
        return last_move != std::string::npos && seen.find(back, last_move) != std::string::npos;
    })) << target_log();
}

// A record that another program wrote is read with care: one whose holder is
// gone and whose rectangle makes sense puts the window there; a rectangle
// without a size or off the screen is left alone.
TEST_F(Win32Trouble, RecordsReadBackAreChecked)
{
    // left, top, width and height, 16 bits each from the low end.
    const struct {
        const char* name;
        const char* home;
        bool put_back;
    } rows[] = {{"a sound record", "009600c800320064", true},
                {"no width", "0096000000320064", false},
                {"off the screen", "009600c84e207530", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const xcb_window_t target = start_target("Written On", kHome);
        ASSERT_NE(target, 0u);
        tell_target(std::string("setprop ZandrelHome ") + row.home);
        tell_target("setprop ZandrelHolder 1234");
        ASSERT_TRUE(eventually(
            [&] { return target_log().find("set ZandrelHolder") != std::string::npos; }));
        Process& z = start_zandrel({"--restore"});
        EXPECT_EQ(z.wait_exit(20000), 0);
        const Rect home{100, 50, 300, 200};
        if (row.put_back) {
            EXPECT_TRUE(eventually([&] { return x().shown_at(target, home); }))
                << testing::PrintToString(x().seen(target).outer);
            EXPECT_NE(log().find("put \"Written On\" back at 100,50, 200 x 150"), std::string::npos)
                << log();
        } else {
            EXPECT_TRUE(holds_for([&] { return x().shown_at(target, kHome); }, 300));
            EXPECT_EQ(log().find("put \""), std::string::npos) << log();
        }
        tell_target("quit");
        ASSERT_TRUE(eventually([&] { return x().find_client("Written On") == 0; }));
    }
}

// A title of more than 39 characters: named whole on the command line, it is
// found; the caption, by title or by F7, holds its first 39 characters.
TEST_F(Win32Trouble, ATitleOfMoreThanThirtyNineCharactersIsFoundAndCut)
{
    const std::string title = "A Window Title Of More Than Thirty-Nine Characters";
    const std::string kept = title.substr(0, 39);
    const xcb_window_t target = start_target(title, kHome);
    ASSERT_NE(target, 0u);
    pointer_away();
    Process& z = start_zandrel({title});
    EXPECT_TRUE(eventually([&] { return attached_to(kept); }, 20000)) << caption(dialog());
    ASSERT_TRUE(restore_from_icon());
    ASSERT_TRUE(x().place(dialog(), 0, 480 - x().seen(dialog()).outer.height()));
    click(kUnattach);
    ASSERT_TRUE(eventually([&] { return caption(dialog()) == "Quorrin"; }));

    focus(target);
    pointer_to({kHome.left + 100, kHome.top + 8});
    x().xdotool({"keydown", "F7"});
    EXPECT_TRUE(eventually([&] { return caption(dialog()) == "Zandrel -> " + kept; }))
        << caption(dialog());
    x().xdotool({"keyup", "F7"});
    pointer_away();
    click(kClose);
    EXPECT_EQ(z.wait_exit(10000), 0) << log();
}

}  // namespace
