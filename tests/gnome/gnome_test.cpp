// The real zandrel binary on a headless GNOME Shell under Wayland, with
// native Wayland targets: attaching by title and by F7, the four corners
// exact to the frame, hiding as minimising, CTRL to work in the target,
// always on top, the target put back by the program and, when the program is
// killed, by the extension; and, with the extension off, the hint and X11.
#include "gnome/gnome_fixture.h"

namespace {

using namespace gt;

// Control centres of the main dialog, in its client pixels (dialog units are
// two pixels).
inline constexpr Point kUnattach{2 * 94 + 39, 2 * 123 + 16};
inline constexpr Point kClose{2 * 8 + 26, 2 * 123 + 17};

// Where the targets start: clear of every corner, of the top bar and of the
// place where mutter puts a new window.
inline constexpr Point kHome{400, 250};

class Gnome : public GnomeTest {
protected:
    // The pointer into the target's frame and away again, so that a dodge
    // that follows is the next one.
    void enter(const Rect& r) { shell().pointer_to(center(r)); }

    // The dialog, once shown, placed at the bottom right, clear of the targets.
    std::optional<Rect> shown_dialog()
    {
        if (!eventually([&] { return shell().dialog().has_value(); })) return std::nullopt;
        return shell().place_dialog({kScreenW - 300, kScreenH - 420});
    }
    // Moves the pointer off the target and gives three ticks the time to see
    // it there: the target stays put meanwhile.
    testing::AssertionResult step_off(const std::string& name)
    {
        const Rect before = shell().frame(name).rect;
        park();
        if (holds_for([&] { return shell().frame(name).rect == before; }, 300))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the target moved off " << testing::PrintToString(before);
    }

    // F7 with the pointer on the target's title bar; true once attached.
    bool pick(const std::string& name, const Rect& frame)
    {
        shell().pointer_to({center(frame).x, frame.top + 15});
        hold(kF7);
        const bool attached = eventually([&] { return attached_to(name); });
        release(kF7);
        return attached;
    }
    void click_in_dialog(Point control)
    {
        const auto d = shell().dialog();
        ASSERT_TRUE(d);
        ASSERT_TRUE(shell().click_at({d->second.left + control.x, d->second.top + control.y}));
    }
};

// Both forms of the extension are installed and enabled, as a package and a
// user who enabled both leave them: GNOME 43 runs the legacy one and holds the
// ES module out of date, without an error, GNOME 45 and later the other way
// round, so the two never meet on the bus.
TEST_F(Gnome, TheShellRunsTheExtensionMadeForItAndLeavesTheOther)
{
    constexpr int kEnabled = 1, kOutOfDate = 4;
    const char* running = shell().running_uuid();
    EXPECT_TRUE(eventually([&] { return shell().extension_state(running) == kEnabled; }))
        << running << ": " << shell().extension_state(running);
    EXPECT_EQ(shell().extension_state(shell().other_uuid()), kOutOfDate);
    EXPECT_TRUE(shell().extension_on_bus());
}

// Attached by title at start; each time the pointer enters the target, its
// frame jumps exactly to the next corner of the screen: top left, bottom left,
// bottom right, top right, and round again.
TEST_F(Gnome, CommandLineAttachAndTheFourCornersExactToTheFrame)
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
// ours, which the dash and the window switcher show, and stays folded through
// the dodges; activating that window, as a click on it there does, brings the
// dialog back, attached.
TEST_F(Gnome, TheFoldedDialogComesBackFromTheShell)
{
    const std::string name = title("Gtk fold");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const std::string caption = "Zandrel -> " + name;
    auto folded = [&] { return !shell().dialog() && shell().minimized(caption); };
    EXPECT_TRUE(eventually(folded));
    EXPECT_TRUE(holds_for(folded, 300));
    enter(start.rect);
    EXPECT_TRUE(eventually([&] { return shell().frame(name).rect == at({0, 0}, start.rect); }));
    park();
    EXPECT_TRUE(holds_for(folded, 300));
    shell().restore(caption);
    EXPECT_TRUE(eventually([&] {
        const auto d = shell().dialog();
        return d && d->first == caption;
    }));
    EXPECT_EQ(log(), "");
}

// In hide mode the target is minimised while the pointer is over where it
// was, and comes back, unmoved, once the pointer has left.
TEST_F(Gnome, HideModeMinimisesTheTargetUntilThePointerLeaves)
{
    const std::string name = title("foot hide");
    const Frame start = start_foot(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name, "/QUORRIN"});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    for (int round = 0; round < 2; ++round) {
        enter(start.rect);
        EXPECT_TRUE(eventually([&] { return shell().frame(name).minimized; })) << round;
        park();
        EXPECT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return !f.minimized && f.rect == start.rect;
        })) << round;
    }
}

