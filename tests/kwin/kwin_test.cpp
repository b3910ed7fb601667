// The real zandrel binary on a headless KWin under Wayland, with native
// Wayland targets: attaching by title and by F7, the four corners exact to the
// frame, the folded dialog, hiding as minimising, CTRL to work in the target,
// always on top, the work area, the second output, the target put back by the
// script when the program is killed, F7 given back to the applications, a
// stranger on our bus name refused; and, with the script off, the hint and X11.
#include "kwin/kwin_fixture.h"

namespace {

using namespace kt;


// Control centres of the main dialog, in its client pixels, and its client size.
inline constexpr Point kUnattach{2 * 94 + 39, 2 * 123 + 16};
inline constexpr Point kClose{2 * 8 + 26, 2 * 123 + 17};
inline constexpr int kDialogW = 286, kDialogH = 318;

// Where the targets start: clear of every corner and of the centre, where
// KWin puts a new window and our dialog.
inline constexpr Point kHome{300, 200};

class Kde : public ct::SessionTest<Kwin> {
protected:
    void SetUp() override
    {
        if (!Kwin::installed()) GTEST_SKIP() << "kwin_wayland is not installed";
        ASSERT_TRUE(kwin().ok()) << kwin().failure();
        m_hands = std::make_unique<Hands>(kwin());
        park();
    }
    void TearDown() override
    {
        for (int key : m_held) m_hands->key(key, false);
        m_zandrel.kill_group();
        m_targets.clear();
        // A killed program's shortcuts and homes are the script's to drop:
        // wait until it has, so that the next test starts from nothing.
        eventually([&] { return !name_owned(); });
        m_hands.reset();
    }

    const Kwin& kwin() { return Kwin::get(); }
    // A GTK 3 window as a native Wayland client (or on XWayland), placed at `at`.
    Frame start_gtk(const std::string& title, Point at, bool wayland = true)
    {
        m_targets.push_back(kwin().start(
            {"/usr/bin/python3", ZANDREL_SOURCE_DIR "/tests/gnome/target.py", title, "300", "200",
             keylog(title)},
            keylog(title) + ".log", {wayland ? "GDK_BACKEND=wayland" : "GDK_BACKEND=x11"}));
        if (!eventually([&] { return kwin().frame(title).found; }, 15000)) return Frame{};
        if (!kwin().place(title, at)) return Frame{};
        return kwin().frame(title);
    }

    bool name_owned()
    {
        auto r = kwin().call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", g_variant_new("(s)", "org.zandrel.KWin"), "(b)");
        gboolean has = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &has);
        return has;
    }

    // The pointer at `p`, once KWin has it there. A new device's first
    // motion may be lost: it is sent again until it is seen.
    void pointer_to(Point p)
    {
        eventually([&] {
            m_hands->move(p);
            return kwin().ask("return [workspace.cursorPos.x, workspace.cursorPos.y];") ==
                   "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
        });
    }
    // The pointer where no window is: the second output's bottom right.
    void park() { pointer_to({2 * kScreenW - 20, kScreenH - 20}); }
    void hold(int key)
    {
        m_hands->key(key, true);
        m_held.push_back(key);
    }
    void release(int key)
    {
        m_hands->key(key, false);
        std::erase(m_held, key);
    }
    // F7 typed into the focused window, until the target's log shows it.
    bool f7_reaches(const std::string& name)
    {
        return eventually([&] {
            m_hands->key(kKeyF7, true);
            m_hands->key(kKeyF7, false);
            return read_file(keylog(name)).find("F7") != std::string::npos;
        });
    }

    testing::AssertionResult dodges_through(const std::string& name, Rect from,
                                            const std::vector<Rect>& corners)
    {
        for (const Rect& corner : corners) {
            pointer_to(center(from));
            if (!eventually([&] { return kwin().frame(name).rect == corner; })) {
                return testing::AssertionFailure()
                       << testing::PrintToString(kwin().frame(name).rect) << " instead of "
                       << testing::PrintToString(corner);
            }
            from = corner;
        }
        return testing::AssertionSuccess();
    }

