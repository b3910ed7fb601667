// A headless GNOME Shell for the tests, one per test binary: private system and
// session buses, runtime folder, HOME and settings; our extension and the
// harness's own extension installed and enabled before it starts; XWayland for
// the zandrel binary's windows; native Wayland targets (a GTK 3 window, foot);
// and the harness extension as the hands (virtual pointer and keyboard) and the
// eyes (frames read straight from mutter) of the tests.
#pragma once

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "compositor/session.h"

namespace gt {

using xt::eventually;
using xt::holds_for;
using xt::Point;
using xt::Process;
using xt::read_file;
using xt::Rect;

// The shell's monitors, left to right: one unless a test binary asks for more.
#ifndef ZANDREL_GNOME_MONITORS
#define ZANDREL_GNOME_MONITORS \
    {                          \
        "1280x720"             \
    }
#endif
inline const std::vector<std::string> kMonitors = ZANDREL_GNOME_MONITORS;
inline constexpr int kScreenW = 1280, kScreenH = 720;  // the first monitor
inline constexpr char kUuid[] = "zandrel@zandrel.org";  // the legacy extension GNOME 43 runs
inline constexpr char kModuleUuid[] = "zandrel-gnome45@zandrel.org";  // GNOME 45 and later
inline constexpr char kTestUuid[] = "zandrel-test@zandrel.org";  // the harness, 43 and 44
inline constexpr char kTestModuleUuid[] = "zandrel-test45@zandrel.org";  // the harness, 45 on

// Keysyms as the virtual keyboard takes them.
inline constexpr uint32_t kF7 = 0xffc4, kControlL = 0xffe3, kControlR = 0xffe4;
inline constexpr unsigned kControlMask = 1u << 2;

inline Point center(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
inline Rect rect_of(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }
// A rectangle of `size`'s size with its top-left corner at `p`.
inline Rect at(Point p, const Rect& size) { return rect_of(p.x, p.y, size.width(), size.height()); }

// What mutter says of a window.
struct Frame {
    bool found = false;
    Rect rect;
    bool minimized = false;
    bool above = false;
    bool focused = false;
};

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Counts messages on a session bus in GDBus's thread, in one of two roles:
// - monitor(names): every message to or from those bus names, as a monitor of
//   the bus sees them (the bus sends it a copy of each);
// - listener(iface): the signals of that interface that reach a plain
//   connection which asks the bus for all of them, as any program may.
class BusCounter {
public:
    static std::unique_ptr<BusCounter> monitor(const std::string& address,
                                               const std::set<std::string>& names)
    {
        auto c = std::unique_ptr<BusCounter>(new BusCounter(address));
        c->m_state->names = names;
        if (!c->m_bus || names.empty()) return c;
        GVariantBuilder rules;
        g_variant_builder_init(&rules, G_VARIANT_TYPE("as"));
        for (const std::string& name : names) {
            g_variant_builder_add(&rules, "s", ("sender='" + name + "'").c_str());
            g_variant_builder_add(&rules, "s", ("destination='" + name + "'").c_str());
        }
        c->m_ok = c->call_bus("org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                              g_variant_new("(asu)", &rules, 0u));
        return c;
    }
    static std::unique_ptr<BusCounter> listener(const std::string& address,
                                                const std::string& iface)
    {
        auto c = std::unique_ptr<BusCounter>(new BusCounter(address));
        c->m_state->iface = iface;
        if (!c->m_bus) return c;
        const std::string rule = "type='signal',interface='" + iface + "'";
        c->m_ok = c->call_bus("org.freedesktop.DBus", "AddMatch",
                              g_variant_new("(s)", rule.c_str()));
        return c;
    }
    ~BusCounter()
    {
        if (!m_bus) return;
        g_dbus_connection_remove_filter(m_bus, m_filter);
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    BusCounter(const BusCounter&) = delete;
    BusCounter& operator=(const BusCounter&) = delete;

    bool ok() const { return m_ok; }
    int count() const { return m_state->count; }

private:
    struct State {
        std::set<std::string> names;  // a monitor's
        std::string iface;            // a listener's
        std::atomic<int> count{0};
    };

    explicit BusCounter(const std::string& address) : m_state(std::make_shared<State>())
    {
        m_bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (m_bus) {
            m_filter = g_dbus_connection_add_filter(m_bus, on_message,
                                                    new std::shared_ptr<State>(m_state), release);
        }
    }
    bool call_bus(const char* iface, const char* method, GVariant* params)
    {
        return Variant(g_dbus_connection_call_sync(m_bus, "org.freedesktop.DBus",
                                                   "/org/freedesktop/DBus", iface, method, params,
                                                   nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                                   nullptr, nullptr)) != nullptr;
    }
    // In GDBus's thread. A monitor's messages are all copies, but for the
    // answer to BecomeMonitor: counted and dropped.
    static GDBusMessage* on_message(GDBusConnection* bus, GDBusMessage* message,
                                    gboolean incoming, gpointer data)
    {
        State& state = **static_cast<std::shared_ptr<State>*>(data);
        const char* to = g_dbus_message_get_destination(message);
        const char* from = g_dbus_message_get_sender(message);
        if (!incoming) return message;
        if (!state.iface.empty()) {
            const char* iface = g_dbus_message_get_interface(message);
            if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL && iface &&
                state.iface == iface)
                ++state.count;
            return message;
        }
        if (to && std::string(to) == g_dbus_connection_get_unique_name(bus)) return message;
        if ((from && state.names.count(from)) || (to && state.names.count(to))) ++state.count;
        g_object_unref(message);
        return nullptr;
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); }

    std::shared_ptr<State> m_state;
    GDBusConnection* m_bus = nullptr;
    guint m_filter = 0;
    bool m_ok = false;
};

class Shell {
public:
    static bool installed() { return std::system("command -v gnome-shell >/dev/null 2>&1") == 0; }

    // The one shell of this test binary, started at the first call.
    static Shell& get()
    {
        static Shell shell;
        return shell;
    }

    bool ok() const { return m_failure.empty(); }
    const std::string& failure() const { return m_failure; }
    const std::string& dir() const { return m_dir; }
    const std::string& display() const { return m_display; }

    // A program in the session: its environment, with DISPLAY on XWayland.
    Process start(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
                  std::vector<std::string> env = {}) const
    {
        env.insert(env.begin(), m_env.begin(), m_env.end());
        return Process(argv, m_display, output, env);
    }

    // --- The harness extension ----------------------------------------------------
    Variant call(const char* method, GVariant* params, const char* type, GError** error = nullptr,
                 const char* name = "org.zandrel.Test", const char* path = "/org/zandrel/Test",
                 const char* iface = "org.zandrel.Test1") const
    {
        return Variant(g_dbus_connection_call_sync(m_bus, name, path, iface, method, params,
                                                   G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE,
                                                   5000, nullptr, error));
    }

    // The virtual devices' events reach the shell through its input thread,
    // the pointer's and the keyboard's each in their own order: each step
    // waits until the shell's own state shows it.
    void pointer_to(Point p) const
    {
        call("Pointer", g_variant_new("(ii)", p.x, p.y), "()");
        eventually([&] { return where().first == p; });
    }
    void key(uint32_t keysym, bool down) const
    {
        call("Key", g_variant_new("(ub)", keysym, down), "()");
        if (keysym == kControlL || keysym == kControlR) {
            eventually([&] { return bool(where().second & kControlMask) == down; });
        }
    }
    bool grabbed() const
    {
        Variant r = call("Grabbed", nullptr, "(b)");
        gboolean g = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &g);
        return g;
    }
    // The harness takes F7 itself (or gives it back), as a shortcut of another
    // program would hold it.
    bool take_f7(bool take) const
    {
        Variant r = call("TakeF7", g_variant_new("(b)", take), "(b)");
        gboolean ok = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &ok);
        return ok;
    }
    std::pair<Point, unsigned> where() const
    {
        Variant r = call("Where", nullptr, "(iiu)");
        Point p{-1, -1};
        unsigned mods = 0;
        if (r) g_variant_get(r.get(), "(iiu)", &p.x, &p.y, &mods);
        return {p, mods};
    }
    // A click on one of our own (X11) windows: the pointer goes there through
    // the shell, so that XWayland sees it enter, and the button through XTest,
    // since the virtual pointer's buttons were not seen to reach X11 clients.
    bool click_at(Point p) const
    {
        pointer_to(p);
        Process click = start({"xdotool", "click", "1"});
        return click.wait_exit() == 0;
    }
    Frame frame(const std::string& title) const
    {
        Frame f;
        Variant r = call("Frame", g_variant_new("(s)", title.c_str()), "(b(iiii)bbb)");
        if (!r) return f;
        gboolean found, minimized, above, focused;
        int x, y, w, h;
        g_variant_get(r.get(), "(b(iiii)bbb)", &found, &x, &y, &w, &h, &minimized, &above,
                      &focused);
        return Frame{bool(found), rect_of(x, y, w, h), bool(minimized), bool(above), bool(focused)};
    }
    // Moves a window's frame to `at`. A window that has just appeared may
    // still get mutter's own placement when it first shows, so the move is
    // asked again until the frame is there.
    bool place(const std::string& title, Point at) const
    {
        return eventually([&] {
            Variant r = call("Place", g_variant_new("(sii)", title.c_str(), at.x, at.y), "(b)");
            const Rect now = frame(title).rect;
            return r && now.left == at.x && now.top == at.y;
        });
    }
    // Our dialog at `at`, its client rectangle once it is there.
    std::optional<Rect> place_dialog(Point at) const
    {
        std::optional<std::pair<std::string, Rect>> d;
        const bool placed = eventually([&] {
            Variant r = call("PlaceShown", g_variant_new("(sii)", "Zandrel", at.x, at.y), "(b)");
            d = dialog();
            return r && d && d->second.left >= at.x && d->second.left < at.x + 20 &&
                   d->second.top >= at.y;
        });
        return placed ? std::optional<Rect>(d->second) : std::nullopt;
    }
    // Mutter places a window when it first shows: a move before that is lost.
    bool has_shown(const std::string& title) const
    {
        Variant r = call("HasShown", g_variant_new("(s)", title.c_str()), "(b)");
        gboolean shown = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &shown);
        return shown;
    }
    // Our own shown dialog: its caption and client rectangle.
    std::optional<std::pair<std::string, Rect>> dialog() const
    {
        Variant r = call("Shown", g_variant_new("(s)", "Zandrel"), "(bs(iiii))");
        if (!r) return std::nullopt;
        gboolean found;
        const gchar* title;
        int x, y, w, h;
        g_variant_get(r.get(), "(b&s(iiii))", &found, &title, &x, &y, &w, &h);
        if (!found) return std::nullopt;
        return std::make_pair(std::string(title), rect_of(x, y, w, h));
    }
    void restore(const std::string& title) const
    {
        call("Restore", g_variant_new("(s)", title.c_str()), "()");
    }
    bool minimized(const std::string& title) const
    {
        Variant r = call("Minimized", g_variant_new("(s)", title.c_str()), "(b)");
        gboolean yes = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &yes);
        return yes;
    }
    Rect panel() const
    {
        Variant r = call("Panel", nullptr, "((iiii))");
        int x = 0, y = 0, w = 0, h = 0;
        if (r) g_variant_get(r.get(), "((iiii))", &x, &y, &w, &h);
        return rect_of(x, y, w, h);
    }
    // The Shell's major version (43, 48, 51 ...); 0 if it does not say.
    int version() const
    {
        Variant r = call("Get", g_variant_new("(ss)", "org.gnome.Shell", "ShellVersion"), "(v)",
                         nullptr, "org.gnome.Shell", "/org/gnome/Shell",
                         "org.freedesktop.DBus.Properties");
        if (!r) return 0;
        Variant v(g_variant_get_child_value(r.get(), 0));
        Variant s(g_variant_get_variant(v.get()));
        return g_variant_is_of_type(s.get(), G_VARIANT_TYPE_STRING)
                   ? std::atoi(g_variant_get_string(s.get(), nullptr))
                   : 0;
    }
    // Our extension that this Shell runs, and the one it holds out of date.
    const char* running_uuid() const { return version() >= 45 ? kModuleUuid : kUuid; }
    const char* other_uuid() const { return version() >= 45 ? kUuid : kModuleUuid; }
    bool set_extension(bool enabled) const
    {
        call("SetExtension", g_variant_new("(sb)", running_uuid(), enabled), "()");
        return eventually([&] { return extension_on_bus() == enabled; });
    }
    bool extension_on_bus() const
    {
        Variant r =
            call("NameHasOwner", g_variant_new("(s)", "org.zandrel.Desktop"), "(b)", nullptr,
                 "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus");
        gboolean has = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &has);
        return has;
    }
    // The unique names on the session bus of the connections of process `pid`.
    std::set<std::string> bus_names_of(pid_t pid) const
    {
        std::set<std::string> names;
        Variant r = call("ListNames", nullptr, "(as)", nullptr, "org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus");
        if (!r) return names;
        GVariantIter* it = nullptr;
        const gchar* name = nullptr;
        g_variant_get(r.get(), "(as)", &it);
        while (g_variant_iter_next(it, "&s", &name)) {
            if (name[0] != ':') continue;
            Variant p = call("GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)",
                             nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus");
            guint32 owner = 0;
            if (p) g_variant_get(p.get(), "(u)", &owner);
            if (p && pid_t(owner) == pid) names.insert(name);
        }
        g_variant_iter_free(it);
        return names;
    }
    std::string bus_address() const { return ct::session_bus(m_dir); }
    // The Shell's state of an extension (1 enabled, 4 out of date, ...); -1 unknown.
    int extension_state(const char* uuid) const
    {
        Variant r = call("GetExtensionInfo", g_variant_new("(s)", uuid), "(a{sv})", nullptr,
                         "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions");
        if (!r) return -1;
        Variant info(g_variant_get_child_value(r.get(), 0));
        double state = -1;
        if (!g_variant_lookup(info.get(), "state", "d", &state)) return -1;
        return int(state);
    }
    bool screenshot(const std::string& path) const
    {
        Variant r = call("Screenshot", g_variant_new("(s)", path.c_str()), "(b)");
        gboolean ok = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &ok);
        return ok;
    }

