// The real zandrel under i3, a tiling window manager: a tiled target stays
// where i3 keeps it, zandrel says so once on stderr, and hide mode hides it; a
// floating target dodges to the corners as under any window manager.
#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class Tiling : public ZandrelTest {
protected:
    // The window i3 frames `w` in (its title bar and border around the
    // client): the rectangle zandrel moves.
    Rect frame(xcb_window_t w)
    {
        xcb_connection_t* c = x().c();
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const xcb_window_t parent = tree ? tree->parent : 0;
        std::free(tree);
        if (!parent) return {};
        return x().seen(parent).outer;
    }
    // Folded: the dialog hidden and the icon showing, which i3 tiles as it
    // tiles any window (it has no icons).
    bool folded_into_a_tile()
    {
        return !dialog_viewable() &&
               !x().tool({"xdotool", "search", "--onlyvisible", "--classname", "zandrel"}).empty();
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
        ASSERT_TRUE(eventually([&] { return attached_to("Tiled Target") && folded_into_a_tile(); }))
            << log();
        // The icon's tile has taken its share of the screen by now.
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
    ASSERT_TRUE(eventually([&] { return attached_to("Floating Target") && folded_into_a_tile(); }))
        << log();
    const Rect corners[] = {at(0, 0, start), at(0, x().screen_height() - start.height(), start)};
    for (const Rect& corner : corners) {
        pointer_to(center(frame(target)));
        Rect now;
        EXPECT_TRUE(eventually([&] { return (now = frame(target)) == corner; }))
            << testing::PrintToString(now) << " instead of " << testing::PrintToString(corner);
        pointer_to(away);
    }
    EXPECT_EQ(log(), "");
}

INSTANTIATE_TEST_SUITE_P(X11, Tiling, testing::Values(Wm::i3), wm_name);

}  // namespace
