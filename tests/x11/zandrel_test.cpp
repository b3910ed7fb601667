// The real zandrel binary on a real X server, with no window manager and with
// openbox: attaching by title and by F7, dodging to the corners, hiding while
// the cursor is over the target, the save-set after SIGKILL, the icon, a
// display that cannot be opened, a lost connection, and a screenshot.
#include <sys/stat.h>

#include "x11/x11_fixture.h"

namespace {

using xt::at;
using xt::eventually;
using xt::Process;
using xt::Rect;
using xt::Wm;
using xt::XServer;

class ZandrelTest : public testing::TestWithParam<Wm> {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<XServer>(GetParam());
        XT_REQUIRE_SERVER(*m_server);
    }

    XServer& x() { return *m_server; }

    Process& start_zandrel(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{ZANDREL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        m_log = x().home() + "/zandrel.log";
        return x().spawn(argv, m_log);
    }
    std::string log() const { return xt::read_file(m_log); }

    // The main dialog's caption names the target, in WM_NAME and _NET_WM_NAME alike.
    bool attached_to(const std::string& title)
    {
        const xcb_window_t dialog = x().zandrel_dialog();
        if (!dialog) return false;
        const std::string names = x().xprop_names(dialog);
        const std::string quoted = "\"Zandrel -> " + title + "\"";
        return names.find("WM_NAME(STRING) = " + quoted) != std::string::npos &&
               names.find("_NET_WM_NAME(UTF8_STRING) = " + quoted) != std::string::npos;
    }

    static xt::Point center(const Rect& r)
    {
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void pointer_to(xt::Point p) { x().pointer_to(p.x, p.y); }

    std::unique_ptr<XServer> m_server;
    std::string m_log;
};

// Attached by title at start, the target jumps to the top-left corner when the
// cursor enters it, then to the bottom-left: its outer rectangle exactly there.
TEST_P(ZandrelTest, CursorEnteringTheTargetMovesItToTheNextCorner)
{
    x().spawn({"xclock", "-geometry", "100x100+400+150"});
    xcb_window_t clock = 0;
    ASSERT_TRUE(eventually([&] { return (clock = x().find_client("xclock")) != 0; }));
    ASSERT_TRUE(x().wait_shown(clock));
    x().pointer_to(600, 20);
    start_zandrel({"xclock"});
    ASSERT_TRUE(eventually([&] { return attached_to("xclock"); })) << log();
    const Rect start = x().seen(clock).outer;

    pointer_to(center(start));
    const Rect top_left = at(0, 0, start);
    EXPECT_TRUE(eventually([&] { return x().seen(clock).outer == top_left; }))
        << testing::PrintToString(x().seen(clock).outer);

    pointer_to(center(top_left));
    const Rect bottom_left = at(0, 480 - start.height(), start);
    EXPECT_TRUE(eventually([&] { return x().seen(clock).outer == bottom_left; }))
        << testing::PrintToString(x().seen(clock).outer);
}

// /QUORRIN: the target is unmapped while the cursor is over its area and comes
// back at the same outer rectangle when the cursor leaves.
TEST_P(ZandrelTest, HideModeHidesTheTargetWhileTheCursorIsOverIt)
{
    const xcb_window_t target = x().create_window("Hide Target", 300, 200, 120, 90);
    const Rect start = x().seen(target).outer;
    x().pointer_to(600, 20);
    start_zandrel({"hide", "TARGET", "/QUORRIN"});
    ASSERT_TRUE(eventually([&] { return attached_to("Hide Target"); })) << log();

    pointer_to(center(start));
    ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; }));
    x().pointer_to(600, 20);
    EXPECT_TRUE(eventually([&] {
        const xt::Seen s = x().seen(target);
        return s.viewable && s.outer == start;
    })) << testing::PrintToString(x().seen(target).outer);
}

