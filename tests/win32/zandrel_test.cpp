// zandrel.exe under wine with openbox, attached to the suite's Win32 target:
// the fold after a command-line attach and the icon's restore, the four
// corners exact to the pixel, hiding, CTRL, F7 over a title bar and over a
// child window, always on top with its question at close, every way of
// closing putting the target back, the dialog at 96 and 192 dpi, and --help.
// Also the GDI painter's own test program.
#include <functional>
#include <initializer_list>

#include "win32/wine_fixture.h"

namespace {

using namespace wt;

const Rect kHome{330, 200, 530, 350};  // the target's rectangle at start

class Win32 : public WineTest {
protected:
    // The pointer into the target, from `from`, once for each of `corners`: the
    // target lands exactly on each in turn, and `each` checks more there.
    void dodges_through(xcb_window_t target, Rect from, std::initializer_list<Rect> corners,
                        const std::function<void(const Rect&)>& each = {})
    {
        for (const Rect& corner : corners) {
            pointer_to(center(from));
            EXPECT_TRUE(eventually([&] { return x().seen(target).outer == corner; }))
                << testing::PrintToString(x().seen(target).outer) << " instead of "
                << testing::PrintToString(corner);
            if (each) each(corner);
            from = corner;
        }
        pointer_away();
    }
};

TEST_F(Win32, GdiPainterTestsPass)
{
    const std::string log = x().home() + "/painter.log";
    Process& p = wine("win32_painter_test.exe", {}, log);
    EXPECT_EQ(p.wait_exit(60000), 0) << read_file(log);
}

// Attached by title at start: folded into the icon, which shows the
// program's icon; each entry of the pointer
// moves the target's rectangle exactly to the next corner, its size kept; the
// icon restored brings the dialog back and hides the icon; a close of the
// dialog from outside (WM_CLOSE) puts the target back and exits 0.
TEST_F(Win32, CommandLineAttachFoldsAndTheTargetCyclesTheCorners)
{
    const xcb_window_t target = start_target("Hide Me", kHome);
    ASSERT_NE(target, 0u);
    // wine has one monitor and, here, no panel: /MONITOR and /WORKAREA give the
    // same corners (a panel's work area has a test of its own).
    const std::vector<std::string> switches[] = {{}, {"/MONITOR", "/WORKAREA"}};
    for (const auto& extra : switches) {
        SCOPED_TRACE(extra.empty() ? "no switch" : "/MONITOR /WORKAREA");
        pointer_away();
        std::vector<std::string> args{"hide me"};
        args.insert(args.end(), extra.begin(), extra.end());
        Process& z = start_zandrel(args);
        ASSERT_TRUE(eventually([&] { return attached_to("Hide Me"); }, 20000)) << caption(dialog());
        ASSERT_TRUE(eventually([&] { return folded(); }));
        // The icon window shows the program's icon, which wine hands on to X.
        EXPECT_NE(x().tool({"xprop", "-id", hex(icon()), "_NET_WM_ICON"}).find("Icon (64 x 64)"),
                  std::string::npos);

        const int w = kHome.width(), h = kHome.height();
        dodges_through(target, kHome,
                       {at(0, 0, kHome), at(0, kScreenH - h, kHome),
                        at(kScreenW - w, kScreenH - h, kHome), at(kScreenW - w, 0, kHome)});

        EXPECT_TRUE(restore_from_icon());
        x().request_close(dialog());
        EXPECT_EQ(z.wait_exit(10000), 0) << log();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); }))
            << testing::PrintToString(x().seen(target).outer);
    }
}

// wine quotes an argument with a space in it; the title ends at the first
// switch. In hide mode the target is unmapped while the pointer is over its
// area and shown again at the same rectangle; CTRL held on entry lets the
// user in until the pointer leaves. A close of the icon puts a hidden target
// back.
TEST_F(Win32, HideModeWithAQuotedTitleAndCtrlToWorkInIt)
{
    const xcb_window_t target = start_target("Hide Me", kHome);
    ASSERT_NE(target, 0u);
    pointer_away();
    Process& z = start_zandrel({"Hide Me", "/quorrin"});
    ASSERT_TRUE(eventually([&] { return attached_to("Hide Me"); }, 20000)) << caption(dialog());

    for (int round = 0; round < 2; ++round) {
        pointer_to(center(kHome));
        ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; })) << round;
        pointer_away();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); })) << round;
    }

    focus(target);
    x().xdotool({"keydown", "Control_L"});
    // wine learns of the key from the event on its focused window.
    ASSERT_TRUE(eventually([&] { return target_log().find("keydown 17") != std::string::npos; }))
        << target_log();
    pointer_to(center(kHome));
    EXPECT_TRUE(holds_for([&] { return x().shown_at(target, kHome); }, 500));
    x().xdotool({"keyup", "Control_L"});
    EXPECT_TRUE(step_off(target));
    pointer_to(center(kHome));
    ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; }));

    x().request_close(icon());
    EXPECT_EQ(z.wait_exit(10000), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); }));
}