private:
    Shell()
    {
        m_dir = ct::make_session_dir("zandrel-gnome",
                                     {"run", "home", "config/dconf", "data", "cache", "settings"});
        m_env = ct::session_env(m_dir, "zandrel-" + std::to_string(getpid()),
                                {"XDG_CURRENT_DESKTOP=GNOME", "XDG_SESSION_DESKTOP=gnome"});
        // No system bus answers without one of our own, and gnome-shell ends at start.
        if (!ct::start_buses(m_dir, m_buses, m_env)) {
            m_failure = "the private D-Bus daemons did not start";
            return;
        }
        if (!install_extensions() || !write_settings()) return;

        GError* error = nullptr;
        m_bus = ct::connect_session_bus(m_dir, &error);
        if (!m_bus) {
            m_failure = std::string("no session bus: ") + error->message;
            g_error_free(error);
            return;
        }
        // What the bus starts (dconf's writer among them) has the session's
        // HOME and folders, so that a setting written goes to the session's.
        GVariantBuilder activation;
        g_variant_builder_init(&activation, G_VARIANT_TYPE("a{ss}"));
        for (const std::string& var : m_env) {
            const size_t eq = var.find('=');
            g_variant_builder_add(&activation, "{ss}", var.substr(0, eq).c_str(),
                                  var.substr(eq + 1).c_str());
        }
        call("UpdateActivationEnvironment", g_variant_new("(a{ss})", &activation), "()", nullptr,
             "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus");
        std::vector<std::string> argv{"gnome-shell", "--headless", "--wayland",
                                      "--wayland-display=zandrel-" + std::to_string(getpid())};
        for (const std::string& m : kMonitors) {
            argv.push_back("--virtual-monitor");
            argv.push_back(m);
        }
        m_shell = start(argv, m_dir + "/shell.log");
        // The shell starts in the Overview, with an animation: ready once the
        // harness extension sees both gone and XWayland named.
        const bool ready = eventually(
            [&] {
                if (!m_shell.running()) return true;
                Variant r = call("Setup", nullptr, "(ssb)");
                if (!r) return false;
                const gchar *display, *xauthority;
                gboolean done;
                g_variant_get(r.get(), "(&s&sb)", &display, &xauthority, &done);
                m_display = display;
                m_xauthority = xauthority;
                if (m_display.empty()) xwayland_of(m_shell.pid(), m_display, m_xauthority);
                return done && !m_display.empty();
            },
            60000);
        if (!ready || !m_shell.running()) {
            m_failure = "gnome-shell did not come up: " + read_file(m_dir + "/shell.log");
            return;
        }
        m_env.push_back("XAUTHORITY=" + m_xauthority);
        if (!eventually([&] { return extension_on_bus(); }))
            m_failure = "our extension did not start";
    }

    // The display and the authority file of the Xwayland that `shell` runs,
    // from its command line (":0 -rootless ... -auth FILE"): GNOME 48 and
    // later start it with the Shell but name it only to the programs they
    // launch, not in the Shell's own environment.
    static void xwayland_of(pid_t shell, std::string& display, std::string& xauthority)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string proc = entry.path().string();
            if (read_file(proc + "/comm") != "Xwayland\n") continue;
            // The parent is the fourth field of stat, after "(comm)" and the state.
            const std::string stat = read_file(proc + "/stat");
            const size_t end = stat.rfind(')');
            if (end == std::string::npos || std::atoi(stat.c_str() + end + 4) != shell) continue;
            std::vector<std::string> args;
            std::istringstream cmdline(read_file(proc + "/cmdline"));
            for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
            for (size_t i = 1; i < args.size(); ++i) {
                if (args[i].starts_with(":") && display.empty()) display = args[i];
                if (args[i] == "-auth" && i + 1 < args.size()) xauthority = args[i + 1];
            }
            return;
        }
    }

    ~Shell()
    {
        m_shell.kill_group();
        ct::end_session(m_dir, m_bus, m_buses);
    }

    // Ours in both forms, as a package installs them, each naming the zandrel
    // binary under test as the one it serves; and the harness's.
    bool install_extensions()
    {
        namespace fs = std::filesystem;
        const std::string ext = m_dir + "/data/gnome-shell/extensions/";
        const std::string zandrel = fs::canonical(ZANDREL_PATH).string();
        // The build makes the legacy extension, the one GNOME 43 loads, and the
        // metadata of both; the ES module is installed as it is written.
        const auto install = [&](const std::string& uuid, std::vector<std::string> files) {
            const std::string built = ZANDREL_BINARY_DIR "/gnome-shell/" + uuid;
            std::error_code ec;
            fs::create_directories(ext + uuid, ec);
            for (const std::string& file : files) {
                const std::string from = fs::exists(built + "/" + file)
                                             ? built + "/" + file
                                             : ZANDREL_SOURCE_DIR "/gnome-shell/" + file;
                if (!ec) fs::copy_file(from, ext + uuid + "/" + file, ec);
            }
            std::string metadata = read_file(built + "/metadata.json.in");
            const std::string slot = "@ZANDREL_EXECUTABLE@";
            const size_t at = metadata.find(slot);
            if (ec || at == std::string::npos) {
                m_failure = "cannot install the extension " + uuid;
                return false;
            }
            metadata.replace(at, slot.size(), zandrel);
            std::ofstream(ext + uuid + "/metadata.json") << metadata;
            return true;
        };
        if (!install(kUuid, {"extension.js"}) ||
            !install(kModuleUuid, {"extension.js", "service.js"}))
            return false;
        // The harness in both forms too: the ES module as written, the legacy
        // script as the build makes it.
        const std::string harness = ZANDREL_SOURCE_DIR "/tests/gnome/extension/";
        const std::string legacy = ZANDREL_BINARY_DIR "/tests/gnome/" + std::string(kTestUuid);
        std::error_code ec;
        for (const char* uuid : {kTestUuid, kTestModuleUuid}) fs::create_directories(ext + uuid, ec);
        for (const char* file : {"harness.js", "extension.js", "metadata.json"}) {
            if (!ec) fs::copy_file(harness + file, ext + kTestModuleUuid + "/" + file, ec);
        }
        if (!ec) fs::copy_file(legacy + "/extension.js", ext + kTestUuid + "/extension.js", ec);
        if (!ec) {
            fs::copy_file(harness + "legacy/metadata.json", ext + kTestUuid + "/metadata.json", ec);
        }
        if (ec) m_failure = "cannot install the harness extension: " + ec.message();
        return !ec;
    }

    // Our extensions and the harness's on (a Shell runs only the one of ours
    // made for it), no welcome dialog, no hot corner (the pointer at 0,0 would
    // open the Overview), no animations.
    bool write_settings()
    {
        std::ofstream(m_dir + "/settings/00-tests")
            << "[org/gnome/shell]\n"
            << "enabled-extensions=['" << kUuid << "', '" << kModuleUuid << "', '" << kTestUuid
            << "', '" << kTestModuleUuid << "']\n"
            << "disable-user-extensions=false\n"
            << "welcome-dialog-last-shown-version='999'\n"
            << "[org/gnome/desktop/interface]\n"
            << "enable-hot-corners=false\n"
            << "enable-animations=false\n";
        Process compile({"dconf", "compile", m_dir + "/config/dconf/user", m_dir + "/settings"}, "",
                        m_dir + "/dconf.log");
        if (compile.wait_exit(10000) != 0) {
            m_failure = "dconf compile failed: " + read_file(m_dir + "/dconf.log");
            return false;
        }
        return true;
    }

    std::string m_dir;
    std::string m_failure;
    std::vector<std::string> m_env;
    std::string m_display;
    std::string m_xauthority;
    std::vector<Process> m_buses;
    Process m_shell;
    GDBusConnection* m_bus = nullptr;
};

