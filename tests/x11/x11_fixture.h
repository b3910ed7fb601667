// A real X server for the tests: our own Xvfb on a free display, optionally
// openbox on it, client windows made here with XCB or by real programs, the
// zandrel binary run against it, and independent tools (xwininfo, xprop,
// xdotool) to drive the pointer and keys and to read what happened.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "winsys/desktop.h"

namespace winsys {

inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

}  // namespace winsys

namespace xt {

using winsys::Point;
using winsys::Rect;

// A rectangle of `size`'s size with its top-left corner at left, top.
inline Rect at(int left, int top, const Rect& size)
{
    return Rect{left, top, left + size.width(), top + size.height()};
}

// xfwm4_compositing is xfwm4 with its compositor on, as desktops run it; i3
// tiles windows, and floats those whose title starts with "Floating".
// kwin_x11, mutter (in its X11 mode), muffin and marco are the window managers
// of Plasma on X11, GNOME on Xorg, Cinnamon and MATE.
enum class Wm {
    none,
    openbox,
    fluxbox,
    icewm,
    xfwm4,
    xfwm4_compositing,
    kwin_x11,
    mutter,
    muffin,
    marco,
    i3
};

inline std::string wm_name(const testing::TestParamInfo<Wm>& info)
{
    switch (info.param) {
    case Wm::none: return "NoWindowManager";
    case Wm::openbox: return "Openbox";
    case Wm::fluxbox: return "Fluxbox";
    case Wm::icewm: return "Icewm";
    case Wm::xfwm4: return "Xfwm4";
    case Wm::xfwm4_compositing: return "Xfwm4Compositing";
    case Wm::kwin_x11: return "KwinX11";
    case Wm::mutter: return "Mutter";
    case Wm::muffin: return "Muffin";
    case Wm::marco: return "Marco";
    case Wm::i3: return "I3";
    }
    return "Unknown";
}

// No window manager, openbox, and fluxbox, icewm and xfwm4 where they are
// installed.
inline std::vector<Wm> window_managers()
{
    std::vector<Wm> wms{Wm::none, Wm::openbox};
    if (std::system("command -v fluxbox >/dev/null 2>&1") == 0) wms.push_back(Wm::fluxbox);
    if (std::system("command -v icewm >/dev/null 2>&1") == 0) wms.push_back(Wm::icewm);
    if (std::system("command -v xfwm4 >/dev/null 2>&1") == 0) wms.push_back(Wm::xfwm4);
    return wms;
}

// Whether a program of this name is on the PATH.
inline bool installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The window managers of the big desktops that are installed: kwin_x11,
// mutter, muffin and marco.
inline std::vector<Wm> desktop_window_managers()
{
    std::vector<Wm> wms;
    const std::pair<Wm, const char*> programs[] = {{Wm::kwin_x11, "kwin_x11"},
                                                   {Wm::mutter, "mutter"},
                                                   {Wm::muffin, "muffin"},
                                                   {Wm::marco, "marco"}};
    for (const auto& [wm, program] : programs) {
        if (installed(program)) wms.push_back(wm);
    }
    return wms;
}

// Calls `condition` every 20 ms until it holds or `timeout_ms` has passed.
// How long a condition is waited for unless the caller says: a test binary
// whose programs answer through more layers (wine's server) waits longer, and
// so does a run that ZANDREL_WAIT_MS says is crowded (the roots, where a whole
// suite of window managers runs beside the rest).
inline int& default_wait_ms()
{
    static int ms = [] {
        const char* env = std::getenv("ZANDREL_WAIT_MS");
        const int given = env ? std::atoi(env) : 0;
        return given > 0 ? given : 5000;
    }();
    return ms;
}

inline bool eventually(const std::function<bool()>& condition, int timeout_ms = default_wait_ms())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll(nullptr, 0, 20);
    }
}