// F7 over a title bar or a client area attaches the top-level; over a child
// window that covers the client area, the child, as on every desktop. There
// is no fold, and no dodge until the pointer has left once; over our own
// dialog's title bar F7 attaches nothing.
TEST_F(Win32, F7AttachesTheWindowUnderThePointer)
{
    const struct {
        const char* name;
        bool child;
        int y;  // from the window's top
        const char* attached;
        Rect first_corner;  // a child moves in its parent's client area
    } rows[] = {{"title bar", false, 8, "Pick title bar", at(0, 0, kHome)},
                {"client area", false, 80, "Pick client area", at(0, 0, kHome)},
                {"child window", true, 80, "Pane", {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string title = std::string("Pick ") + row.name;
        const xcb_window_t target = start_target(title, kHome, row.child);
        ASSERT_NE(target, 0u);
        pointer_away();
        Process& z = start_zandrel({});
        ASSERT_TRUE(eventually([&] { return dialog_shown(); }, 20000)) << log();
        ASSERT_TRUE(x().place(dialog(), 0, 0));

        // Over our own dialog's title bar: nothing.
        focus(dialog());
        const Rect outer = x().seen(dialog()).outer;
        pointer_to({outer.left + 40, (outer.top + client_of(dialog()).top) / 2});
        x().xdotool({"keydown", "F7"});
        EXPECT_TRUE(holds_for([&] { return caption(dialog()) == "Zandrel"; }, 400));

        // F7 still down (seen, then, over our dialog): the target under the pointer.
        pointer_to({kHome.left + 100, kHome.top + row.y});
        EXPECT_TRUE(eventually([&] {
            return caption(dialog()) == std::string("Zandrel -> ") + row.attached;
        })) << caption(dialog());
        x().xdotool({"keyup", "F7"});
        EXPECT_TRUE(dialog_shown());
        EXPECT_TRUE(holds_for([&] { return x().shown_at(target, kHome); }, 400));
        if (!row.first_corner.empty()) {
            EXPECT_TRUE(step_off(target));
            pointer_to(center(kHome));
            EXPECT_TRUE(eventually([&] { return x().seen(target).outer == row.first_corner; }));
            pointer_away();
        }

        click(kClose);
        EXPECT_EQ(z.wait_exit(10000), 0) << log();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); }));
        tell_target("quit");
        EXPECT_TRUE(eventually([&] { return x().find_client(title) == 0; }));
    }
}

// /ONTOP: the target is topmost while attached; the check box clears and sets
// it; Unattach leaves it as it is and puts the moved target back; Close asks
// whether to drop it, and Yes does.
TEST_F(Win32, OnTopCheckBoxUnattachAndTheQuestionAtClose)
{
    const xcb_window_t target = start_target("Keep Above", kHome);
    ASSERT_NE(target, 0u);
    pointer_away();
    Process& z = start_zandrel({"keep above", "/ONTOP"});
    ASSERT_TRUE(eventually([&] { return attached_to("Keep Above"); }, 20000)) << log();
    EXPECT_TRUE(eventually([&] { return above(target); })) << x().net_wm_state(target);
    pointer_to(center(kHome));
    ASSERT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, kHome); }));
    pointer_away();

    ASSERT_TRUE(restore_from_icon());
    ASSERT_TRUE(x().place(dialog(), kScreenW - x().seen(dialog()).outer.width(),
                          kScreenH - x().seen(dialog()).outer.height()));
    click(kOnTop);
    EXPECT_TRUE(eventually([&] { return !above(target); })) << x().net_wm_state(target);
    click(kOnTop);
    EXPECT_TRUE(eventually([&] { return above(target); })) << x().net_wm_state(target);

    click(kUnattach);
    EXPECT_TRUE(eventually([&] { return caption(dialog()) == "Quorrin"; })) << caption(dialog());
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); }));
    EXPECT_TRUE(above(target));

    // Attached again by F7, and closed: the question, answered Yes.
    focus(target);
    pointer_to({kHome.left + 100, kHome.top + 8});
    x().xdotool({"keydown", "F7"});
    EXPECT_TRUE(eventually([&] { return caption(dialog()) == "Zandrel -> Keep Above"; }));
    x().xdotool({"keyup", "F7"});
    pointer_away();
    click(kClose);
    xcb_window_t box = 0;
    ASSERT_TRUE(eventually([&] {
        box = x().find_client("Alwyas On Top Disable");
        return box && x().seen(box).viewable;
    })) << log();
    focus(box);
    x().xdotool({"key", "Return"});
    EXPECT_EQ(z.wait_exit(10000), 0) << log();
    EXPECT_TRUE(eventually([&] { return !above(target); })) << x().net_wm_state(target);
}