// With CTRL held on entry the target stays put while the pointer is in it;
// entered again without CTRL, it dodges.
TEST_F(Gnome, CtrlHeldOnEntryLetsTheUserWorkInTheTarget)
{
    const std::string name = title("Gtk ctrl");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    hold(kControlL);
    enter(start.rect);
    EXPECT_TRUE(holds_for([&] { return shell().frame(name).rect == start.rect; }, 500));
    release(kControlL);
    EXPECT_TRUE(step_off(name));
    enter(start.rect);
    EXPECT_TRUE(eventually([&] { return shell().frame(name).rect == at({0, 0}, start.rect); }));
}

// F7 over the target's title bar attaches to it; once attached, zandrel gives
// the key back, and F7 typed into the target reaches it.
TEST_F(Gnome, F7PicksTheTargetAndThenReachesIt)
{
    start_zandrel({});
    ASSERT_TRUE(shown_dialog()) << log();
    const std::string name = title("Gtk pick");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    ASSERT_TRUE(eventually([&] { return shell().frame(name).focused; }));
    EXPECT_TRUE(shell().grabbed());
    EXPECT_TRUE(pick(name, start.rect)) << log();
    EXPECT_EQ(read_file(keylog(name)), "") << "the grab let F7 through during the pick";
    EXPECT_TRUE(eventually([&] { return !shell().grabbed(); }));
    // The grab goes within two ticks of the pick; a key typed in between may
    // still be caught, so F7 is typed until the target has it.
    EXPECT_TRUE(eventually([&] {
        tap(kF7);
        return read_file(keylog(name)).find("F7") != std::string::npos;
    }));
    EXPECT_EQ(shell().frame(name).rect, start.rect);
}

// The Shell turns extensions off while the screen is locked. Once the
// extension is back, zandrel asks it for F7 again and a pick works.
TEST_F(Gnome, APickWorksAgainOnceTheExtensionIsBack)
{
    start_zandrel({});
    ASSERT_TRUE(shown_dialog()) << log();
    ASSERT_TRUE(eventually([&] { return shell().grabbed(); }));
    ASSERT_TRUE(shell().set_extension(false));
    EXPECT_TRUE(eventually([&] { return log().find("stopped answering") != std::string::npos; }));
    ASSERT_TRUE(shell().set_extension(true));
    const std::string name = title("Gtk back");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    EXPECT_TRUE(pick(name, start.rect)) << log();
}

// /ONTOP makes the target always on top at attach.
TEST_F(Gnome, OnTopMakesTheTargetAlwaysOnTop)
{
    const std::string name = title("Gtk ontop");
    ASSERT_TRUE(start_gtk(name, kHome).found);
    ASSERT_FALSE(shell().frame(name).above);
    start_zandrel({name, "/ONTOP"});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    EXPECT_TRUE(eventually([&] { return shell().frame(name).above; }));
}