// F7 held over the target (its title bar under a window manager) attaches it.
TEST_P(ZandrelTest, F7AttachesTheWindowUnderTheCursor)
{
    const xcb_window_t target = x().create_window("Pick Me", 380, 250, 160, 120);
    start_zandrel({});
    ASSERT_TRUE(eventually([&] {
        const xcb_window_t dialog = x().zandrel_dialog();
        return dialog && x().seen(dialog).viewable;
    })) << log();
    const xt::Seen s = x().seen(target);
    const int title_bar = s.client.top - s.outer.top;
    if (x().has_wm()) {
        ASSERT_GT(title_bar, 4);
    }
    const int y = x().has_wm() ? s.outer.top + title_bar / 2 : (s.outer.top + s.outer.bottom) / 2;
    const xt::Point point{(s.outer.left + s.outer.right) / 2, y};
    pointer_to(point);
    x().xdotool({"keydown", "F7"});
    EXPECT_TRUE(eventually([&] { return attached_to("Pick Me"); }))
        << x().xprop_names(x().zandrel_dialog());
    x().xdotool({"keyup", "F7"});
}

// Killed outright while the target is hidden: the X server maps the target
// again, because it is in zandrel's save-set.
TEST_P(ZandrelTest, KilledWhileTheTargetIsHiddenLeavesItMapped)
{
    const xcb_window_t target = x().create_window("Save Me", 300, 200, 120, 90);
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

// Without a window manager a click on our own icon opens its small menu: Restore
// brings the dialog back, Close ends the program.
class ZandrelWithoutWm : public ZandrelTest {};

TEST_P(ZandrelWithoutWm, OurOwnIconsMenuRestoresAndCloses)
{
    x().create_window("Menu Target", 300, 200, 120, 90);
    for (const char* item : {"Restore", "Close"}) {
        x().pointer_to(600, 20);
        Process& zandrel = start_zandrel({"Menu Target"});
        ASSERT_TRUE(eventually([&] { return attached_to("Menu Target"); })) << log();
        const xcb_window_t dialog = x().zandrel_dialog();
        ASSERT_TRUE(eventually([&] { return !x().seen(dialog).viewable; }));
        // The icon is 64 x 64 at the bottom-left; the menu opens above it, two
        // items of 20 pixels.
        x().pointer_to(40, 480 - 8 - 32);
        x().xdotool({"click", "1"});
        const int item_y = 480 - 8 - 64 - 44 + 2 + (item[0] == 'R' ? 10 : 30);
        std::string menu;
        ASSERT_TRUE(eventually([&] {
            menu = x().tool({"xdotool", "search", "--onlyvisible", "--name", "^Zandrel menu$"});
            return !menu.empty();
        })) << item;
        x().pointer_to(40, item_y);
        x().xdotool({"click", "1"});
        if (item[0] == 'R') {
            EXPECT_TRUE(eventually([&] { return x().seen(dialog).viewable; })) << log();
            zandrel.signal(SIGTERM);
            EXPECT_EQ(zandrel.wait_exit(), 0);
        } else {
            EXPECT_EQ(zandrel.wait_exit(), 0) << log();
        }
    }
}

// SIGTERM (or SIGINT, SIGHUP) runs the close handling without asking: a hidden
// target is shown again, a moved one goes back, and zandrel exits 0.
TEST_P(ZandrelTest, TerminatedItPutsTheTargetBackAndExitsZero)
{
    for (const char* mode : {"/QUORRIN /ONTOP", "/ONTOP"}) {
        const std::string title = std::string("Term ") + (mode[1] == 'Q' ? "Hide" : "Move");
        const xcb_window_t target = x().create_window(title, 300, 200, 120, 90);
        const Rect start = x().seen(target).outer;
        x().pointer_to(600, 20);
        Process& zandrel = start_zandrel({title + " " + mode});
        ASSERT_TRUE(eventually([&] { return attached_to(title); })) << log();
        pointer_to(center(start));
        if (mode[1] == 'Q') {
            ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; })) << mode;
        } else {
            ASSERT_TRUE(eventually([&] { return x().seen(target).outer.left == 0; })) << mode;
        }
        x().pointer_to(600, 20);
        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0) << mode << log();
        EXPECT_TRUE(eventually([&] {
            const xt::Seen s = x().seen(target);
            return s.viewable && s.outer == start;
        })) << mode;
    }
}

