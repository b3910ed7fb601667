// The real zandrel binary on a real X server, with no window manager and with
// openbox, as a person uses its windows: the dialog's buttons clicked with the
// pointer, the always-on-top question, the icon, every way of closing it, being
// killed outright, a display that cannot be opened, a lost server, and
// screenshots for a person to look at.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class Session : public ZandrelTest {};

// Unattach clicked after a dodge puts the target back where it was and the
// caption says so; Minimize folds the dialog into the icon.
TEST_P(Session, UnattachAndMinimizeClickedWithThePointer)
{
    const xcb_window_t target = x().create_window("Click Target", 400, 200, 120, 90);
    const Rect start = x().seen(target).outer;
    start_zandrel({});
    const xcb_window_t dialog = shown_dialog();
    ASSERT_NE(dialog, 0u) << log();
    // 143 x 159 dialog units, at 2 pixels each.
    EXPECT_EQ(x().seen(dialog).client.width(), 286);
    EXPECT_EQ(x().seen(dialog).client.height(), 318);
    ASSERT_TRUE(pick(target, "Click Target")) << caption();
    EXPECT_TRUE(step_off(target));
    pointer_to(center(start));
    ASSERT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }));

    click(kUnattach);
    EXPECT_TRUE(eventually([&] { return x().seen(target).outer == start; }))
        << testing::PrintToString(x().seen(target).outer);
    EXPECT_TRUE(eventually([&] { return caption() == "Quorrin"; })) << caption();

    click(kMinimize);
    EXPECT_TRUE(eventually([&] { return folded(); }));
}

// Close with always-on-top chosen asks whether to drop it: Yes takes the
// target out of the always-on-top layer, No leaves it there. Either way the
// target goes back and zandrel ends with status 0.
TEST_P(Session, TheQuestionAtCloseAnsweredYesOrNo)
{
    for (const bool yes : {true, false}) {
        const std::string title = yes ? "Answer Yes" : "Answer No";
        const xcb_window_t target = x().create_window(title, 400, 200, 120, 90);
        const Rect start = x().seen(target).outer;
        Process& zandrel = start_zandrel({"/ONTOP"});
        ASSERT_NE(shown_dialog(), 0u) << log();
        ASSERT_TRUE(pick(target, title)) << caption();
        EXPECT_TRUE(step_off(target));
        pointer_to(center(start));
        ASSERT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }));

        click(kClose);
        const xcb_window_t box = question();
        ASSERT_NE(box, 0u) << log();
        // Centred on the screen by its client area's size: its frame's top-left
        // corner is where that puts it, so the frame's middle lies half the
        // decoration lower and to the right. Under a window manager it is
        // above the others (the target among them).
        const Seen seen_box = x().seen(box);
        const Point middle = center(seen_box.outer);
        EXPECT_NEAR(middle.x - (seen_box.outer.width() - seen_box.client.width()) / 2, kScreenW / 2,
                    4);
        EXPECT_NEAR(middle.y - (seen_box.outer.height() - seen_box.client.height()) / 2,
                    kScreenH / 2, 4);
        if (x().has_wm()) {
            EXPECT_TRUE(above(box)) << x().net_wm_state(box);
        }
        answer(box, yes);
        EXPECT_EQ(zandrel.wait_exit(), 0) << title << log();
        EXPECT_TRUE(eventually([&] { return x().seen(target).outer == start; }))
            << title << " " << testing::PrintToString(x().seen(target).outer);
        if (x().has_wm()) {
            EXPECT_EQ(above(target), !yes) << title << x().net_wm_state(target);
        }
        x().destroy_window(target);
    }
}

// Closed from its icon (the window manager's close, or our own icon's menu),
// zandrel puts a moved target back and shows a hidden one, and ends.
TEST_P(Session, ClosedFromTheIconItPutsTheTargetBack)
{
    for (const bool hide : {false, true}) {
        const std::string title = hide ? "Icon Hide" : "Icon Move";
        const xcb_window_t target = x().create_window(title, 400, 200, 120, 90);
        const Rect start = x().seen(target).outer;
        x().pointer_to(600, 20);
        Process& zandrel = start_zandrel({title + (hide ? " /QUORRIN" : "")});
        ASSERT_TRUE(eventually([&] { return attached_to(title); })) << log();
        ASSERT_TRUE(eventually([&] { return folded(); }));
        pointer_to(center(start));
        ASSERT_TRUE(eventually([&] {
            const Seen s = x().seen(target);
            return hide ? !s.viewable : s.outer == at(0, 0, start);
        })) << title;

        close_from_icon();
        EXPECT_EQ(zandrel.wait_exit(), 0) << title << log();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
            << title << " " << testing::PrintToString(x().seen(target).outer);
        x().destroy_window(target);
    }
}