// Each test: the zandrel binary in the shared shell, and targets of its own,
// all ended when the test ends. Besides its own, it has what the scenarios
// that every compositor runs ask of it (compositor/scenarios.h).
class GnomeTest : public ct::SessionTest<Shell>, public ct::Steps<GnomeTest> {
    friend class ct::Steps<GnomeTest>;

public:
    // The keys as the virtual keyboard takes them.
    using Key = uint32_t;
    static constexpr Key kPickKey = kF7;
    static constexpr std::array<Key, 2> kCtrlKeys{kControlL, kControlR};
    static constexpr int kScreenW = gt::kScreenW, kScreenH = gt::kScreenH;
    // Where the targets start: clear of every corner, of the top bar and of
    // the place where mutter puts a new window.
    static constexpr Point kHome{400, 250};
    // The extension sees a killed zandrel leave the bus at once: a target it
    // no longer guards that stays put this long is not going to move.
    static constexpr int kForgetMs = 300;
    static constexpr std::array<ct::Client, 2> kHideClients{ct::Client::gtk, ct::Client::terminal};

protected:
    void SetUp() override
    {
        if (!Shell::installed()) GTEST_SKIP() << "gnome-shell is not installed";
        ASSERT_TRUE(shell().ok()) << shell().failure();
        park();
    }
    void TearDown() override
    {
        for (Key key : m_held) shell().key(key, false);
        m_zandrel.kill_group();
        m_targets.clear();
    }