// The environment of a child: this process's own, with DISPLAY (unless empty)
// and each NAME=VALUE of `extra` put in place of what it names. It is made
// before the fork, since a child of a process with other threads may not
// allocate: a lock that another thread held at the fork stays held in the
// child for good.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::string& display,
                              const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> set = extra;
        if (!display.empty()) set.insert(set.begin(), "DISPLAY=" + display);
        const auto name_of = [](const std::string& e) { return e.substr(0, e.find('=') + 1); };
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& s) {
                return name_of(s) == name_of(entry);
            });
            if (!replaced) m_entries.push_back(entry);
        }
        // A later setting of the same name wins, as with putenv one after the other.
        for (auto it = set.begin(); it != set.end(); ++it) {
            const bool later = std::any_of(std::next(it), set.end(), [&](const std::string& s) {
                return name_of(s) == name_of(*it);
            });
            if (!later) m_entries.push_back(*it);
        }
        for (std::string& e : m_entries) m_pointers.push_back(e.data());
        m_pointers.push_back(nullptr);
    }
    char** get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

// A child process in a process group of its own; killed with its group when
// the object goes.
class Process {
public:
    Process() = default;
    Process(const std::vector<std::string>& argv, const std::string& display,
            const std::string& output_path = "/dev/null", const std::vector<std::string>& env = {})
    {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ChildEnvironment environment(display, env);
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            // Ends with the test even when the test process dies abruptly.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execvpe(args[0], args.data(), environment.get());
            _exit(127);
        }
        if (m_pid > 0) setpgid(m_pid, m_pid);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept { *this = std::move(other); }
    Process& operator=(Process&& other) noexcept
    {
        kill_group();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
        return *this;
    }
    ~Process() { kill_group(); }

    pid_t pid() const { return m_pid; }
    bool running()
    {
        if (m_pid <= 0 || m_status) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
            return false;
        }
        return true;
    }
    // The exit status once the process has ended within `timeout_ms`.
    std::optional<int> wait_exit(int timeout_ms = 5000)
    {
        if (!eventually([&] { return !running(); }, timeout_ms)) return std::nullopt;
        if (!m_status) return std::nullopt;
        return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : 128 + WTERMSIG(*m_status);
    }
    void signal(int sig)
    {
        if (m_pid > 0 && !m_status) kill(m_pid, sig);
    }
    void kill_group()
    {
        if (m_pid <= 0) return;
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL);
        if (!m_status) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        m_status.reset();
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Runs a tool to its end and returns what it wrote on stdout.
inline std::string run_tool(const std::vector<std::string>& argv, const std::string& display)
{
    int fds[2];
    if (pipe(fds) != 0) return "";
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ChildEnvironment environment(display);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execvpe(args[0], args.data(), environment.get());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string hex(xcb_window_t w)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", w);
    return buf;
}

// What xwininfo and xprop say about a window.
struct Seen {
    bool viewable = false;
    Rect outer;   // frame included
    Rect client;  // inside the X border
};

// What the server shows: one screen of a size, which RandR monitors may split,
// or Xinerama heads side by side, top-aligned, on a nested Xephyr (itself run
// on an Xvfb of its own).
struct Screens {
    int width = 640, height = 480;
    std::vector<Rect> monitors;  // set before the window manager starts (see set_monitors)
    size_t primary = 0;
    std::vector<std::pair<int, int>> heads;  // width and height of each head
};

