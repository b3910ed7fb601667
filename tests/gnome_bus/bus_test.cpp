// Zandrel and its GNOME Shell extension on the session bus, against a real
// Shell: the line that says why the extension does not serve, read from the
// Shell's own state of it; the watch through a screen lock and through a
// user's `gnome-extensions disable` and `enable`; the put-back of a target
// whose zandrel ended while the extension was off; and a stranger that takes
// the extension's name, which zandrel neither believes nor tells anything.
#include <fstream>
#include <regex>

#include "gnome/gnome_fixture.h"

namespace {

using namespace gt;

inline constexpr Point kHome{400, 250};
inline constexpr char kBusName[] = "org.zandrel.Desktop";
// Control centres of the main dialog, in its client pixels.
inline constexpr Point kUnattach{2 * 94 + 39, 2 * 123 + 16};
inline constexpr Point kClose{2 * 8 + 26, 2 * 123 + 17};

// A connection of the session's that is not the Shell's, holding the
// extension's name while it is free.
class Stranger {
public:
    explicit Stranger(const Shell& shell)
    {
        m_bus = ct::connect_session_bus(shell.dir(), nullptr);
        if (!m_bus) return;
        Variant r(g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", kBusName, 4u /* do not queue */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        guint32 result = 0;
        if (r) g_variant_get(r.get(), "(u)", &result);
        m_owns = result == 1;
    }
    ~Stranger() { leave(); }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    bool owns() const { return m_owns; }
    std::string name() const { return m_bus ? g_dbus_connection_get_unique_name(m_bus) : ""; }
    // A signal of the extension's interface, from the stranger to `to`.
    void say(const std::string& to, const char* member, GVariant* body)
    {
        g_dbus_connection_emit_signal(m_bus, to.c_str(), "/org/zandrel/Desktop",
                                      "org.zandrel.Desktop1", member, body, nullptr);
        g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
    }
    void leave()
    {
        if (!m_bus) return;
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
        m_bus = nullptr;
        m_owns = false;
    }

private:
    GDBusConnection* m_bus = nullptr;
    bool m_owns = false;
};

class Bus : public GnomeTest {
protected:
    std::string shell_version()
    {
        Variant r = shell().call("Get", g_variant_new("(ss)", "org.gnome.Shell", "ShellVersion"),
                                 "(v)", nullptr, "org.gnome.Shell", "/org/gnome/Shell",
                                 "org.freedesktop.DBus.Properties");
        if (!r) return "";
        Variant v(g_variant_get_child_value(r.get(), 0));
        Variant s(g_variant_get_variant(v.get()));
        return g_variant_get_string(s.get(), nullptr);
    }
    // The extension this Shell runs: the legacy one before 45.
    const char* uuid() { return std::stoi(shell_version()) >= 45 ? kModuleUuid : kUuid; }
    std::string folder() { return shell().dir() + "/data/gnome-shell/extensions/" + uuid(); }

    std::string owner_of(const char* name)
    {
        Variant r =
            shell().call("GetNameOwner", g_variant_new("(s)", name), "(s)", nullptr,
                         "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus");
        const gchar* owner = "";
        if (r) g_variant_get(r.get(), "(&s)", &owner);
        return owner;
    }
    // Our extension serves: its name is the Shell's connection's.
    bool serving()
    {
        const std::string owner = owner_of(kBusName);
        return !owner.empty() && owner == owner_of("org.gnome.Shell");
    }
    // The pointer off the target, and three ticks for zandrel to see it
    // there: the target stays put meanwhile.
    testing::AssertionResult step_off(const std::string& name)
    {
        const Frame before = shell().frame(name);
        park();
        if (holds_for([&] { return shell().frame(name).rect == before.rect; }, 300))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the target moved";
    }
    // The dialog, shown, placed clear of the targets; its client rectangle.
    std::optional<Rect> shown_dialog()
    {
        if (!eventually([&] { return shell().dialog().has_value(); })) return std::nullopt;
        return shell().place_dialog({kScreenW - 300, kScreenH - 420});
    }
    // F7 on the target's title bar; true once attached.
    bool pick(const std::string& name, const Rect& frame)
    {
        shell().pointer_to({center(frame).x, frame.top + 15});
        shell().key(kF7, true);
        const bool attached = eventually([&] { return attached_to(name); });
        shell().key(kF7, false);
        return attached;
    }
    bool harness_up() { return shell().call("Setup", nullptr, "(ssb)") != nullptr; }