    const Shell& shell() { return Shell::get(); }
    Frame frame(const std::string& title) { return shell().frame(title); }
    bool place_target(const std::string& title, Point at) { return shell().place(title, at); }
    void pointer_to(Point p) { shell().pointer_to(p); }

    // A GTK 3 window as a native Wayland client (or on XWayland, as an X11
    // client), placed at `at`; its keys go to keylog(title).
    enum class Backend { wayland, x11 };
    Frame start_gtk(const std::string& title, Point at, Backend backend = Backend::wayland)
    {
        return start_target(
            {"/usr/bin/python3", ZANDREL_SOURCE_DIR "/tests/gnome/target.py", title, "300", "200",
             keylog(title)},
            title, at, {backend == Backend::wayland ? "GDK_BACKEND=wayland" : "GDK_BACKEND=x11"});
    }
    Frame start_foot(const std::string& title, Point at)
    {
        return start_target({"foot", "--title=" + title, "--window-size-pixels=320x200"}, title,
                            at);
    }
    Frame start_native(ct::Client client, const std::string& title, Point at)
    {
        return client == ct::Client::terminal ? start_foot(title, at) : start_gtk(title, at);
    }
    // An X11 client with a frame of mutter's own (GTK's X11 windows draw
    // their own, shadows included, which X11 sees as part of the window).
    // XWayland has no core fonts: xterm draws with Xft.
    Frame start_xterm(const std::string& title, Point at)
    {
        return start_target({"xterm", "-fa", "Monospace", "-T", title, "-geometry", "40x10"}, title,
                            at);
    }
    Frame start_x11(const std::string& title, Point at) { return start_xterm(title, at); }

