// What the headless compositors of the tests (GNOME Shell, KWin) have alike:
// a folder of their own with the runtime folder, HOME and XDG folders in it,
// private system and session D-Bus daemons, the environment of a Wayland
// session, and the zandrel binary run in it by each test.
#pragma once

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "x11/zandrel_fixture.h"

namespace ct {

using xt::Process;

// The session's folder, /tmp/`name`-PID, made afresh with `folders` in it;
// "run", the runtime folder, its owner's alone.
inline std::string make_session_dir(const std::string& name,
                                    std::initializer_list<const char*> folders)
{
    namespace fs = std::filesystem;
    const std::string dir = "/tmp/" + name + "-" + std::to_string(getpid());
    fs::remove_all(dir);
    for (const char* sub : folders) fs::create_directories(dir + "/" + sub);
    fs::permissions(dir + "/run", fs::perms::owner_all);
    // XWayland puts its socket there, and a machine on which no X server has
    // run yet may have no such folder.
    std::error_code ec;
    if (fs::create_directories("/tmp/.X11-unix", ec))
        fs::permissions("/tmp/.X11-unix", fs::perms::all | fs::perms::sticky_bit, ec);
    return dir;
}

inline std::string session_bus(const std::string& dir)
{
    return "unix:path=" + dir + "/session.bus";
}
inline std::string system_bus(const std::string& dir) { return "unix:path=" + dir + "/system.bus"; }

// The environment of a Wayland session in `dir` on `wayland_display`, with
// the desktop's own variables.
inline std::vector<std::string> session_env(const std::string& dir,
                                            const std::string& wayland_display,
                                            std::initializer_list<std::string> desktop)
{
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir + "/run",
                                    "HOME=" + dir + "/home",
                                    "XDG_CONFIG_HOME=" + dir + "/config",
                                    "XDG_DATA_HOME=" + dir + "/data",
                                    "XDG_CACHE_HOME=" + dir + "/cache",
                                    "DBUS_SESSION_BUS_ADDRESS=" + session_bus(dir),
                                    "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus(dir),
                                    "WAYLAND_DISPLAY=" + wayland_display,
                                    "XDG_SESSION_TYPE=wayland"};
    env.insert(env.end(), desktop);
    env.push_back("NO_AT_BRIDGE=1");
    return env;
}

// The private system and session buses, as dbus-daemons whose logs are in
// `dir`, in the session's environment `env`, which what they start (dconf's
// writer, KDE's daemons) inherits: a setting written goes to the session's
// HOME, never the test's. False if their sockets did not come.
inline bool start_buses(const std::string& dir, std::vector<Process>& buses,
                        const std::vector<std::string>& env)
{
    namespace fs = std::filesystem;
    buses.push_back(
        Process({"dbus-daemon", "--session", "--nofork", "--address=" + system_bus(dir)}, "",
                dir + "/system.log", env));
    buses.push_back(
        Process({"dbus-daemon", "--session", "--nofork", "--address=" + session_bus(dir)}, "",
                dir + "/session.log", env));
    return xt::eventually(
        [&] { return fs::exists(dir + "/session.bus") && fs::exists(dir + "/system.bus"); });
}

// A connection to the session bus in `dir`; null, with `error` set, if none.
inline GDBusConnection* connect_session_bus(const std::string& dir, GError** error)
{
    return g_dbus_connection_new_for_address_sync(
        session_bus(dir).c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
}

// The session's end, once its compositor's: the connection to its bus, the
// buses, and the folder, which ZANDREL_KEEP_LOGS keeps, logs included, for a look.
inline void end_session(const std::string& dir, GDBusConnection* bus, std::vector<Process>& buses)
{
    if (bus) g_object_unref(bus);
    buses.clear();
    if (!std::getenv("ZANDREL_KEEP_LOGS")) std::filesystem::remove_all(dir);
}

// A test in the session of `Compositor` (its get() the one of the test
// binary): titles of its own, and the zandrel binary run with its log.
template <class Compositor>
class SessionTest : public testing::Test {
protected:
    // A title of its own, so that no window of an earlier test matches; short
    // enough for the caption, which keeps 39 bytes of it.
    std::string title(const std::string& what)
    {
        static int s_count = 0;
        return what + " " + std::to_string(++s_count);
    }
    std::string keylog(const std::string& title)
    {
        std::string name = title;
        std::replace(name.begin(), name.end(), ' ', '_');
        return Compositor::get().dir() + "/" + name + ".keys";
    }

    Process& start_zandrel(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{ZANDREL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        m_log = Compositor::get().dir() + "/zandrel-" + std::to_string(++m_runs) + ".log";
        m_zandrel = Compositor::get().start(argv, m_log);
        return m_zandrel;
    }
    std::string log() const { return xt::read_file(m_log); }
    // The caption of our dialog or icon names `title`.
    bool attached_to(const std::string& title)
    {
        return Compositor::get().frame("Zandrel -> " + title).found;
    }

    Process m_zandrel;

private:
    std::string m_log;
    int m_runs = 0;
};

// Calls `f` when it goes out of scope, however the scope is left.
template <class F>
class AtExit {
public:
    explicit AtExit(F f) : m_f(std::move(f)) {}
    ~AtExit() { m_f(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    F m_f;
};

// The kinds of native Wayland target a rig can start: a GTK 3 window, foot.
enum class Client { gtk, terminal };

// What a test does with the pointer and keys alike on every compositor, over
// the primitives of the test class `Rig` that derives from it: frame(title),
// pointer_to(point), park(), hold(key), release(key) and attached_to(title).
template <class Rig>
class Steps {
public:
    // The pointer into the middle of a frame.
    void enter(const xt::Rect& r) { rig().pointer_to(xt::center(r)); }

    // Each time the pointer enters the target, its frame lands exactly on the
    // next of `corners`.
    testing::AssertionResult dodges_through(const std::string& name, xt::Rect from,
                                            const std::vector<xt::Rect>& corners)
    {
        for (const xt::Rect& corner : corners) {
            enter(from);
            if (!xt::eventually([&] { return rig().frame(name).rect == corner; })) {
                return testing::AssertionFailure()
                       << testing::PrintToString(rig().frame(name).rect) << " instead of "
                       << testing::PrintToString(corner);
            }
            from = corner;
        }
        return testing::AssertionSuccess();
    }

    // Moves the pointer off the target and gives three ticks the time to see
    // it there: the target stays put meanwhile.
    testing::AssertionResult step_off(const std::string& name)
    {
        const xt::Rect before = rig().frame(name).rect;
        rig().park();
        if (xt::holds_for([&] { return rig().frame(name).rect == before; }, 300))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the target moved off " << testing::PrintToString(before);
    }

    // F7 with the pointer on the target's title bar; true once attached.
    bool pick(const std::string& name, const xt::Rect& frame)
    {
        rig().pointer_to({xt::center(frame).x, frame.top + 15});
        rig().hold(Rig::kPickKey);
        const bool attached = xt::eventually([&] { return rig().attached_to(name); });
        rig().release(Rig::kPickKey);
        return attached;
    }

private:
    Rig& rig() { return static_cast<Rig&>(*this); }
};

}  // namespace ct