    // A command of the session, such as a user types; true if it succeeded.
    bool run(const std::vector<std::string>& argv)
    {
        Process p = shell().start(argv, shell().dir() + "/command.log");
        const auto code = p.wait_exit(15000);
        return code && *code == 0;
    }
    void reload(const std::string& dir)
    {
        shell().call("Reload", g_variant_new("(ss)", uuid(), dir.c_str()), "()");
    }
    // A copy of the installed extension whose metadata `edit` changes.
    std::string copy_with(const std::string& where, const std::function<void(std::string&)>& edit)
    {
        namespace fs = std::filesystem;
        const std::string dir = shell().dir() + "/" + where + "/" + uuid();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(folder(), dir, fs::copy_options::recursive);
        std::string metadata = read_file(dir + "/metadata.json");
        edit(metadata);
        std::ofstream(dir + "/metadata.json") << metadata;
        return dir;
    }
    bool lock(bool locked)
    {
        Variant r = shell().call("Lock", g_variant_new("(b)", locked), "(b)");
        gboolean ok = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &ok);
        return ok;
    }

    // The ways the extension goes off and comes back.
    enum class Off { lock, user };
    testing::AssertionResult turn(Off how, bool on)
    {
        const bool done = how == Off::lock
                              ? lock(!on)
                              : run({"gnome-extensions", on ? "enable" : "disable", uuid()});
        if (!done) return testing::AssertionFailure() << "could not turn the extension " << on;
        if (!eventually([&] { return serving() == on; }, 10000))
            return testing::AssertionFailure() << "the extension did not turn " << on;
        return testing::AssertionSuccess();
    }
};

// Each way the extension cannot serve, made real in the Shell, and the one
// line that says so when zandrel starts; zandrel then runs on X11.
TEST_F(Bus, TheStartSaysWhyTheExtensionDoesNotServe)
{
    namespace fs = std::filesystem;
    const std::string major = shell_version().substr(0, shell_version().find('.'));
    std::unique_ptr<Stranger> stranger;
    struct Row {
        const char* what;
        std::function<void()> make, undo;
        std::string said;
    };
    const std::string real = folder(), aside = folder() + ".aside";
    const Row rows[] = {
        {"not enabled",
         [&] {
             EXPECT_TRUE(run({"gnome-extensions", "disable", uuid()}));
         },
         [&] {
             EXPECT_TRUE(run({"gnome-extensions", "enable", uuid()}));
         },
         std::string("is not enabled: run `gnome-extensions enable ") + uuid() + "`"},
        {"user extensions off",
         [&] {
             EXPECT_TRUE(
                 run({"gsettings", "set", "org.gnome.shell", "disable-user-extensions", "true"}));
         },
         [&] {
             EXPECT_TRUE(
                 run({"gsettings", "set", "org.gnome.shell", "disable-user-extensions", "false"}));
         },
         "runs no user extensions"},
        {"installed after the login", [&] { reload(""); }, [&] { reload(real); },
         "the Shell has not read it since: log out and in"},
        {"not installed",
         [&] {
             reload("");
             fs::rename(real, aside);
         },
         [&] {
             fs::rename(aside, real);
             reload(real);
         },
         "is not installed"},
        {"out of date",
         [&] {
             reload(copy_with("stale", [](std::string& m) {
                 m = std::regex_replace(m, std::regex(R"("shell-version": \[[^\]]*\])"),
                                        R"("shell-version": ["40", "41"])");
             }));
         },
         [&] { reload(real); },
         "is made for GNOME 40 to 41, this is GNOME " + major + "; Zandrel needs an update"},
        {"an error",
         [&] {
             // A newer copy than the one the Shell imported: it cannot load
             // before the next login.
             reload(copy_with("newer", [](std::string& m) { m.insert(1, "\n  \"version\": 7,"); }));
         },
         [&] { reload(real); }, "failed in the Shell: "},
        {"a stranger holds the name",
         [&] {
             EXPECT_TRUE(run({"gnome-extensions", "disable", uuid()}));
             ASSERT_TRUE(eventually([&] { return !serving(); }));
             stranger = std::make_unique<Stranger>(shell());
             EXPECT_TRUE(stranger->owns());
         },
         [&] {
             stranger.reset();
             EXPECT_TRUE(run({"gnome-extensions", "enable", uuid()}));
         },
         "is held by process"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.make();
        ASSERT_TRUE(eventually([&] { return !serving(); }));
        Process& zandrel = start_zandrel({});
        EXPECT_TRUE(eventually([&] { return log().find('\n') != std::string::npos; })) << log();
        const std::string said = log();
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        EXPECT_NE(said.find("only X11 (XWayland) windows"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(zandrel.running()) << said;
        zandrel.kill_group();
        row.undo();
        ASSERT_TRUE(eventually([&] { return serving() && harness_up(); }, 15000)) << row.what;
    }
}

// Through a screen lock, and through a user's disable and enable, zandrel
// keeps its target: while the extension is off the target is shown, where it
// was, and nothing moves it; once the extension is back the next entry
// dodges or hides, and SIGTERM, Close and Unattach still put it back where it
// was at attach.
TEST_F(Bus, TheWatchGoesOnOnceTheExtensionIsBack)
{
    enum class End { sigterm, close, unattach };
    struct Row {
        Off how;
        bool hide_mode;
        End end;
    };
    const Row rows[] = {{Off::lock, false, End::sigterm},
                        {Off::lock, true, End::close},
                        {Off::user, false, End::unattach},
                        {Off::user, true, End::sigterm}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << (r.how == Off::lock ? "lock" : "disable")
                     << (r.hide_mode ? " in hide mode" : "") << ", ended by " << int(r.end));
        const std::string name = title("Gtk off");
        const Frame start = start_gtk(name, kHome);
        ASSERT_TRUE(start.found);
        // Attached by title, the dialog folds away; picked, it stays where
        // its buttons can be clicked.
        const bool by_title = r.end == End::sigterm;
        std::vector<std::string> args;
        if (by_title) args.push_back(name);
        if (r.hide_mode) args.push_back("/QUORRIN");
        Process& zandrel = start_zandrel(args);
        std::optional<Rect> dialog;
        if (by_title) {
            ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
        } else {
            ASSERT_TRUE(dialog = shown_dialog()) << log();
            ASSERT_TRUE(pick(name, start.rect)) << log();
            ASSERT_TRUE(step_off(name));
        }
        const Rect corner = at({0, 0}, start.rect);
        shell().pointer_to(center(start.rect));
        ASSERT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return r.hide_mode ? f.minimized : f.rect == corner;
        }));
        if (!r.hide_mode) park();

        ASSERT_TRUE(turn(r.how, false));
        const Rect off_at = r.hide_mode ? start.rect : corner;
        EXPECT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return !f.minimized && f.rect == off_at;
        })) << testing::PrintToString(shell().frame(name).rect);
        ASSERT_TRUE(turn(r.how, true));

        // The next entry (the pointer first off the target, as zandrel waits
        // for it to leave in hide mode).
        EXPECT_TRUE(step_off(name));
        shell().pointer_to(center(off_at));
        EXPECT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return r.hide_mode ? f.minimized
                               : f.rect == at({0, kScreenH - start.rect.height()}, start.rect);
        })) << testing::PrintToString(shell().frame(name).rect);
        park();
        if (r.end == End::sigterm) {
            zandrel.signal(SIGTERM);
        } else {
            const Point control = r.end == End::close ? kClose : kUnattach;
            EXPECT_TRUE(shell().click_at({dialog->left + control.x, dialog->top + control.y}));
        }
        EXPECT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return !f.minimized && f.rect == start.rect;
        })) << testing::PrintToString(shell().frame(name).rect);
        if (r.end == End::unattach) zandrel.signal(SIGTERM);
        const auto code = zandrel.wait_exit();
        EXPECT_TRUE(code && *code == 0) << log();
        EXPECT_NE(log().find("stopped answering"), std::string::npos) << log();
        EXPECT_EQ(log().find("runtime error"), std::string::npos) << log();
    }
}

