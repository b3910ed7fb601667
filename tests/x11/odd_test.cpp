// The real zandrel binary on a real X server, with no window manager and with
// openbox, against windows that behave oddly: one that moves itself back after
// every move, one that maps itself again whenever it is unmapped, and F7 held
// while two thousand windows come and go around the pointer. Zandrel keeps
// going, and close puts the target back.
#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class OddWindows : public ZandrelTest {
protected:
    // Starts an odd client; returns its window once it shows (0 if it does not).
    xcb_window_t start_odd(const std::vector<std::string>& args, const std::string& title,
                           const std::string& output)
    {
        std::vector<std::string> argv{ODD_CLIENT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        x().spawn(argv, output);
        xcb_window_t w = 0;
        if (!eventually([&] { return (w = x().find_client(title)) != 0; }, 10000)) return 0;
        return x().wait_shown(w) ? w : 0;
    }
    // An odd client's window at 400, 200 (120 x 90), and a zandrel attached
    // to it by its title; target 0 (with the failure noted) when that failed.
    struct Odd {
        xcb_window_t target = 0;
        Rect start;
        Process* zandrel = nullptr;
    };
    Odd attach_odd(const std::string& mode, const std::string& title, const std::string& switches,
                   const std::string& out)
    {
        Odd odd;
        const xcb_window_t w = start_odd({mode, title, "400", "200", "120", "90"}, title, out);
        if (!w) {
            ADD_FAILURE() << title << " did not show";
            return odd;
        }
        odd.start = x().seen(w).outer;
        x().pointer_to(600, 20);
        odd.zandrel = &start_zandrel({title + switches});
        if (!eventually([&] { return attached_to(title); })) {
            ADD_FAILURE() << "not attached: " << log();
            return odd;
        }
        odd.target = w;
        return odd;
    }
    // The last count after `label` in a client's output (0 before the first).
    static long last_count(const std::string& output, const std::string& label)
    {
        const std::string text = read_file(output);
        const size_t at = text.rfind(label + " ");
        return at == std::string::npos ? 0 : std::atol(text.c_str() + at + label.size() + 1);
    }
};

// Each dodge is undone by the window itself, so it is back under the pointer
// at every entry. Zandrel sends at most two moves for each dodge (the move and
// one correction) instead of chasing the window, and on close the window is
// where it was. The pointer enters once for each dodge: a window found back
// at its place right after the move is taken for one that the window manager
// keeps there, and is tried again at the next entry, not at every tick.
TEST_P(OddWindows, AWindowThatMovesItselfBackAfterEveryMove)
{
    const std::string out = x().home() + "/homebody.out";
    const auto [target, start, process] = attach_odd("homebody", "Homebody", "", out);
    ASSERT_NE(target, 0u);
    Process& zandrel = *process;

    // The pointer rests in the window and then outside it, in turns long enough
    // for a tick to see each, until the window has come back once more.
    for (long round = 1; round <= 12; ++round) {
        int polls = 0;
        ASSERT_TRUE(eventually(
            [&] {
                if (last_count(out, "back") >= round) return true;
                if (polls % 20 == 0) pointer_to(center(start));
                if (polls % 20 == 10) x().pointer_to(600, 20);
                ++polls;
                return false;
            },
            20000))
            << "round " << round << "\n" << read_file(out) << log();
    }
    EXPECT_TRUE(zandrel.running()) << log();
    const long moved = last_count(out, "moved"), back = last_count(out, "back");
    EXPECT_LE(moved, 2 * back + 2) << read_file(out);

    x().pointer_to(600, 20);
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
        << testing::PrintToString(x().seen(target).outer);
}

// Hidden in hide mode, the window unmaps and maps itself again; Zandrel hides
// it again while the pointer stays over its area, shows it at its place when
// the pointer leaves, and does the same on close.
TEST_P(OddWindows, AWindowThatMapsItselfAgainWhileHidden)
{
    const std::string out = x().home() + "/remapper.out";
    const auto [target, start, process] = attach_odd("remapper", "Remapper", " /QUORRIN", out);
    ASSERT_NE(target, 0u);
    Process& zandrel = *process;

    for (int round = 0; round < 2; ++round) {
        const long before = last_count(out, "remapped");
        pointer_to(center(start));
        ASSERT_TRUE(eventually([&] { return last_count(out, "remapped") == before + 1; }))
            << round << read_file(out);
        EXPECT_TRUE(eventually([&] { return !x().seen(target).viewable; })) << round;
        if (round == 0) {
            x().pointer_to(600, 20);
            EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
                << round << " " << testing::PrintToString(x().seen(target).outer);
        }
    }
    zandrel.signal(SIGTERM);  // with the pointer over the window's area
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
        << testing::PrintToString(x().seen(target).outer);
}

// F7 held over a title bar while 2,000 windows are made and destroyed around
// the pointer: whatever Zandrel picked meanwhile, it keeps running, lets go of
// windows that have gone, picks the target afterwards and puts it back on
// close.
TEST_P(OddWindows, F7WhileTwoThousandWindowsComeAndGoAroundThePointer)
{
    const xcb_window_t target = x().create_window("Calm Target", 400, 300, 160, 120);
    const Rect start = x().seen(target).outer;
    Process& zandrel = start_zandrel({});
    ASSERT_NE(shown_dialog(), 0u) << log();

    const Seen s = x().seen(target);
    pointer_to({center(s.outer).x,
                s.client.top > s.outer.top ? (s.outer.top + s.client.top) / 2 : center(s.outer).y});
    const std::string out = x().home() + "/storm.out";
    Process& storm = x().spawn({ODD_CLIENT_PATH, "storm", "2000"}, out);
    x().xdotool({"keydown", "F7"});
    EXPECT_EQ(storm.wait_exit(60000), 0);
    x().xdotool({"keyup", "F7"});
    EXPECT_EQ(read_file(out), "made 2000\n");
    ASSERT_TRUE(zandrel.running()) << log();

    // It may hold a storm window that has gone (or the target): Unattach lets
    // go of whatever it holds, and F7 picks the target.
    if (caption().rfind("Zandrel -> ", 0) == 0) {
        click(kUnattach);
        ASSERT_TRUE(eventually([&] { return caption() == "Quorrin"; })) << caption();
    }
    ASSERT_TRUE(pick(target, "Calm Target")) << caption() << log();
    EXPECT_TRUE(step_off(target));
    pointer_to(center(start));
    ASSERT_TRUE(eventually([&] { return x().seen(target).outer != start; }));
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
        << testing::PrintToString(x().seen(target).outer);
}

INSTANTIATE_TEST_SUITE_P(X11, OddWindows, testing::Values(Wm::none, Wm::openbox), wm_name);

}  // namespace