// The scale is the primary monitor's dpi over 96: at 96 dpi the dialog's
// client area is 286 x 318 pixels, at 192 dpi (wine's LogPixels) twice that.
// wine draws the frame around it.
TEST_F(Win32, TheDialogIsDrawnAtTheScaleOfTheScreensDpi)
{
    const struct {
        int dpi;
        int width, height;
    } rows[] = {{96, 286, 318}, {192, 572, 636}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dpi);
        set_dpi(row.dpi);
        Process& z = start_zandrel({});
        ASSERT_TRUE(eventually([&] { return dialog_shown(); }, 20000)) << log();
        const Rect outer = x().seen(dialog()).outer;
        const int border = (outer.width() - row.width) / 2;
        EXPECT_TRUE(border >= 0 && border <= 8 && outer.width() == row.width + 2 * border)
            << outer.width();
        EXPECT_GT(outer.height() - row.height - border, 2 * border) << outer.height();
        EXPECT_LT(outer.height() - row.height - border, 80) << outer.height();
        // At 192 dpi the dialog is taller than the screen: closed from outside.
        x().request_close(dialog());
        EXPECT_EQ(z.wait_exit(10000), 0) << log();
    }
}

// A panel along the bottom of the screen (a dock whose strut reserves 30 px),
// which wine takes into the monitor's work area from the window manager:
// with /WORKAREA the bottom corners lie on the panel's edge, without it on the
// screen's.
TEST_F(Win32, WorkAreaCornersLeaveAPanelFree)
{
    create_dock(x(), Rect{0, kScreenH - 30, kScreenW, kScreenH}, bottom_strut(30, 0, kScreenW - 1));
    ASSERT_TRUE(eventually([&] {
        return x().tool({"xprop", "-root", "_NET_WORKAREA"}).find("= 0, 0, 640, 450") !=
               std::string::npos;
    })) << x().tool({"xprop", "-root", "_NET_WORKAREA"});
    const xcb_window_t target = start_target("Above The Panel", kHome);
    ASSERT_NE(target, 0u);
    const struct {
        const char* name;
        int bottom;  // of the corners below
    } rows[] = {{"", kScreenH}, {"/WORKAREA", kScreenH - 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pointer_away();
        std::vector<std::string> args{"above the panel"};
        if (*row.name) args.push_back(row.name);
        Process& z = start_zandrel(args);
        ASSERT_TRUE(eventually([&] { return attached_to("Above The Panel"); }, 20000)) << log();
        ASSERT_TRUE(eventually([&] { return folded(); }));
        const int w = kHome.width(), h = kHome.height();
        dodges_through(target, kHome,
                       {at(0, 0, kHome), at(0, row.bottom - h, kHome),
                        at(kScreenW - w, row.bottom - h, kHome)});
        x().request_close(icon());
        EXPECT_EQ(z.wait_exit(10000), 0) << log();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); }));
    }
}

// At 192 dpi, a target that declares no DPI awareness is scaled where wine
// scales such programs (wine 10 draws it at twice its size, in units of half
// the screen's pixels; wine 8 leaves it as it is). Zandrel is aware of each
// monitor's DPI and works in the screen's pixels: the target's rectangle lands
// exactly in each corner of the screen, and where wine's DWM reports the
// visible frame (wine 10), that frame lands there too. The close puts the
// target back.
TEST_F(Win32, AtTwiceTheDpiATargetUnawareOfItDodgesToTheScreensCorners)
{
    set_dpi(192);
    const xcb_window_t target = start_scaled_target("Unaware", Rect{60, 40, 220, 160});
    ASSERT_NE(target, 0u);
    const Rect home = x().seen(target).outer;
    if (const auto frame = target_frame()) {
        EXPECT_EQ(*frame, home) << "DWM's frame";
    }
    pointer_away();
    Process& z = start_zandrel({"unaware"});
    ASSERT_TRUE(eventually([&] { return attached_to("Unaware"); }, 20000)) << log();
    ASSERT_TRUE(eventually([&] { return folded(); }));

    const int w = home.width(), h = home.height();
    dodges_through(target, home,
                   {at(0, 0, home), at(0, kScreenH - h, home), at(kScreenW - w, kScreenH - h, home),
                    at(kScreenW - w, 0, home)},
                   [&](const Rect& corner) {
                       if (const auto frame = target_frame()) {
                           EXPECT_EQ(*frame, corner) << "DWM's frame";
                       }
                   });

    x().request_close(icon());
    EXPECT_EQ(z.wait_exit(10000), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, home); }))
        << testing::PrintToString(x().seen(target).outer);
}

// --help goes to the output the exe was started with, and a GUI exe exits 0.
TEST_F(Win32, HelpAndVersionReachTheStartingConsole)
{
    const struct {
        const char* arg;
        const char* expected;
    } rows[] = {{"--help", "usage: zandrel [TITLE]"}, {"--version", "zandrel 1.0"}};
    for (const auto& row : rows) {
        Process& z = start_zandrel({row.arg});
        EXPECT_EQ(z.wait_exit(20000), 0) << row.arg;
        EXPECT_NE(log().find(row.expected), std::string::npos) << row.arg << ": " << log();
    }
}

}  // namespace
