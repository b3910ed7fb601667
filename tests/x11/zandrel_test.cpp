// The real zandrel binary on a real X server, with no window manager and with
// openbox, dodging the pointer: attaching by title and by F7, the four
// corners exact to the pixel, CTRL to work in the target, hiding while the
// pointer is over it, always on top, a target that goes away, and titles in
// every encoding.
#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class Dodging : public ZandrelTest {};

// Attached by title at start, zandrel folds into its icon at the first tick;
// then each time the pointer enters the target, its outer rectangle jumps
// exactly to the next corner: top left, bottom left, bottom right, top right,
// and round again.
TEST_P(Dodging, CommandLineAttachFoldsAwayAndTheTargetCyclesTheCorners)
{
    const xcb_window_t clock = start_xclock("100x100+400+150");
    ASSERT_NE(clock, 0u);
    x().pointer_to(600, 20);
    start_zandrel({"xclock"});
    ASSERT_TRUE(eventually([&] { return attached_to("xclock"); })) << log();
    EXPECT_TRUE(eventually([&] { return folded(); }));
    const Rect start = x().seen(clock).outer;
    const int w = start.width(), h = start.height();

    const Rect corners[] = {at(0, 0, start), at(0, kScreenH - h, start),
                            at(kScreenW - w, kScreenH - h, start), at(kScreenW - w, 0, start),
                            at(0, 0, start)};
    Rect from = start;
    for (const Rect& corner : corners) {
        pointer_to(center(from));
        EXPECT_TRUE(eventually([&] { return x().seen(clock).outer == corner; }))
            << testing::PrintToString(x().seen(clock).outer) << " instead of "
            << testing::PrintToString(corner);
        from = corner;
    }
}

// With either CTRL key held while the pointer enters it, the target stays put
// for as long as the pointer is over it, even once CTRL is let go; the next
// entry without CTRL moves it on.
TEST_P(Dodging, CtrlHeldOnEntryLetsTheUserWorkInTheTarget)
{
    const xcb_window_t target = x().create_window("Work Here", 400, 200, 120, 90);
    const Rect start = x().seen(target).outer;
    x().pointer_to(600, 20);
    start_zandrel({"Work Here"});
    ASSERT_TRUE(eventually([&] { return attached_to("Work Here"); })) << log();

    for (const char* key : {"Control_L", "Control_R"}) {
        x().xdotool({"keydown", key});
        pointer_to(center(start));
        EXPECT_TRUE(holds_for([&] { return x().seen(target).outer == start; }, 500)) << key;
        x().xdotool({"keyup", key});
        EXPECT_TRUE(holds_for([&] { return x().seen(target).outer == start; }, 300)) << key;
        EXPECT_TRUE(step_off(target)) << key;
    }
    pointer_to(center(start));
    EXPECT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }));
}

// /QUORRIN: the target is unmapped while the pointer is over its area and comes
// back at the same outer rectangle, size and all, when the pointer leaves; the
// close from the icon while it is hidden shows it there too.
TEST_P(Dodging, HideModeHidesTheTargetWhileTheCursorIsOverIt)
{
    const xcb_window_t target = x().create_window("Hide Target", 400, 200, 120, 90);
    const Rect start = x().seen(target).outer;
    x().pointer_to(600, 20);
    Process& zandrel = start_zandrel({"hide", "TARGET", "/QUORRIN"});
    ASSERT_TRUE(eventually([&] { return attached_to("Hide Target"); })) << log();
    ASSERT_TRUE(eventually([&] { return folded(); }));

    for (int round = 0; round < 3; ++round) {
        pointer_to(center(start));
        ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; })) << round;
        if (round == 2) break;
        x().pointer_to(600, 20);
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
            << round << " " << testing::PrintToString(x().seen(target).outer);
    }
    close_from_icon();
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
        << testing::PrintToString(x().seen(target).outer);
}

// F7 over the title bar (the window's middle without a window manager) attaches
// it; with /ONTOP it is made always on top, which a window manager shows as
// _NET_WM_STATE_ABOVE. A freshly picked target waits until the pointer has left
// it once.
TEST_P(Dodging, F7AttachesTheWindowUnderTheCursorAndOnTopKeepsItAbove)
{
    const xcb_window_t target = x().create_window("Pick Me", 380, 250, 160, 120);
    start_zandrel({"/ONTOP"});
    ASSERT_NE(shown_dialog(), 0u) << log();
    const Rect start = x().seen(target).outer;
    if (x().has_wm()) {
        ASSERT_GT(x().seen(target).client.top - start.top, 4) << "no title bar";
    }
    ASSERT_TRUE(pick(target, "Pick Me")) << caption();
    if (x().has_wm()) {
        EXPECT_TRUE(eventually([&] { return above(target); })) << x().net_wm_state(target);
    }
    EXPECT_TRUE(holds_for([&] { return x().seen(target).outer == start; }, 300));

    EXPECT_TRUE(step_off(target));
    pointer_to(center(start));
    EXPECT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }));
    if (x().has_wm()) {
        EXPECT_TRUE(above(target)) << x().net_wm_state(target);
    }
}