// Our own X server, window manager and helpers for one test.
class XServer {
public:
    // Starts Xvfb (and openbox); `ok()` is false, with `failure()` saying why,
    // when that did not work.
    explicit XServer(Wm wm = Wm::none, int depth = 24) : XServer(wm, Screens{}, depth) {}
    XServer(Wm wm, const Screens& screens, int depth = 24)
    {
        static int s_count = 0;
        m_home = testing::TempDir() + "zandrel-x11-" + std::to_string(getpid()) + "-" +
                 std::to_string(++s_count);
        mkdir(m_home.c_str(), 0755);
        m_wm_kind = wm;
        if (!start_xvfb(depth, screens)) return;
        if (!screens.heads.empty() && !start_xephyr(screens)) return;
        if (!screens.monitors.empty()) set_monitors(screens.monitors, screens.primary);
        if (wm != Wm::none && !start_wm(wm)) return;
        m_ok = true;
    }
    ~XServer()
    {
        m_clients.clear();
        if (m_c) xcb_disconnect(m_c);
        m_wm_process.kill_group();
        stop(m_xephyr);
        stop_xvfb();
        // The logs stay for a test that failed.
        if (!testing::Test::HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_home, ignored);
        }
    }

    bool ok() const { return m_ok; }
    const std::string& failure() const { return m_failure; }
    const std::string& display() const { return m_display; }
    xcb_connection_t* c() const { return m_c; }
    xcb_window_t root() const { return m_root; }
    bool has_wm() const { return m_wm; }
    const std::string& home() const { return m_home; }
    void kill_server() { stop_xvfb(); }

    // Replaces the window manager by another of its kind: through its own
    // --replace (the old one hands over and ends by itself), or by killing it
    // outright (the server takes its frames away) and starting it anew. True
    // once the new one manages windows.
    bool restart_wm(bool replace)
    {
        Process old = std::move(m_wm_process);
        if (!replace) old.kill_group();
        return start_wm(m_wm_kind, replace ? &old : nullptr);
    }
    // Replaces the window manager by one of another kind, through the new
    // one's --replace. True once the new one manages windows.
    bool replace_wm(Wm kind)
    {
        Process old = std::move(m_wm_process);
        m_wm_kind = kind;
        return start_wm(kind, &old);
    }

    // An Xephyr on this display with its window at the top left of the screen:
    // its pointer is a device of its own, moved by this server's pointer over
    // that window. Its display name once it answers; empty when it does not.
    // It never resets: a server resets when its last client leaves, and drops
    // every client that connected meanwhile, so the test's own connection,
    // made just as the probe below leaves, could be cut at once.
    std::string start_nested(int width, int height)
    {
        const int base = 540 + static_cast<int>(getpid() % 400);
        for (int n = base; n < base + 50; ++n) {
            if (display_taken(n)) continue;
            const std::string display = ":" + std::to_string(n);
            Process& p = spawn(
                {"Xephyr", display, "-screen", std::to_string(width) + "x" + std::to_string(height),
                 "-nolisten", "tcp", "-no-host-grab", "-noreset"},
                m_home + "/xephyr.log");
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const bool up = eventually([&] {
                if (!p.running()) return true;
                // The server there must be ours: another test may have won the number.
                if (std::atoi(read_file(lock).c_str()) != p.pid()) return false;
                xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
                const bool ok = !xcb_connection_has_error(c);
                xcb_disconnect(c);
                return ok;
            });
            if (up && p.running()) return display;
        }
        return "";
    }

    // Starts a program against this display; it ends with the test.
    Process& spawn(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
                   std::vector<std::string> env = {})
    {
        env.push_back("HOME=" + m_home);
        m_clients.emplace_back(argv, m_display, output, env);
        return m_clients.back();
    }
    std::string tool(const std::vector<std::string>& argv) { return run_tool(argv, m_display); }
    void xdotool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        tool(argv);
    }
    void pointer_to(int x, int y) { xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

    xcb_atom_t atom(const char* name)
    {
        auto cookie = xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(m_c, cookie, nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    }
    void set_property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, int format,
                      const void* data, size_t count)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, prop, type, static_cast<uint8_t>(format),
                            static_cast<uint32_t>(count), data);
        xcb_flush(m_c);
    }
    std::string property_string(xcb_window_t w, xcb_atom_t prop)
    {
        auto cookie = xcb_get_property(m_c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        xcb_get_property_reply_t* r = xcb_get_property_reply(m_c, cookie, nullptr);
        std::string s;
        if (r) {
            s.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     size_t(xcb_get_property_value_length(r)));
        }
        std::free(r);
        return s;
    }

    // A top-level of our own: `title` in WM_NAME (STRING), placed by the user
    // at (x, y) with the given client size, mapped; returns once it shows (and,
    // under a window manager, once it is managed).
    // An id of this client's that no window has yet.
    xcb_window_t new_id() { return xcb_generate_id(m_c); }
    // A top-level window, mapped and (under a window manager) managed; `id` 0
    // takes a new id.
    // `before_map` sets what the window manager must see when it takes the window.
    xcb_window_t create_window(const std::string& title, int x, int y, int width, int height,
                               xcb_window_t id = 0,
                               const std::function<void(xcb_window_t)>& before_map = nullptr)
    {
        const xcb_window_t w = id ? id : xcb_generate_id(m_c);
        const uint32_t values[] = {m_white};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        set_property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.data(), title.size());
        // WM_NORMAL_HINTS: user-specified position and size, NorthWest gravity.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 512;  // USPosition, USSize, PWinGravity
        hints[1] = static_cast<uint32_t>(x);
        hints[2] = static_cast<uint32_t>(y);
        hints[3] = static_cast<uint32_t>(width);
        hints[4] = static_cast<uint32_t>(height);
        hints[17] = XCB_GRAVITY_NORTH_WEST;
        set_property(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints, 18);
        if (before_map) before_map(w);
        xcb_map_window(m_c, w);
        xcb_flush(m_c);
        wait_shown(w);
        return w;
    }
    xcb_window_t create_child(xcb_window_t parent, int x, int y, int width, int height)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        const uint32_t values[] = {m_screen->black_pixel};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, parent, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_c, w);
        sync();  // the server has made it before anyone else asks about it
        return w;
    }
    void destroy_window(xcb_window_t w)
    {
        xcb_destroy_window(m_c, w);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    // Mapped, and under a window manager managed: framed, with WM_STATE and
    // _NET_FRAME_EXTENTS; or, for a window that asks for no decoration (as
    // GTK's header-bar windows do), with WM_STATE and maybe no frame at all
    // (mutter leaves such a window the root's child).
    bool wait_shown(xcb_window_t w)
    {
        return eventually([&] {
            if (!seen(w).viewable) return false;
            if (!m_wm) return true;
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr);
            const bool framed = tree && tree->parent != m_root;
            std::free(tree);
            if (property_string(w, atom("WM_STATE")).empty()) return false;
            // i3 writes no _NET_FRAME_EXTENTS.
            if (framed)
                return m_wm_kind == Wm::i3 ||
                       !property_string(w, atom("_NET_FRAME_EXTENTS")).empty();
            return undecorated(w);
        });
    }
    // _MOTIF_WM_HINTS asks for no decoration.
    bool undecorated(xcb_window_t w)
    {
        const std::string hints = property_string(w, atom("_MOTIF_WM_HINTS"));
        uint32_t v[3] = {};
        if (hints.size() < sizeof v) return false;
        std::memcpy(v, hints.data(), sizeof v);
        return (v[0] & 2) && v[2] == 0;  // the decorations field is given, and empty
    }

    // The client window of a top-level with this WM_NAME (0 when none shows).
    xcb_window_t find_client(const std::string& name)
    {
        xcb_window_t found = 0;
        walk(m_root, 0, [&](xcb_window_t w) {
            if (!found && property_string(w, XCB_ATOM_WM_NAME) == name &&
                (!m_wm || !property_string(w, atom("WM_STATE")).empty()))
                found = w;
        });
        return found;
    }
    // The client window of a top-level whose WM_CLASS instance is `instance`.
    xcb_window_t find_client_of_class(const std::string& instance)
    {
        xcb_window_t found = 0;
        const std::string prefix = instance + '\0';
        walk(m_root, 0, [&](xcb_window_t w) {
            if (!found && property_string(w, XCB_ATOM_WM_CLASS).rfind(prefix, 0) == 0 &&
                (!m_wm || !property_string(w, atom("WM_STATE")).empty()))
                found = w;
        });
        return found;
    }
    // Zandrel's main dialog: WM_CLASS "zandrel", window type dialog.
    xcb_window_t zandrel_dialog()
    {
        const std::string zandrel_class("zandrel\0Zandrel\0", 16);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
        const xcb_atom_t dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        const std::string dialog_value(reinterpret_cast<const char*>(&dialog), 4);
        xcb_window_t found = 0;
        walk(m_root, 0, [&](xcb_window_t w) {
            if (!found && property_string(w, XCB_ATOM_WM_CLASS) == zandrel_class &&
                property_string(w, type) == dialog_value)
                found = w;
        });
        return found;
    }

    // --- The oracle -----------------------------------------------------------------------
    // xwininfo's "Absolute upper-left" is the corner outside the window's X
    // border; the frame adds _NET_FRAME_EXTENTS around that.
    Seen seen(xcb_window_t w)
    {
        const std::string info = tool({"xwininfo", "-id", hex(w)});
        Seen s;
        auto number = [&](const char* label) {
            const size_t at = info.find(label);
            return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + std::strlen(label));
        };
        s.viewable = info.find("Map State: IsViewable") != std::string::npos;
        const int x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
        const int width = number("Width:"), height = number("Height:");
        const int border = number("Border width:");
        int l = 0, r = 0, t = 0, b = 0;
        const std::string extents = tool({"xprop", "-id", hex(w), "_NET_FRAME_EXTENTS"});
        std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &l, &r, &t,
                    &b);
        s.outer = Rect{x - l, y - t, x + width + 2 * border + r, y + height + 2 * border + b};
        s.client = Rect{x + border, y + border, x + border + width, y + border + height};
        return s;
    }
    // Places a top-level's outer rectangle with its top-left corner at x, y, the
    // way a pager does (through the window manager, or directly without one),
    // and waits until it is there. Tests place the windows they rely on rather
    // than trust a window manager's placement policy.
    bool place(xcb_window_t w, int x, int y)
    {
        const Seen s = seen(w);
        if (m_wm) {
            // All four values: x and y alone made fluxbox grow the window.
            to_root(w, "_NET_MOVERESIZE_WINDOW",
                    {XCB_GRAVITY_NORTH_WEST | 0xf00 | (2u << 12), static_cast<uint32_t>(x),
                     static_cast<uint32_t>(y), static_cast<uint32_t>(s.client.width()),
                     static_cast<uint32_t>(s.client.height())});
        } else {
            const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
            xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
            xcb_flush(m_c);
        }
        return eventually([&] {
            const Rect now = seen(w).outer;
            return now.left == x && now.top == y;
        });
    }
    int screen_width() const { return m_screen->width_in_pixels; }
    int screen_height() const { return m_screen->height_in_pixels; }
    // Asks the window to close the way a window manager does: WM_DELETE_WINDOW.
    void request_close(xcb_window_t w)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom("WM_PROTOCOLS");
        ev.data.data32[0] = atom("WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(m_c);
    }
    // A client message about `w` to the root, as a pager or task bar sends
    // it to the window manager (EWMH, ICCCM's WM_CHANGE_STATE).
    void to_root(xcb_window_t w, const char* type, std::array<uint32_t, 5> data)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom(type);
        std::copy(data.begin(), data.end(), ev.data.data32);
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(m_c);
    }
    // _NET_WM_STATE as xprop prints it.
    std::string net_wm_state(xcb_window_t w)
    {
        return tool({"xprop", "-id", hex(w), "_NET_WM_STATE"});
    }
    // On screen with its outer rectangle exactly `outer`.
    bool shown_at(xcb_window_t w, const Rect& outer)
    {
        const Seen s = seen(w);
        return s.viewable && s.outer == outer;
    }
    // WM_NAME and _NET_WM_NAME as xprop prints them.
    std::string xprop_names(xcb_window_t w)
    {
        return tool({"xprop", "-id", hex(w), "WM_NAME", "_NET_WM_NAME"});
    }
    // Splits the screen into RandR monitors named Z0, Z1 ... (xrandr
    // --setmonitor): the first takes over the automatic monitor's output, the
    // others have none; the server's Xinerama heads follow them.
    void set_monitors(const std::vector<Rect>& monitors, size_t primary)
    {
        for (size_t i = 0; i < monitors.size(); ++i) {
            const Rect& m = monitors[i];
            const std::string geometry =
                std::to_string(m.width()) + "/" + std::to_string(m.width() / 4) + "x" +
                std::to_string(m.height()) + "/" + std::to_string(m.height() / 4) + "+" +
                std::to_string(m.left) + "+" + std::to_string(m.top);
            tool({"xrandr", "--setmonitor", (i == primary ? "*Z" : "Z") + std::to_string(i),
                  geometry, i == 0 ? "screen" : "none"});
        }
    }
    void delete_monitor(size_t i) { tool({"xrandr", "--delmonitor", "Z" + std::to_string(i)}); }