// SIGTERM, SIGINT and SIGHUP run the close handling without asking: a hidden
// target is shown again, a moved one goes back, either keeps always-on-top
// (the question is answered No), and zandrel exits 0.
TEST_P(Session, TerminatedItPutsTheTargetBackAndExitsZero)
{
    struct Case {
        int signal;
        const char* name;
        bool hide;
    };
    for (const Case c : {Case{SIGTERM, "Term", true}, Case{SIGINT, "Int", false},
                         Case{SIGHUP, "Hup", true}, Case{SIGTERM, "Term", false}}) {
        const std::string title = std::string(c.name) + (c.hide ? " Hide" : " Move");
        const xcb_window_t target = x().create_window(title, 400, 200, 120, 90);
        const Rect start = x().seen(target).outer;
        x().pointer_to(600, 20);
        Process& zandrel = start_zandrel({title + (c.hide ? " /QUORRIN /ONTOP" : " /ONTOP")});
        ASSERT_TRUE(eventually([&] { return attached_to(title); })) << log();
        pointer_to(center(start));
        if (c.hide) {
            ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; })) << title;
        } else {
            ASSERT_TRUE(eventually([&] { return x().seen(target).outer.left == 0; }))
                << title << " " << testing::PrintToString(x().seen(target).outer);
        }
        zandrel.signal(c.signal);  // with the pointer still where the target was
        EXPECT_EQ(zandrel.wait_exit(), 0) << title << log();
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); })) << title;
        if (x().has_wm()) {
            EXPECT_TRUE(eventually([&] { return above(target); }))
                << title << x().net_wm_state(target);
        }
        x().destroy_window(target);
    }
}

// Killed outright while the target is hidden: the X server maps the target
// again, because it is in zandrel's save-set.
TEST_P(Session, KilledWhileTheTargetIsHiddenLeavesItMapped)
{
    const xcb_window_t target = x().create_window("Save Me", 400, 200, 120, 90);
    const Rect start = x().seen(target).outer;
    x().pointer_to(600, 20);
    Process& zandrel = start_zandrel({"Save Me /QUORRIN"});
    ASSERT_TRUE(eventually([&] { return attached_to("Save Me"); })) << log();
    pointer_to(center(start));
    ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; }));

    zandrel.signal(SIGKILL);
    ASSERT_TRUE(zandrel.wait_exit().has_value());
    EXPECT_TRUE(eventually([&] { return x().seen(target).viewable; }));
}

// Restoring the icon (activating it under a window manager, a double click on
// our own icon without one) brings the dialog back.
TEST_P(Session, RestoringTheIconShowsTheDialog)
{
    x().create_window("Iconic Target", 400, 200, 120, 90);
    x().pointer_to(600, 20);
    start_zandrel({"Iconic Target"});
    ASSERT_TRUE(eventually([&] { return attached_to("Iconic Target"); })) << log();
    ASSERT_TRUE(eventually([&] { return folded(); }));

    if (x().has_wm()) {
        x().xdotool({"windowactivate", std::to_string(wm_icon())});
    } else {
        pointer_to(kOwnIcon);
        x().xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    }
    EXPECT_TRUE(eventually([&] { return dialog_viewable(); })) << log();
}

INSTANTIATE_TEST_SUITE_P(X11, Session, testing::ValuesIn(window_managers()), wm_name);
INSTANTIATE_TEST_SUITE_P(Desktops, Session, testing::ValuesIn(desktop_window_managers()), wm_name);

// Under a window manager the icon is the program's other top-level: it leads
// the group that the dialog belongs to (WM_HINTS window_group and
// WM_CLIENT_LEADER, the dialog not transient for it), it carries the icon's
// picture, and it shows only iconified. Maximising it from the window manager
// brings the dialog back, at its fixed size, as restoring does.
class SessionUnderWm : public ZandrelTest {};

