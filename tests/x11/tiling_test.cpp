// The real zandrel under i3, a tiling window manager: a tiled target stays
// where i3 keeps it, zandrel says so once on stderr, and hide mode hides it; a
// floating target dodges to the corners as under any window manager. i3 has no
// minimised state, so zandrel folds nothing away: its dialog stays in reach.
#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class Tiling : public ZandrelTest {
protected:
    // The window i3 frames `w` in (its title bar and border around the
    // client): the rectangle zandrel moves.
    Rect frame(xcb_window_t w)
    {
        const xcb_window_t parent = parent_of(w);
        if (!parent) return {};
        return x().seen(parent).outer;
    }
    xcb_window_t parent_of(xcb_window_t w)
    {
        xcb_connection_t* c = x().c();
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const xcb_window_t parent = tree ? tree->parent : 0;
        std::free(tree);
        return parent;
    }
};

// Move mode: the pointer in the target moves nothing and zandrel says why,
// once, however often the pointer comes back. Hide mode: the target goes
// while the pointer is over it and comes back once the pointer has left its
// place, and nothing is said.
TEST_P(Tiling, ATiledTargetIsSaidOnceAndHideModeHidesIt)
{
    const xcb_window_t other = x().create_window("Elsewhere", 0, 0, 200, 150);
    const xcb_window_t target = x().create_window("Tiled Target", 0, 0, 200, 150);
    const std::string line =
        "zandrel: the window manager keeps \"Tiled Target\" where it is (is it tiled?); /QUORRIN "
        "hides it instead\n";
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hide mode" : "move mode");
        pointer_to(center(x().seen(other).outer));
        std::vector<std::string> args{"Tiled Target"};
        if (hide) args.push_back("/QUORRIN");
        Process& zandrel = start_zandrel(args);
        ASSERT_TRUE(eventually([&] { return attached_to("Tiled Target") && unfolded(); })) << log();
        const Rect start = x().seen(target).client;
        const Point away = center(x().seen(other).outer);
        ASSERT_FALSE(start.contains(away));
        pointer_to(away);
        pointer_to(center(start));
        if (!hide) {
            EXPECT_TRUE(eventually([&] { return log() == line; })) << log();
            EXPECT_EQ(x().seen(target).client, start);
            pointer_to(away);
            pointer_to(center(start));
            EXPECT_TRUE(holds_for([&] { return log() == line; }, 500)) << log();
            EXPECT_EQ(x().seen(target).client, start);
        } else {
            EXPECT_TRUE(eventually([&] { return !x().seen(target).viewable; }));
            pointer_to(away);
            EXPECT_TRUE(eventually([&] { return x().seen(target).viewable; }));
            EXPECT_EQ(log(), "");
        }
        // The first tick, which folds after a command-line attach, is long past.
        EXPECT_TRUE(unfolded());
        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0);
    }
}

// i3 moves a floating window when asked: the target dodges to the top-left
// corner and on to the bottom-left, exactly, and nothing is said.
TEST_P(Tiling, AFloatingTargetDodgesToTheCorners)
{
    const xcb_window_t target = x().create_window("Floating Target", 300, 200, 200, 150);
    const Rect start = frame(target);
    ASSERT_LT(start.width(), x().screen_width()) << "not floating";
    const Point away{start.left > x().screen_width() / 2 ? 5 : x().screen_width() - 5,
                     x().screen_height() / 2};
    ASSERT_FALSE(start.contains(away));
    pointer_to(away);
    start_zandrel({"Floating Target"});
    ASSERT_TRUE(eventually([&] { return attached_to("Floating Target") && unfolded(); })) << log();
    const Rect corners[] = {at(0, 0, start), at(0, x().screen_height() - start.height(), start)};
    for (const Rect& corner : corners) {
        pointer_to(center(frame(target)));
        Rect now;
        EXPECT_TRUE(eventually([&] { return (now = frame(target)) == corner; }))
            << testing::PrintToString(now) << " instead of " << testing::PrintToString(corner);
        pointer_to(away);
    }
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(unfolded());
}

// Minimize has nothing to fold into either: the dialog goes and comes back at
// once (i3 frames it anew), no icon shows, and the dialog still works: Unattach
// puts the dodged target back, and Close ends zandrel.
TEST_P(Tiling, MinimizeKeepsTheDialogInReach)
{
    const xcb_window_t target = x().create_window("Floating Target", 300, 40, 200, 150);
    const Rect start = frame(target);
    ASSERT_LT(start.width(), x().screen_width()) << "not floating";
    const Point away{x().screen_width() - 5, x().screen_height() - 5};
    ASSERT_FALSE(start.contains(away));
    pointer_to(away);
    Process& zandrel = start_zandrel({"Floating Target"});
    ASSERT_TRUE(eventually([&] { return attached_to("Floating Target"); })) << log();
    // A dodge comes after the first tick, which would fold.
    pointer_to(center(start));
    ASSERT_TRUE(eventually([&] { return frame(target) == at(0, 0, start); }));
    pointer_to(away);
    const xcb_window_t dialog = shown_dialog();
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(unfolded());
    const xcb_window_t first_frame = parent_of(dialog);
    click(kMinimize);
    EXPECT_TRUE(eventually([&] { return parent_of(dialog) != first_frame && unfolded(); }));
    // i3 places it anew: placed again, clear of the target in its corner.
    ASSERT_NE(shown_dialog(), 0u);
    click(kUnattach);
    EXPECT_TRUE(eventually([&] { return frame(target) == start; }))
        << testing::PrintToString(frame(target));
    EXPECT_TRUE(eventually([&] { return caption() == "Quorrin"; })) << caption();
    click(kClose);
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
}

INSTANTIATE_TEST_SUITE_P(X11, Tiling, testing::Values(Wm::i3), wm_name);

}  // namespace