    // F7 with the pointer on the target's title bar; true once attached.
    bool pick(const std::string& name, const Rect& frame)
    {
        pointer_to({center(frame).x, frame.top + 15});
        hold(kKeyF7);
        const bool attached = eventually([&] { return attached_to(name); });
        release(kKeyF7);
        return attached;
    }

    // Moves the pointer off the target and gives three ticks the time to see
    // it there: the target stays put meanwhile.
    testing::AssertionResult step_off(const std::string& name)
    {
        const Rect before = kwin().frame(name).rect;
        park();
        if (holds_for([&] { return kwin().frame(name).rect == before; }, 300))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the target moved off " << testing::PrintToString(before);
    }

    // The dialog, once it shows, moved off the targets.
    std::optional<Rect> shown_dialog()
    {
        Frame f;
        if (!eventually([&] { return (f = kwin().frame("Zandrel")).found && !f.minimized; }))
            return std::nullopt;
        if (!kwin().place("Zandrel", {kScreenW - 320, kScreenH - 400})) return std::nullopt;
        return kwin().frame("Zandrel").rect;
    }

    // A click on a control of our dialog, through the fake pointer: the
    // decoration's borders are as wide at the bottom as at the sides.
    void click_in_dialog(const Rect& frame, Point control)
    {
        const int border = (frame.width() - kDialogW) / 2;
        pointer_to({frame.left + border + control.x, frame.bottom - border - kDialogH + control.y});
        m_hands->button(kButtonLeft, true);
        m_hands->button(kButtonLeft, false);
    }

    std::unique_ptr<Hands> m_hands;

private:
    std::vector<Process> m_targets;
    std::vector<int> m_held;
};

// Attached by title at start; each time the pointer enters the target, its
// frame jumps exactly to the next corner of the primary output.
TEST_F(Kde, CommandLineAttachAndTheFourCornersExactToTheFrame)
{
    const std::string name = title("Gtk corners");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const int w = start.rect.width(), h = start.rect.height();
    EXPECT_TRUE(dodges_through(name, start.rect,
                               {at({0, 0}, start.rect), at({0, kScreenH - h}, start.rect),
                                at({kScreenW - w, kScreenH - h}, start.rect),
                                at({kScreenW - w, 0}, start.rect), at({0, 0}, start.rect)}));
    EXPECT_EQ(log(), "");
}

// After a command-line attach the dialog folds into a minimised window of
// ours, which the task manager shows; activating it, as a click there does,
// brings the dialog back, attached.
TEST_F(Kde, TheFoldedDialogComesBackFromTheTaskManager)
{
    const std::string name = title("Gtk fold");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const std::string caption = "Zandrel -> " + name;
    EXPECT_TRUE(eventually([&] { return kwin().frame(caption).minimized; }));
    pointer_to(center(start.rect));
    EXPECT_TRUE(eventually([&] { return kwin().frame(name).rect == at({0, 0}, start.rect); }));
    park();
    kwin().activate(caption);
    EXPECT_TRUE(eventually([&] {
        const Frame f = kwin().frame(caption);
        return f.found && !f.minimized && f.rect.height() > 300;
    }));
}

// In hide mode the target is minimised while the pointer is over where it
// was and comes back, unmoved, once the pointer has left; twice. SIGTERM
// while it is hidden shows it again.
TEST_F(Kde, HideModeMinimisesTheTargetAndSigtermShowsItAgain)
{
    const std::string name = title("Gtk hide");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process& zandrel = start_zandrel({name, "/QUORRIN"});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    for (int round = 0; round < 2; ++round) {
        pointer_to(center(start.rect));
        EXPECT_TRUE(eventually([&] { return kwin().frame(name).minimized; })) << round;
        park();
        EXPECT_TRUE(eventually([&] {
            const Frame f = kwin().frame(name);
            return !f.minimized && f.rect == start.rect;
        })) << round;
    }
    pointer_to(center(start.rect));
    ASSERT_TRUE(eventually([&] { return kwin().frame(name).minimized; }));
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0);
    const Frame f = kwin().frame(name);
    EXPECT_FALSE(f.minimized);
    EXPECT_EQ(f.rect, start.rect);
    EXPECT_EQ(log().find("zandrel:"), std::string::npos) << log();
    EXPECT_EQ(log().find("ERROR"), std::string::npos) << log();
}

