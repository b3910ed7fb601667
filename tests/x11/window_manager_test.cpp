// The real zandrel binary while the window manager is replaced in place
// (--replace) or killed outright and started again, once while the target is
// watched and once while it is hidden: the dodges go on from the frame the new
// window manager gives it, and the close puts it back at the outer rectangle
// it had at attach; and replaced by one that has no minimised state while
// zandrel is folded.
#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class WindowManagerRestart : public ZandrelTest {};

TEST_P(WindowManagerRestart, DodgesGoOnFromTheNewFrameAndClosePutsTheTargetBack)
{
    struct Case {
        const char* name;
        bool replace;
        bool hide;
    };
    const Case cases[] = {
        {"Replaced Watched", true, false},
        {"Restarted Watched", false, false},
        {"Replaced Hidden", true, true},
        {"Restarted Hidden", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xcb_window_t target = x().create_window(c.name, 400, 200, 120, 90);
        const Rect start = x().seen(target).outer;
        x().pointer_to(600, 20);
        Process& zandrel = start_zandrel({std::string(c.name) + (c.hide ? " /QUORRIN" : "")});
        ASSERT_TRUE(eventually([&] { return attached_to(c.name); })) << log();

        if (c.hide) {
            pointer_to(center(start));
            ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; }));
            ASSERT_TRUE(x().restart_wm(c.replace)) << x().failure();
            x().pointer_to(600, 20);
            EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
                << testing::PrintToString(x().seen(target).outer);
            // And again, under the new window manager.
            pointer_to(center(start));
            EXPECT_TRUE(eventually([&] { return !x().seen(target).viewable; }));
            x().pointer_to(600, 20);
            EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
                << testing::PrintToString(x().seen(target).outer);
        } else {
            ASSERT_TRUE(x().restart_wm(c.replace)) << x().failure();
            ASSERT_TRUE(x().wait_shown(target));
            const Rect now = x().seen(target).outer;
            pointer_to(center(now));
            EXPECT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }))
                << testing::PrintToString(x().seen(target).outer);
        }

        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0) << log();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
            << testing::PrintToString(x().seen(target).outer) << " instead of "
            << testing::PrintToString(start);
        x().destroy_window(target);
    }
}

// A window manager with no minimised state (i3) that takes over while
// zandrel is folded would show the icon as an ordinary window that nothing
// restores: the dialog comes back instead, and the icon goes.
TEST_P(WindowManagerRestart, ATilingOneTakingOverBringsTheFoldedDialogBack)
{
    x().create_window("Taken Over", 400, 200, 120, 90);
    x().pointer_to(600, 20);
    Process& zandrel = start_zandrel({"Taken Over"});
    ASSERT_TRUE(eventually([&] { return attached_to("Taken Over") && folded(); })) << log();
    ASSERT_TRUE(x().replace_wm(Wm::i3)) << x().failure();
    EXPECT_TRUE(eventually([&] { return unfolded(); })) << log();
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
}

INSTANTIATE_TEST_SUITE_P(X11, WindowManagerRestart, testing::Values(Wm::openbox, Wm::xfwm4),
                         wm_name);

}  // namespace