// However zandrel lets go of a dodged target, the target ends where it was at
// attach, shown: the program puts it back on Unattach, Close and SIGTERM; when
// the program is killed, the extension does.
struct Release {
    const char* how;
    bool hide_mode;
};
const Release kReleases[] = {
    {"Unattach", false}, {"Close", false},   {"SIGTERM", false},
    {"SIGTERM", true},   {"SIGKILL", false}, {"SIGKILL", true},
};

TEST_F(Gnome, TheTargetGoesBackHoweverZandrelLetsGo)
{
    int row = 0;
    for (const Release& r : kReleases) {
        SCOPED_TRACE(testing::Message() << r.how << (r.hide_mode ? " in hide mode" : ""));
        const std::string name = title("Gtk release " + std::to_string(++row));
        const Frame start = start_gtk(name, kHome);
        ASSERT_TRUE(start.found);
        const std::string how = r.how;
        const bool by_signal = how == "SIGTERM" || how == "SIGKILL";
        // Attached by title, the dialog folds away; picked, it stays where
        // its buttons can be clicked.
        std::vector<std::string> args;
        if (by_signal) args.push_back(name);
        if (r.hide_mode) args.push_back("/QUORRIN");
        Process& zandrel = start_zandrel(args);
        if (by_signal) {
            ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
        } else {
            ASSERT_TRUE(shown_dialog()) << log();
            ASSERT_TRUE(pick(name, start.rect)) << log();
            ASSERT_TRUE(step_off(name));
        }
        enter(start.rect);
        ASSERT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return r.hide_mode ? f.minimized : f.rect == at({0, 0}, start.rect);
        }));
        park();
        if (by_signal) {
            zandrel.signal(how == "SIGTERM" ? SIGTERM : SIGKILL);
        } else {
            click_in_dialog(how == "Unattach" ? kUnattach : kClose);
        }
        EXPECT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return !f.minimized && f.rect == start.rect;
        })) << testing::PrintToString(shell().frame(name).rect);
        if (how == "Unattach") {
            // Put back, the target is no longer the extension's to restore:
            // moved by the user and zandrel then killed, it stays.
            ASSERT_TRUE(shell().place(name, {500, 300}));
            zandrel.signal(SIGKILL);
            ASSERT_TRUE(zandrel.wait_exit());
            EXPECT_TRUE(holds_for(
                [&] {
                    return shell().frame(name).rect == at({500, 300}, start.rect);
                },
                300));
        }
        EXPECT_TRUE(zandrel.wait_exit()) << log();
        // Ended by itself, it reports no error: neither its own nor a sanitizer's.
        if (how == "Close" || how == "SIGTERM") {
            EXPECT_EQ(log().find("zandrel:"), std::string::npos) << log();
            EXPECT_EQ(log().find("ERROR"), std::string::npos) << log();
            EXPECT_EQ(log().find("runtime error"), std::string::npos) << log();
        }
    }
}

// Watching a window while nothing moves puts nothing on the bus: the
// extension sends the pointer and the window only when they change. The
// pointer moved afterwards reaches zandrel, so the count sees its messages.
TEST_F(Gnome, AnIdleWatchSendsNothingOnTheBus)
{
    const std::string name = title("Gtk idle");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process& zandrel = start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const std::string caption = "Zandrel -> " + name;
    ASSERT_TRUE(eventually([&] { return !shell().dialog() && shell().minimized(caption); }));
    const std::set<std::string> names = shell().bus_names_of(zandrel.pid());
    ASSERT_EQ(names.size(), 1u);
    const auto monitor = BusCounter::monitor(shell().bus_address(), names);
    ASSERT_TRUE(monitor->ok());
    EXPECT_TRUE(holds_for([&] { return monitor->count() == 0; }, 1000))
        << monitor->count() << " messages in 10 ticks";
    shell().pointer_to({kScreenW / 2 + 20, 10});
    EXPECT_TRUE(eventually([&] { return monitor->count() > 0; }));
    EXPECT_EQ(shell().frame(name).rect, start.rect);
}