// With either CTRL key held on entry the target stays put while the pointer
// is in it; entered again without CTRL, it dodges.
TEST_F(Kde, CtrlHeldOnEntryLetsTheUserWorkInTheTarget)
{
    for (const int ctrl : {kKeyLeftCtrl, kKeyRightCtrl}) {
        SCOPED_TRACE(ctrl == kKeyLeftCtrl ? "Control_L" : "Control_R");
        const std::string name = title("Gtk ctrl");
        const Frame start = start_gtk(name, kHome);
        ASSERT_TRUE(start.found);
        Process& zandrel = start_zandrel({name});
        ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
        hold(ctrl);
        pointer_to(center(start.rect));
        EXPECT_TRUE(holds_for([&] { return kwin().frame(name).rect == start.rect; }, 500));
        release(ctrl);
        EXPECT_TRUE(step_off(name));
        pointer_to(center(start.rect));
        EXPECT_TRUE(eventually([&] { return kwin().frame(name).rect == at({0, 0}, start.rect); }));
        park();
        zandrel.signal(SIGTERM);
        EXPECT_EQ(zandrel.wait_exit(), 0);
    }
}

// F7 held over our own dialog attaches nothing; over the target's title bar
// it attaches. Once attached, F7 typed into the target reaches it, and again
// after zandrel has ended on SIGTERM.
TEST_F(Kde, F7PicksTheTargetAndThenReachesIt)
{
    Process& zandrel = start_zandrel({});
    const auto dialog = shown_dialog();
    ASSERT_TRUE(dialog) << log();
    const std::string name = title("Gtk pick");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    pointer_to({dialog->left + 40, dialog->top + 15});
    hold(kKeyF7);
    EXPECT_TRUE(holds_for([&] { return !attached_to(name); }, 400));
    release(kKeyF7);
    EXPECT_TRUE(pick(name, start.rect)) << log();
    EXPECT_EQ(read_file(keylog(name)), "") << "F7 reached the target during the pick";
    kwin().activate(name);
    EXPECT_TRUE(f7_reaches(name));
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0);
    std::filesystem::remove(keylog(name));
    EXPECT_TRUE(f7_reaches(name));
}

// Unattach and Close put a dodged target back where it was at attach; after
// Unattach it is no longer the script's to put back: moved by the user and
// zandrel then killed, it stays.
TEST_F(Kde, UnattachAndCloseMoveTheTargetBack)
{
    for (const bool unattach : {true, false}) {
        SCOPED_TRACE(unattach ? "Unattach" : "Close");
        Process& zandrel = start_zandrel({});
        const auto dialog = shown_dialog();
        ASSERT_TRUE(dialog) << log();
        const std::string name = title("Gtk let go");
        const Frame start = start_gtk(name, kHome);
        ASSERT_TRUE(start.found);
        ASSERT_TRUE(pick(name, start.rect)) << log();
        ASSERT_TRUE(step_off(name));
        pointer_to(center(start.rect));
        ASSERT_TRUE(eventually([&] { return kwin().frame(name).rect == at({0, 0}, start.rect); }));
        park();
        click_in_dialog(kwin().frame("Zandrel -> " + name).rect, unattach ? kUnattach : kClose);
        EXPECT_TRUE(eventually([&] { return kwin().frame(name).rect == start.rect; }))
            << testing::PrintToString(kwin().frame(name).rect);
        if (unattach) {
            ASSERT_TRUE(kwin().place(name, {500, 300}));
            zandrel.signal(SIGKILL);
            ASSERT_TRUE(zandrel.wait_exit());
            EXPECT_TRUE(holds_for(
                [&] { return kwin().frame(name).rect == at({500, 300}, start.rect); }, 2000));
        } else {
            EXPECT_EQ(zandrel.wait_exit(), 0) << log();
            EXPECT_EQ(log().find("zandrel:"), std::string::npos) << log();
        }
    }
}