TEST_P(SessionUnderWm, TheIconLeadsTheGroupAndMaximizingItShowsTheDialog)
{
    x().create_window("Group Target", 400, 200, 120, 90);
    x().pointer_to(600, 20);
    start_zandrel({"Group Target"});
    ASSERT_TRUE(eventually([&] { return attached_to("Group Target"); })) << log();
    ASSERT_TRUE(eventually([&] { return folded(); }));
    const xcb_window_t icon = wm_icon();
    const xcb_window_t dialog = x().zandrel_dialog();
    const std::string leader = hex(icon);

    const std::string icon_props =
        x().tool({"xprop", "-id", leader, "WM_HINTS", "WM_CLIENT_LEADER", "_NET_WM_ICON"});
    EXPECT_NE(icon_props.find("window id # of group leader: " + leader), std::string::npos)
        << icon_props;
    EXPECT_NE(icon_props.find("bitmap id # to use for icon:"), std::string::npos) << icon_props;
    EXPECT_NE(icon_props.find("WM_CLIENT_LEADER(WINDOW): window id # " + leader), std::string::npos)
        << icon_props;
    EXPECT_NE(icon_props.find("_NET_WM_ICON(CARDINAL) = \tIcon ("), std::string::npos)
        << icon_props.substr(0, 400);
    const std::string dialog_props =
        x().tool({"xprop", "-id", hex(dialog), "WM_HINTS", "WM_CLIENT_LEADER", "WM_TRANSIENT_FOR"});
    EXPECT_NE(dialog_props.find("window id # of group leader: " + leader), std::string::npos)
        << dialog_props;
    EXPECT_NE(dialog_props.find("WM_CLIENT_LEADER(WINDOW): window id # " + leader),
              std::string::npos)
        << dialog_props;
    EXPECT_NE(dialog_props.find("WM_TRANSIENT_FOR:  not found"), std::string::npos) << dialog_props;

    // Maximised and de-iconified, as a task bar does it.
    const Rect dialog_size = x().seen(dialog).client;
    x().to_root(icon, "_NET_WM_STATE",
                {1, x().atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                 x().atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
    x().to_root(icon, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
    EXPECT_TRUE(eventually([&] { return dialog_viewable(); })) << log();
    EXPECT_TRUE(eventually([&] { return !x().seen(icon).viewable && wm_icon() == 0; }));
    EXPECT_EQ(x().seen(dialog).client.width(), dialog_size.width());
    EXPECT_EQ(x().seen(dialog).client.height(), dialog_size.height());
}

INSTANTIATE_TEST_SUITE_P(X11, SessionUnderWm, testing::ValuesIn([] {
                             std::vector<Wm> wms = window_managers();
                             wms.erase(wms.begin());  // none
                             return wms;
                         }()),
                         wm_name);

// Without a window manager a click on our own icon opens its small menu:
// Restore and Maximize bring the dialog back, a click elsewhere closes the
// menu and changes nothing. (Close is in ClosedFromTheIconItPutsTheTargetBack.)
class ZandrelWithoutWm : public ZandrelTest {};

TEST_P(ZandrelWithoutWm, OurOwnIconsMenu)
{
    x().create_window("Menu Target", 400, 200, 120, 90);
    x().pointer_to(600, 20);
    Process& zandrel = start_zandrel({"Menu Target"});
    ASSERT_TRUE(eventually([&] { return attached_to("Menu Target"); })) << log();
    ASSERT_TRUE(eventually([&] { return folded(); }));

    click_at(kOwnIcon);
    ASSERT_TRUE(eventually([&] { return own_menu_open(); }));
    click_at({300, 100});
    EXPECT_TRUE(eventually([&] { return !own_menu_open(); }));
    EXPECT_TRUE(holds_for([&] { return folded(); }, 300));

    for (const int item : {0, 1}) {  // Restore, Maximize
        click_at(kOwnIcon);
        ASSERT_TRUE(eventually([&] { return own_menu_open(); })) << item;
        click_at({kOwnIcon.x, own_icon_menu_item_y(item)});
        EXPECT_TRUE(eventually([&] { return dialog_viewable() && !own_menu_open(); })) << item;
        click(kMinimize);
        ASSERT_TRUE(eventually([&] { return folded(); })) << item;
    }
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(X11, ZandrelWithoutWm, testing::Values(Wm::none), wm_name);

// A display number that no server holds.
std::string absent_display()
{
    int n = 900;
    for (struct stat st; n < 999; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) break;
    }
    return ":" + std::to_string(n);
}

TEST(ZandrelX11, ADisplayThatCannotBeOpenedIsAnError)
{
    const std::string display = absent_display();
    const std::string log = testing::TempDir() + "zandrel-nodisplay-" + std::to_string(getpid());
    Process zandrel({ZANDREL_PATH}, display, log);
    const std::optional<int> status = zandrel.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(read_file(log).find("zandrel: cannot open display " + display), std::string::npos)
        << read_file(log);
}

// --help and --version as the whole command line answer without a display;
// anywhere else they are part of a title.
TEST(ZandrelX11, HelpAndVersionAloneNeedNoDisplay)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: zandrel [TITLE] [/ONTOP] [/QUORRIN]"},
        {{"--version"}, 0, "zandrel 1.0\n"},
        {{"--help", "/ONTOP"}, 1, "zandrel: cannot open display"},
        {{"My", "--version"}, 1, "zandrel: cannot open display"},
    };
    const std::string log = testing::TempDir() + "zandrel-help-" + std::to_string(getpid());
    for (const Case& c : cases) {
        std::vector<std::string> argv{ZANDREL_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process zandrel(argv, absent_display(), log);
        EXPECT_EQ(zandrel.wait_exit(), c.status) << c.args[0];
        EXPECT_NE(read_file(log).find(c.output), std::string::npos) << read_file(log);
    }
}

TEST(ZandrelX11, LosingTheXServerEndsWithStatusOne)
{
    XServer x(Wm::none);
    XT_REQUIRE_SERVER(x);
    const std::string log = x.home() + "/zandrel-lost.log";
    Process& zandrel = x.spawn({ZANDREL_PATH}, log);
    ASSERT_TRUE(eventually([&] { return x.zandrel_dialog() != 0; }));
    x.kill_server();
    const std::optional<int> status = zandrel.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(read_file(log).find("zandrel: lost the connection to the X server"),
              std::string::npos)
        << read_file(log);
}

// Screenshots for a person to look at, written to the build directory: the
// dialog unattached and attached under openbox and muffin, the target dodged
// into a corner under muffin, and our own icon without a window manager.
class Screenshots : public ZandrelTest {
protected:
    // The window shows more than its background grey: it has been painted.
    bool painted(xcb_window_t w)
    {
        const Seen s = x().seen(w);
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(x().c(),
                                xcb_get_image(x().c(), XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0,
                                              static_cast<uint16_t>(s.client.width()),
                                              static_cast<uint16_t>(s.client.height()), ~0u),
                                nullptr);
        if (!image) return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        int count_painted = 0;
        for (int i = 0; i < count; ++i) count_painted += (pixels[i] & 0xFFFFFF) != 0xC0C0C0;
        std::free(image);
        return count_painted > count / 50;
    }
    void shoot(const std::string& name)
    {
        const std::string path = std::string(ZANDREL_BINARY_DIR) + "/" + name;
        std::remove(path.c_str());
        x().tool({"import", "-window", "root", path});
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << name;
        EXPECT_GT(st.st_size, 1000) << name;
    }
};

TEST_P(Screenshots, OfTheDialogAndTheIcon)
{
    if (run_tool({"sh", "-c", "command -v import"}, "").empty()) {
        GTEST_SKIP() << "ImageMagick's import is not installed";
    }
    const xcb_window_t clock = start_xclock("120x120+420+150");
    ASSERT_NE(clock, 0u);
    start_zandrel({});
    const xcb_window_t dialog = shown_dialog();
    ASSERT_NE(dialog, 0u) << log();
    ASSERT_TRUE(eventually([&] { return painted(dialog); }));
    std::string wm = x().has_wm() ? wm_name({GetParam(), 0}) : "nowm";
    std::transform(wm.begin(), wm.end(), wm.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    shoot("x11_" + wm + "_unattached.png");

    ASSERT_TRUE(pick(clock, "xclock")) << caption();
    EXPECT_TRUE(step_off(clock));  // the hint changes once the pointer has left it
    shoot("x11_" + wm + "_attached.png");

    if (GetParam() == Wm::muffin) {
        // The dialog to the bottom right, out of the way of the top-left corner.
        const xcb_window_t dialog_now = x().zandrel_dialog();
        const Rect d = x().seen(dialog_now).outer;
        ASSERT_TRUE(x().place(dialog_now, kScreenW - d.width(), kScreenH - d.height()));
        const Rect start = x().seen(clock).outer;
        pointer_to(center(start));
        ASSERT_TRUE(eventually([&] { return x().seen(clock).outer == at(0, 0, start); }));
        x().pointer_to(kScreenW / 2, kScreenH / 3);
        shoot("x11_muffin_corner.png");
    }

    if (!x().has_wm()) {
        click(kMinimize);
        ASSERT_TRUE(eventually([&] { return folded(); }));
        click_at(kOwnIcon);
        ASSERT_TRUE(eventually([&] { return own_menu_open(); }));
        shoot("x11_nowm_icon.png");
    }
}

INSTANTIATE_TEST_SUITE_P(X11, Screenshots, testing::ValuesIn([] {
                             std::vector<Wm> wms{Wm::none, Wm::openbox};
                             if (installed("muffin")) wms.push_back(Wm::muffin);
                             return wms;
                         }()),
                         wm_name);

}  // namespace