    // The pointer where no window is: over the top bar's middle.
    void park() { shell().pointer_to({kScreenW / 2, 10}); }
    void hold(Key keysym)
    {
        shell().key(keysym, true);
        m_held.push_back(keysym);
    }
    void release(Key keysym)
    {
        shell().key(keysym, false);
        std::erase(m_held, keysym);
    }
    void tap(Key keysym)
    {
        shell().key(keysym, true);
        shell().key(keysym, false);
    }
    // F7 typed into the focused window until the target's log shows it: the
    // grab goes within two ticks of a pick, and a key typed in between may
    // still be caught.
    bool f7_reaches(const std::string& name)
    {
        return eventually([&] {
            tap(kF7);
            return read_file(keylog(name)).find("F7") != std::string::npos;
        });
    }
    bool f7_taken() { return shell().grabbed(); }
    // The target has the keyboard: mutter gives it back to the window below
    // when our dialog goes, so it is only waited for.
    bool focus(const std::string& name)
    {
        return eventually([&] { return shell().frame(name).focused; });
    }

    // The dialog, once shown, placed at the bottom right, clear of the targets.
    std::optional<Rect> shown_dialog()
    {
        if (!eventually([&] { return shell().dialog().has_value(); })) return std::nullopt;
        return shell().place_dialog({kScreenW - 300, kScreenH - 420});
    }
    // A click on a control of our dialog, at a point of its client area.
    void click_in_dialog(const std::string&, Point control)
    {
        const auto d = shell().dialog();
        ASSERT_TRUE(d);
        ASSERT_TRUE(shell().click_at({d->second.left + control.x, d->second.top + control.y}));
    }
    // The dialog folded into its minimised window, which the dash and the
    // window switcher show; activated there, it comes back with `caption`.
    bool folded(const std::string& caption)
    {
        return !shell().dialog() && shell().minimized(caption);
    }
    void unfold(const std::string& caption) { shell().restore(caption); }
    bool unfolded(const std::string& caption)
    {
        const auto d = shell().dialog();
        return d && d->first == caption;
    }