// A zandrel killed while it waits for a pick holds F7 no longer: the script
// gives it back, and F7 reaches the focused application again.
TEST_F(Kde, F7GoesBackWhenAPickingZandrelIsKilled)
{
    const std::string name = title("Gtk f7 back");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process& zandrel = start_zandrel({});
    ASSERT_TRUE(shown_dialog()) << log();
    // Picking: F7 is zandrel's now, and held over no window it attaches nothing.
    park();
    ASSERT_TRUE(eventually([&] {
        auto r = kwin().call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                             "isGlobalShortcutAvailable",
                             g_variant_new("(is)", 0x01000036, "other"), "(b)");
        gboolean available = TRUE;
        if (r) g_variant_get(r.get(), "(b)", &available);
        return !available;
    }));
    zandrel.signal(SIGKILL);
    ASSERT_TRUE(zandrel.wait_exit());
    kwin().activate(name);
    EXPECT_TRUE(f7_reaches(name));
}

// Killed with SIGKILL after a dodge, or while the target is hidden, zandrel
// cannot put it back; the script does, within 2 s, with no second start.
TEST_F(Kde, TheScriptPutsTheTargetBackWhenZandrelIsKilled)
{
    for (const bool hide_mode : {false, true}) {
        SCOPED_TRACE(hide_mode ? "hidden" : "dodged");
        const std::string name = title("Gtk kill");
        const Frame start = start_gtk(name, kHome);
        ASSERT_TRUE(start.found);
        std::vector<std::string> args{name};
        if (hide_mode) args.push_back("/QUORRIN");
        Process& zandrel = start_zandrel(args);
        ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
        pointer_to(center(start.rect));
        ASSERT_TRUE(eventually([&] {
            const Frame f = kwin().frame(name);
            return hide_mode ? f.minimized : f.rect == at({0, 0}, start.rect);
        }));
        park();
        if (hide_mode) pointer_to(center(start.rect));
        zandrel.signal(SIGKILL);
        ASSERT_TRUE(zandrel.wait_exit());
        EXPECT_TRUE(eventually(
            [&] {
                const Frame f = kwin().frame(name);
                return !f.minimized && f.rect == start.rect;
            },
            2000))
            << testing::PrintToString(kwin().frame(name).rect);
        park();
    }
}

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

// With the script installed but not enabled, zandrel says in one line how to
// enable it and goes on with X11, where it dodges an XWayland window.
TEST_F(Kde, WithoutTheScriptItSaysHowAndRunsOnX11)
{
    const std::string kwinrc = kwin().dir() + "/config/kwinrc";
    std::ofstream(kwinrc) << "[Plugins]\nzandrelEnabled=false\n";
    kwin().call("org.kde.KWin", "/KWin", "org.kde.KWin", "reconfigure", nullptr, nullptr);
    ASSERT_TRUE(eventually([&] { return !kwin().script_loaded(); }));
    const std::string name = title("Gtk x11");
    const Frame start = start_gtk(name, kHome, false);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    EXPECT_TRUE(eventually([&] { return attached_to(name); })) << log();
    EXPECT_TRUE(eventually([&] { return !log().empty(); }));
    const std::string message = log();
    EXPECT_NE(message.find("zandrelEnabled=true"), std::string::npos) << message;
    EXPECT_NE(message.find("KWin Scripts"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // XWayland learns where the pointer is only over its own windows.
    pointer_to(center(start.rect));
    EXPECT_TRUE(eventually([&] { return kwin().frame(name).rect.left != start.rect.left; }))
        << testing::PrintToString(kwin().frame(name).rect);
    m_zandrel.kill_group();
    std::ofstream(kwinrc) << "[Plugins]\nzandrelEnabled=true\n";
    kwin().call("org.kde.KWin", "/KWin", "org.kde.KWin", "reconfigure", nullptr, nullptr);
    EXPECT_TRUE(eventually([&] { return kwin().script_loaded(); }));
}

}  // namespace