// After a command-line attach the tool folds into its icon; restoring the icon
// (activating it under a window manager, a double click on our own icon
// without one) brings the dialog back.
TEST_P(ZandrelTest, RestoringTheIconShowsTheDialog)
{
    x().create_window("Iconic Target", 300, 200, 120, 90);
    x().pointer_to(600, 20);
    start_zandrel({"Iconic Target"});
    ASSERT_TRUE(eventually([&] { return attached_to("Iconic Target"); })) << log();
    const xcb_window_t dialog = x().zandrel_dialog();
    ASSERT_TRUE(eventually([&] { return !x().seen(dialog).viewable; }));

    if (x().has_wm()) {
        // The icon is the other zandrel window: WM_STATE Iconic.
        xcb_window_t icon = 0;
        ASSERT_TRUE(eventually([&] {
            const std::string ids = x().tool({"xdotool", "search", "--classname", "zandrel"});
            std::istringstream in(ids);
            for (unsigned long id; in >> id;) {
                const std::string state =
                    x().tool({"xprop", "-id", std::to_string(id), "WM_STATE"});
                if (state.find("Iconic") != std::string::npos) icon = static_cast<xcb_window_t>(id);
            }
            return icon != 0;
        }));
        x().xdotool({"windowactivate", std::to_string(icon)});
    } else {
        // Our own icon: 64 x 64 at the bottom-left.
        x().pointer_to(40, 480 - 8 - 32);
        x().xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    }
    EXPECT_TRUE(eventually([&] { return x().seen(dialog).viewable; })) << log();
}

INSTANTIATE_TEST_SUITE_P(X11, ZandrelTest, testing::Values(Wm::none, Wm::openbox), xt::wm_name);
INSTANTIATE_TEST_SUITE_P(X11, ZandrelWithoutWm, testing::Values(Wm::none), xt::wm_name);

TEST(ZandrelX11, ADisplayThatCannotBeOpenedIsAnError)
{
    // A display number that no server holds.
    int n = 900;
    for (struct stat st; n < 999; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) break;
    }
    const std::string log = testing::TempDir() + "zandrel-nodisplay-" + std::to_string(getpid());
    Process zandrel({ZANDREL_PATH}, ":" + std::to_string(n), log);
    const std::optional<int> status = zandrel.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(xt::read_file(log).find("zandrel: cannot open display :" + std::to_string(n)),
              std::string::npos)
        << xt::read_file(log);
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
    EXPECT_NE(xt::read_file(log).find("zandrel: lost the connection to the X server"),
              std::string::npos)
        << xt::read_file(log);
}

// The whole screen with openbox, xclock and zandrel's dialog, for a person to
// look at: written to the build directory.
TEST(ZandrelX11, ScreenshotWithOpenbox)
{
    if (xt::run_tool({"sh", "-c", "command -v import"}, "").empty()) {
        GTEST_SKIP() << "ImageMagick's import is not installed";
    }
    XServer x(Wm::openbox);
    XT_REQUIRE_SERVER(x);
    x.spawn({"xclock", "-geometry", "100x100+400+150"});
    ASSERT_TRUE(eventually([&] { return x.find_client("xclock") != 0; }));
    x.spawn({ZANDREL_PATH});
    xcb_window_t dialog = 0;
    ASSERT_TRUE(
        eventually([&] { return (dialog = x.zandrel_dialog()) && x.seen(dialog).viewable; }));
    // Painted: the dialog shows more than its background grey.
    ASSERT_TRUE(eventually([&] {
        const xt::Seen s = x.seen(dialog);
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(x.c(),
                                xcb_get_image(x.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, dialog, 0, 0,
                                              static_cast<uint16_t>(s.client.width()),
                                              static_cast<uint16_t>(s.client.height()), ~0u),
                                nullptr);
        if (!image) return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        int painted = 0;
        for (int i = 0; i < count; ++i) painted += (pixels[i] & 0xFFFFFF) != 0xC0C0C0;
        std::free(image);
        return painted > 1000;
    }));
    const std::string path = std::string(ZANDREL_BINARY_DIR) + "/x11_openbox.png";
    std::remove(path.c_str());
    x.tool({"import", "-window", "root", path});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 1000);
}

}  // namespace