// A target that goes away while attached (an xterm that is closed) is let go at
// the next tick, and F7 picks another window.
TEST_P(Dodging, ATargetThatGoesAwayIsDroppedAndF7PicksAnother)
{
    Process* xterm = nullptr;
    const xcb_window_t term = start_xterm("Going Away", "30x8+380+60", &xterm);
    ASSERT_NE(term, 0u);
    const xcb_window_t next = x().create_window("Next One", 380, 300, 160, 120);
    x().pointer_to(600, 20);
    start_zandrel({"going away"});
    ASSERT_TRUE(eventually([&] { return attached_to("Going Away"); })) << log();

    xterm->kill_group();
    ASSERT_TRUE(eventually([&] { return !x().seen(term).viewable; }));
    EXPECT_TRUE(pick(next, "Next One")) << caption();
}

// Whatever encoding the title comes in, the caption shows it as the same text:
// an xterm writes COMPOUND_TEXT (here Latin-1 and a UTF-8 segment), other
// programs _NET_WM_NAME in UTF-8 or WM_NAME in Latin-1; '%' is text like any
// other.
TEST_P(Dodging, TitlesInEveryEncodingShowInTheCaption)
{
    const std::string term_title =
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x98\x95 100% %s";
    const std::string utf8_title =
        "\xc3\x87"
        "a va \xe2\x80\x94 50% %d";
    const std::string latin1_title = "100% %s %d %n done";
    ASSERT_NE(start_xterm(term_title, "30x8+380+60"), 0u);
    const xcb_window_t utf8 = x().create_window("", 380, 250, 120, 60);
    x().set_property(utf8, x().atom("_NET_WM_NAME"), x().atom("UTF8_STRING"), 8, utf8_title.data(),
                     utf8_title.size());
    x().create_window(latin1_title, 380, 350, 120, 60);

    for (const std::string& title : {term_title, utf8_title, latin1_title}) {
        x().pointer_to(20, 460);
        Process& zandrel = start_zandrel({title});
        EXPECT_TRUE(eventually([&] { return attached_to(title); })) << caption() << log();
        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0);
    }
}

// What another client or the window manager does to the target is read at
// the next tick: moved elsewhere, it dodges from where it is now; maximised, it
// stays put under the pointer, and dodges again once it is restored.
TEST_P(Dodging, ATargetChangedByOthersIsReadAtTheNextTick)
{
    const xcb_window_t target = x().create_window("Changed Target", 400, 200, 120, 90);
    const Rect start = x().seen(target).outer;
    x().pointer_to(600, 20);
    Process& zandrel = start_zandrel({"Changed Target"});
    ASSERT_TRUE(eventually([&] { return attached_to("Changed Target"); })) << log();

    ASSERT_TRUE(x().place(target, 300, 100));
    pointer_to(center(x().seen(target).outer));
    EXPECT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }));
    if (!x().has_wm()) return;

    EXPECT_TRUE(step_off(target));
    // A window manager writes a maximised window's new size and its new state
    // one after the other, and the maximised window covers the pointer. A tick
    // in between would find the pointer in a window that is not (or no longer)
    // maximised, and rightly dodge. So zandrel is stopped while the window
    // manager makes each change, and sees it whole when it goes on.
    auto maximize = [&](bool on) {
        zandrel.signal(SIGSTOP);
        x().to_root(target, "_NET_WM_STATE",
                    {on ? 1u : 0u, x().atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                     x().atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
        const bool done = eventually([&] {
            const bool state =
                x().tool({"xprop", "-id", xt::hex(target), "_NET_WM_STATE"}).find("MAXIMIZED_HORZ") !=
                std::string::npos;
            const int width = x().seen(target).outer.width();
            return state == on && (on ? width > kScreenW / 2 : width == start.width());
        });
        zandrel.signal(SIGCONT);
        return done;
    };
    ASSERT_TRUE(maximize(true));
    const Rect big = x().seen(target).outer;
    pointer_to(center(big));
    EXPECT_TRUE(holds_for([&] { return x().seen(target).outer == big; }, 400));
    x().pointer_to(600, 20);
    ASSERT_TRUE(maximize(false));
    EXPECT_TRUE(step_off(target));
    pointer_to(center(x().seen(target).outer));
    EXPECT_TRUE(eventually([&] {
        return x().seen(target).outer == at(0, kScreenH - start.height(), start);
    })) << testing::PrintToString(x().seen(target).outer);
}

INSTANTIATE_TEST_SUITE_P(X11, Dodging, testing::ValuesIn(window_managers()), wm_name);
INSTANTIATE_TEST_SUITE_P(Desktops, Dodging, testing::ValuesIn(desktop_window_managers()), wm_name);

}  // namespace