// What the extension sends goes to zandrel's bus name alone: another program
// of the session that asks the bus for every signal of the interface gets
// none of those zandrel gets, and asking the extension for them is refused.
TEST_F(Gnome, TheExtensionSendsToZandrelAlone)
{
    const auto stranger = BusCounter::listener(shell().bus_address(), "org.zandrel.Desktop1");
    ASSERT_TRUE(stranger->ok());
    auto refused = [&](const char* method, GVariant* params) {
        GError* error = nullptr;
        const bool answered = shell().call(method, params, "(b)", &error, "org.zandrel.Desktop",
                                           "/org/zandrel/Desktop", "org.zandrel.Desktop1") != nullptr;
        gchar* remote = error ? g_dbus_error_get_remote_error(error) : nullptr;
        const bool denied = remote && std::string(remote) == "org.zandrel.Desktop1.Error.Denied";
        g_free(remote);
        if (error) g_error_free(error);
        return !answered && denied;
    };
    EXPECT_TRUE(refused("WatchInput", g_variant_new("(b)", TRUE)));
    EXPECT_TRUE(refused("Watch", g_variant_new("(tb)", guint64{1}, TRUE)));

    const std::string name = title("Gtk alone");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process& zandrel = start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const auto monitor = BusCounter::monitor(shell().bus_address(),
                                             shell().bus_names_of(zandrel.pid()));
    ASSERT_TRUE(monitor->ok());
    enter(start.rect);
    EXPECT_TRUE(eventually([&] { return shell().frame(name).rect == at({0, 0}, start.rect); }));
    park();
    EXPECT_GT(monitor->count(), 0);
    EXPECT_TRUE(holds_for([&] { return stranger->count() == 0; }, 300)) << stranger->count();
}

// Only the zandrel program may use the extension: another process of the
// session is refused.
TEST_F(Gnome, TheExtensionRefusesAnyOtherProcess)
{
    GError* error = nullptr;
    Variant r = shell().call("Input", nullptr, "(iiu)", &error, "org.zandrel.Desktop",
                             "/org/zandrel/Desktop", "org.zandrel.Desktop1");
    ASSERT_FALSE(r);
    ASSERT_TRUE(error);
    gchar* remote = g_dbus_error_get_remote_error(error);
    EXPECT_STREQ(remote, "org.zandrel.Desktop1.Error.Denied");
    g_free(remote);
    g_error_free(error);
}

// With the extension off, zandrel says in one line how to enable the one for
// the running Shell, and goes on with X11, where it attaches to an XWayland
// window and dodges with it.
TEST_F(Gnome, WithoutTheExtensionItSaysHowAndRunsOnX11)
{
    ASSERT_TRUE(shell().set_extension(false));
    const std::string name = title("xterm x11");
    const Frame start = start_xterm(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    EXPECT_TRUE(eventually([&] { return attached_to(name); })) << log();
    EXPECT_TRUE(eventually([&] { return !log().empty(); }));
    const std::string message = log();
    // It names the extension of the running Shell's version only.
    EXPECT_NE(message.find("gnome-extensions enable " + std::string(shell().running_uuid()) + "`"),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find(shell().other_uuid()), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // XWayland learns where the pointer is only over its own windows.
    enter(start.rect);
    // It dodges to the top-left corner as far as mutter lets an X11 window go:
    // below the top bar, and with the frame's invisible resize border (which
    // X11 counts as the frame) left of the screen's edge.
    const int bar = shell().panel().bottom;
    EXPECT_TRUE(eventually([&] {
        const Rect now = shell().frame(name).rect;
        return now.top == bar && now.left < start.rect.left && now.left <= 10 &&
               now.width() == start.rect.width();
    })) << testing::PrintToString(shell().frame(name).rect);
    m_zandrel.kill_group();
    EXPECT_TRUE(shell().set_extension(true));
}

}  // namespace