private:
    // A display number is taken while its lock file names a live process (Xvfb
    // itself replaces a stale lock) or its socket is there without a lock.
    static bool display_taken(int n)
    {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        struct stat st;
        if (stat(lock.c_str(), &st) != 0) return stat(socket.c_str(), &st) == 0;
        const int pid = std::atoi(read_file(lock).c_str());
        return pid <= 0 || kill(pid, 0) == 0 || errno == EPERM;
    }

    // SIGTERM first, so that the server removes its lock file and socket.
    static void stop(Process& server)
    {
        if (server.running()) {
            server.signal(SIGTERM);
            server.wait_exit(2000);
        }
        server.kill_group();
    }
    void stop_xvfb() { stop(m_xvfb); }

    // Starts the server that `argv` makes for a display name on a free display
    // (on `host` for a nested one), and connects to it.
    bool start_server(const std::function<std::vector<std::string>(const std::string&)>& argv,
                      const std::string& host, const std::string& log, Process* server)
    {
        const int base = 40 + static_cast<int>(getpid() % 400);
        for (int n = base; n < base + 100; ++n) {
            if (display_taken(n)) continue;
            const std::string display = ":" + std::to_string(n);
            *server = Process(argv(display), host, log);
            // Connects once it answers; gives up on this number if it exits (another
            // server took the number meanwhile).
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            xcb_connection_t* connection = nullptr;
            const bool up = eventually([&] {
                if (!server->running()) return true;
                // The server there must be ours: another test may have won the number.
                if (std::atoi(read_file(lock).c_str()) != server->pid()) return false;
                xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
                if (!xcb_connection_has_error(c)) {
                    connection = c;
                    return true;
                }
                xcb_disconnect(c);
                return false;
            });
            if (connection) {
                if (m_c) xcb_disconnect(m_c);
                m_c = connection;
                m_display = display;
                m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
                m_root = m_screen->root;
                m_white = m_screen->white_pixel;
                return true;
            }
            server->kill_group();
            if (!up) break;
        }
        return false;
    }

    bool start_xvfb(int depth, const Screens& screens)
    {
        const std::string size = std::to_string(screens.width) + "x" +
                                 std::to_string(screens.height) + "x" + std::to_string(depth);
        if (start_server(
                [&](const std::string& display) {
                    return std::vector<std::string>{"Xvfb", display,     "-screen", "0",
                                                    size,   "-nolisten", "tcp"};
                },
                "", m_home + "/xvfb.log", &m_xvfb))
            return true;
        m_failure = "Xvfb could not be started (is it installed?)";
        return false;
    }

    // Xephyr with one screen per head and Xinerama across them, shown on our
    // Xvfb; from then on everything here talks to Xephyr. The Xvfb keeps
    // Xephyr as its client, so it does not reset meanwhile.
    bool start_xephyr(const Screens& screens)
    {
        const std::string host = m_display;
        auto argv = [&](const std::string& display) {
            std::vector<std::string> args{"Xephyr", display, "+xinerama", "-nolisten", "tcp"};
            for (const auto& [width, height] : screens.heads) {
                args.push_back("-screen");
                args.push_back(std::to_string(width) + "x" + std::to_string(height));
            }
            return args;
        };
        if (start_server(argv, host, m_home + "/xephyr.log", &m_xephyr)) return true;
        m_failure = "Xephyr could not be started (is it installed?)";
        return false;
    }

    // Each window manager with a configuration of its own in this test's home:
    // nothing that keeps windows off part of the screen (icewm's task bar,
    // fluxbox's toolbar and slit) and no pictures to load.
    // `replaced`: the window manager that the new one replaces, and waits for.
    bool start_wm(Wm wm, Process* replaced = nullptr)
    {
        std::vector<std::string> argv;
        const std::string config = m_home + "/config";
        mkdir(config.c_str(), 0755);
        const std::string runtime = m_home + "/run";
        mkdir(runtime.c_str(), 0700);
        switch (wm) {
        case Wm::none: return true;
        case Wm::openbox: argv = {"openbox", "--sm-disable"}; break;
        case Wm::fluxbox: {
            const std::string dir = m_home + "/.fluxbox";
            mkdir(dir.c_str(), 0755);
            // The style's wallpaper goes through fbsetbg, which on a machine without
            // a wallpaper setter it likes opens an xmessage window over the screen:
            // the overlay tells fluxbox to leave the background alone.
            std::ofstream(dir + "/overlay") << "background: none\n";
            std::ofstream(dir + "/init") << "session.screen0.toolbar.visible: false\n"
                                            "session.screen0.slit.autoHide: true\n"
                                            "session.screen0.workspaces: 1\n"
                                            "session.styleOverlay: "
                                         << dir << "/overlay\n";
            argv = {"fluxbox", "-rc", dir + "/init"};
            break;
        }
        case Wm::icewm: {
            const std::string dir = m_home + "/.icewm";
            mkdir(dir.c_str(), 0755);
            std::ofstream(dir + "/preferences") << "ShowTaskBar=0\nTaskBarAutoHide=0\n";
            argv = {"icewm"};
            break;
        }
        case Wm::xfwm4:
        case Wm::xfwm4_compositing:
            // It reads its settings through xfconf, over a D-Bus session of its own.
            argv = {"dbus-run-session", "--", "xfwm4",
                    wm == Wm::xfwm4 ? "--compositor=off" : "--compositor=on",
                    "--sm-client-disable"};
            break;
        // Each reads its settings over a D-Bus session of its own; the GNOME
        // family from GSettings, here their defaults in memory, whatever HOME holds.
        case Wm::kwin_x11: argv = {"dbus-run-session", "--", "kwin_x11"}; break;
        case Wm::mutter: argv = {"dbus-run-session", "--", "mutter", "--x11"}; break;
        case Wm::muffin: argv = {"dbus-run-session", "--", "muffin"}; break;
        case Wm::marco: argv = {"dbus-run-session", "--", "marco"}; break;
        case Wm::i3:
            // No bar, and focus only where the tests ask for it; a user's rule
            // floats the windows the tests want floating.
            std::ofstream(config + "/i3") << "# i3 config file (v4)\n"
                                             "font pango:DejaVu Sans 8\n"
                                             "focus_follows_mouse no\n"
                                             "for_window [title=\"^Floating\"] floating enable\n";
            argv = {"i3", "-c", config + "/i3"};
            break;
        }
        // mutter as GNOME on Xorg starts it: --x11 --replace.
        if (replaced || wm == Wm::mutter)
            argv.push_back(wm == Wm::fluxbox ? "-replace" : "--replace");
        // An X11 session's type, as a display manager sets it: muffin 6.4 stops
        // with "Unsupported session type" without it.
        m_wm_process =
            Process(argv, m_display, m_home + "/wm.log",
                    {"HOME=" + m_home, "XDG_CONFIG_HOME=" + config,
                     "ICEWM_PRIVCFG=" + m_home + "/.icewm", "GSETTINGS_BACKEND=memory",
                     "NO_AT_BRIDGE=1", "XDG_RUNTIME_DIR=" + runtime, "XDG_SESSION_TYPE=x11"});
        if (replaced && !replaced->wait_exit(10000)) {
            m_failure = "the window manager did not hand over";
            return false;
        }
        // Running once the root names a check window that exists (one that has
        // ended leaves its name behind).
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        auto check_lives = [&] {
            const std::string id = property_string(m_root, check);
            if (id.size() != 4) return false;
            xcb_window_t w = 0;
            std::memcpy(&w, id.data(), 4);
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
            const bool lives = a != nullptr;
            std::free(a);
            return lives;
        };
        if (!eventually(check_lives, 10000)) {
            m_failure = "the window manager did not start";
            return false;
        }
        // A window manager names itself before it manages windows; a window
        // mapped in between stays unmapped. Ready is when a probe window gets WM_STATE.
        const xcb_atom_t wm_state = atom("WM_STATE");
        const bool ready = eventually(
            [&] {
                const xcb_window_t probe = xcb_generate_id(m_c);
                xcb_create_window(m_c, XCB_COPY_FROM_PARENT, probe, m_root, 0, 0, 1, 1, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
                xcb_map_window(m_c, probe);
                xcb_flush(m_c);
                const bool managed =
                    eventually([&] { return !property_string(probe, wm_state).empty(); }, 300);
                xcb_destroy_window(m_c, probe);
                sync();
                return managed;
            },
            10000);
        if (!ready) m_failure = "the window manager did not manage windows";
        m_wm = ready;
        return m_wm;
    }

    void walk(xcb_window_t w, int depth, const std::function<void(xcb_window_t)>& visit)
    {
        if (depth > 3) return;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr);
        if (!tree) return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        for (xcb_window_t child : list) {
            visit(child);
            walk(child, depth + 1, visit);
        }
    }

    bool m_ok = false;
    bool m_wm = false;
    Wm m_wm_kind = Wm::none;
    std::string m_failure;
    std::string m_display;
    std::string m_home;
    Process m_xvfb;
    Process m_xephyr;  // with heads: the nested server the tests talk to
    Process m_wm_process;
    std::deque<Process> m_clients;  // references stay valid as more start
    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_root = 0;
    uint32_t m_white = 0;
};