// A zandrel that ends while the extension is off cannot put its target back:
// the extension does, when it is enabled again.
TEST_F(Bus, ATargetLeftWhileTheExtensionWasOffGoesBackAtTheNextEnable)
{
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string name = title("Gtk left");
        const Frame start = start_gtk(name, kHome);
        ASSERT_TRUE(start.found);
        Process& zandrel = start_zandrel({name});
        ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
        shell().pointer_to(center(start.rect));
        ASSERT_TRUE(eventually([&] { return shell().frame(name).rect == at({0, 0}, start.rect); }));
        park();
        ASSERT_TRUE(turn(Off::lock, false));
        zandrel.signal(sig);
        ASSERT_TRUE(zandrel.wait_exit());
        EXPECT_EQ(shell().frame(name).rect, at({0, 0}, start.rect));
        ASSERT_TRUE(turn(Off::lock, true));
        EXPECT_TRUE(eventually([&] {
            const Frame f = shell().frame(name);
            return !f.minimized && f.rect == start.rect;
        })) << testing::PrintToString(shell().frame(name).rect);
    }
}

// While the extension is off, a stranger takes its name and says the pointer
// is in the target: zandrel says once that a stranger holds it, sends it
// nothing and moves nothing. Once the Shell's extension has the name again,
// the watch goes on.
TEST_F(Bus, AStrangerHoldingTheNameGetsNothingAndMovesNothing)
{
    const std::string name = title("Gtk stranger");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    Process& zandrel = start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const std::set<std::string> names = shell().bus_names_of(zandrel.pid());
    ASSERT_FALSE(names.empty());

    ASSERT_TRUE(turn(Off::user, false));
    Stranger stranger(shell());
    ASSERT_TRUE(stranger.owns());
    EXPECT_TRUE(eventually([&] { return log().find("is held by process") != std::string::npos; }))
        << log();
    const Point in = center(start.rect);
    for (const std::string& to : names) {
        stranger.say(to, "InputChanged", g_variant_new("(iiu)", in.x, in.y, 0u));
    }
    const auto monitor = BusCounter::monitor(shell().bus_address(), {stranger.name()});
    ASSERT_TRUE(monitor->ok());
    shell().pointer_to(in);
    EXPECT_TRUE(holds_for(
        [&] { return monitor->count() == 0 && shell().frame(name).rect == start.rect; }, 500))
        << monitor->count() << " messages to or from the stranger";

    // Enabled while the stranger holds the name, the extension waits for it.
    EXPECT_TRUE(run({"gnome-extensions", "enable", uuid()}));
    stranger.leave();
    ASSERT_TRUE(eventually([&] { return serving(); }));
    EXPECT_TRUE(step_off(name));
    shell().pointer_to(in);
    EXPECT_TRUE(eventually([&] {
        return shell().frame(name).rect == at({0, 0}, start.rect);
    })) << testing::PrintToString(shell().frame(name).rect);
    const std::string said = log();
    size_t lines = 0;
    for (size_t at = said.find("is held by"); at != std::string::npos;
         at = said.find("is held by", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
}

}  // namespace