    // The extension off and on for this run, as the lock screen does it.
    bool set_service(bool on) { return shell().set_extension(on); }
    // The one line zandrel writes without the extension names the one made
    // for the running Shell (43) only.
    testing::AssertionResult says_how_to_enable(const std::string& message)
    {
        // It names the extension of the running Shell's version only.
        if (message.find("gnome-extensions enable " + std::string(shell().running_uuid()) + "`") ==
                std::string::npos ||
            message.find(shell().other_uuid()) != std::string::npos)
            return testing::AssertionFailure() << message;
        return testing::AssertionSuccess();
    }
    // On X11, zandrel dodges to the top-left corner as far as mutter lets an
    // X11 window go: below the top bar, and with the frame's invisible
    // resize border (which X11 counts as the frame) left of the screen's edge.
    testing::AssertionResult dodged_on_x11(const std::string& name, const Rect& start)
    {
        const int bar = shell().panel().bottom;
        if (eventually([&] {
                const Rect now = shell().frame(name).rect;
                return now.top == bar && now.left < start.left && now.left <= 10 &&
                       now.width() == start.width();
            }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << testing::PrintToString(shell().frame(name).rect);
    }

private:
    Frame start_target(const std::vector<std::string>& argv, const std::string& title, Point at,
                       const std::vector<std::string>& env = {})
    {
        m_targets.push_back(shell().start(argv, keylog(title) + ".log", env));
        if (!eventually([&] { return shell().has_shown(title); }, 15000)) return Frame{};
        if (!shell().place(title, at)) return Frame{};
        return shell().frame(title);
    }

    std::vector<Process> m_targets;
    std::vector<Key> m_held;
};

}  // namespace gt