// Whether every server and window manager of the tests must start: set
// (ZANDREL_REQUIRE_SERVERS=1) where the run has installed them all, as the
// roots of other releases have, so that one that cannot start fails there.
inline bool servers_required()
{
    const char* required = std::getenv("ZANDREL_REQUIRE_SERVERS");
    return required && std::string(required) == "1";
}

// Skips the test when no X server (or window manager) can be had here; fails
// it where they are required.
#define XT_REQUIRE_SERVER(server)                                     \
    do {                                                              \
        if (!(server).ok()) {                                         \
            if (xt::servers_required()) FAIL() << (server).failure(); \
            GTEST_SKIP() << (server).failure();                       \
        }                                                             \
    } while (0)

// A dock window at `place` that reserves the edges `strut` names
// (_NET_WM_STRUT_PARTIAL's twelve values), mapped; returns once it shows and a
// window manager lists it among its clients (so that whoever watches the
// root has been told of it).
inline xcb_window_t create_dock(XServer& x, const Rect& place,
                                const std::array<uint32_t, 12>& strut)
{
    const xcb_window_t w = x.new_id();
    xcb_create_window(x.c(), XCB_COPY_FROM_PARENT, w, x.root(), static_cast<int16_t>(place.left),
                      static_cast<int16_t>(place.top), static_cast<uint16_t>(place.width()),
                      static_cast<uint16_t>(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dock = x.atom("_NET_WM_WINDOW_TYPE_DOCK");
    x.set_property(w, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &dock, 1);
    x.set_property(w, x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, strut.data(), 12);
    x.set_property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, "Dock", 4);
    xcb_map_window(x.c(), w);
    xcb_flush(x.c());
    eventually([&] {
        return x.seen(w).viewable &&
               (!x.has_wm() ||
                x.tool({"xprop", "-root", "_NET_CLIENT_LIST"}).find(hex(w)) != std::string::npos);
    });
    return w;
}

// _NET_WM_STRUT_PARTIAL's twelve values for a panel along the bottom edge.
inline std::array<uint32_t, 12> bottom_strut(int height, int first_x, int last_x)
{
    return {0,
            0,
            0,
            static_cast<uint32_t>(height),
            0,
            0,
            0,
            0,
            0,
            0,
            static_cast<uint32_t>(first_x),
            static_cast<uint32_t>(last_x)};
}

}  // namespace xt
