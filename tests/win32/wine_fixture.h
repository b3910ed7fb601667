// zandrel.exe under wine, on our own Xvfb with openbox: a wine prefix copied
// for each test from one pristine prefix (made once, with wine drawing the
// window frames itself, so that an X window is exactly its Win32 window
// rectangle), the suite's own Win32 target program, and helpers to find
// Zandrel's dialog, icon and question box and to click its controls. wine is
// stopped by its prefix at the end of each test, never by name.
#pragma once

#include <sys/file.h>

#include <memory>
#include <sstream>

#include "x11/zandrel_fixture.h"

namespace wt {

using namespace xt;

// The always-on-top check box of the main dialog, in dialog units (the
// buttons are the X11 tests' own).
inline constexpr Control kOnTop{19, 77, 104, 10};

// The main dialog's client area: 286 x 318 pixels, at 2 pixels a dialog unit.
inline constexpr int kClientW = 286, kClientH = 318;

// The environment of every wine process of a test: its own prefix, no D-Bus
// (wine's libdbus would start a session bus that outlives the prefix), no
// install prompts for Mono and Gecko, no device polling, no menu entries.
inline std::vector<std::string> wine_env(const std::string& prefix, const std::string& home)
{
    return {"WINEPREFIX=" + prefix,
            "WINEARCH=win64",
            "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree=;mshtml=;winebus.sys=d;winemenubuilder.exe=d",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-bus",
            "LC_ALL=C.UTF-8"};
}

// Runs a command with `env` to its end; its exit status.
inline int run_with(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& display, int timeout_ms = 120000)
{
    Process p(argv, display, "/dev/null", env);
    auto code = p.wait_exit(timeout_ms);
    return code ? *code : -1;
}

// The pristine prefix: made once in the build tree by whichever test comes
// first (the others wait on its lock), with Decorated=N.
inline std::string pristine_prefix(const std::string& display, const std::string& home)
{
    const std::string dir = std::string(ZANDREL_BINARY_DIR) + "/wine-pristine";
    const std::string ready = dir + "/.zandrel-ready";
    const int lock = open((dir + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    flock(lock, LOCK_EX);
    if (access(ready.c_str(), F_OK) != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        const auto env = wine_env(dir, home);
        run_with({"wine", "wineboot", "-i"}, env, display);
        run_with({"wineserver", "-w"}, env, display);
        run_with({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Decorated", "/t",
                  "REG_SZ", "/d", "N", "/f"},
                 env, display);
        run_with({"wineserver", "-k"}, env, display);
        run_with({"wineserver", "-w"}, env, display);
        if (std::filesystem::exists(dir + "/system.reg") &&
            read_file(dir + "/user.reg").find("\"Decorated\"=\"N\"") != std::string::npos) {
            std::ofstream(ready) << "made by the wine tests\n";
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return access(ready.c_str(), F_OK) == 0 ? dir : "";
}

class WineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every question and change of a wine program goes through wineserver,
        // which a loaded machine can keep waiting for seconds.
        default_wait_ms() = std::max(default_wait_ms(), 15000);
        m_server = std::make_unique<XServer>(Wm::openbox);
        XT_REQUIRE_SERVER(*m_server);
        const std::string pristine = pristine_prefix(x().display(), x().home());
        ASSERT_FALSE(pristine.empty()) << "no wine prefix could be made";
        m_prefix = x().home() + "/prefix";
        ASSERT_EQ(std::system(("cp -a '" + pristine + "' '" + m_prefix + "'").c_str()), 0);
        m_env = wine_env(m_prefix, x().home());
    }
    void TearDown() override
    {
        if (m_prefix.empty()) return;
        m_processes.clear();
        run_with({"wineserver", "-k"}, m_env, x().display(), 10000);
        run_with({"wineserver", "-w"}, m_env, x().display(), 10000);
    }

    XServer& x() { return *m_server; }

    // A wine program of the build, started with `args`; output to `log`.
    Process& wine(const std::string& exe, const std::vector<std::string>& args,
                  const std::string& log)
    {
        std::vector<std::string> argv{"wine", std::string(ZANDREL_WIN32_DIR) + "/" + exe};
        argv.insert(argv.end(), args.begin(), args.end());
        m_processes.push_back(std::make_unique<Process>(argv, x().display(), log, m_env));
        return *m_processes.back();
    }
    // Runs a wine tool (taskkill, reg) to its end; its exit status.
    int wine_tool(const std::vector<std::string>& args, int timeout_ms = 30000)
    {
        std::vector<std::string> argv{"wine"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_with(argv, m_env, x().display(), timeout_ms);
    }

    Process& start_zandrel(const std::vector<std::string>& args)
    {
        m_log = x().home() + "/zandrel-" + std::to_string(++m_runs) + ".log";
        return wine("zandrel.exe", args, m_log);
    }
    std::string log() const { return read_file(m_log); }

    // The suite's target: a window titled `title` with its rectangle at
    // `outer`, optionally with a child window over its client area; returns
    // its X window once it shows where asked.
    xcb_window_t start_target(const std::string& title, Rect outer, bool child = false,
                              Process** process = nullptr)
    {
        const xcb_window_t w = launch_target(title, outer, child, process);
        if (!w || !eventually([&] { return x().shown_at(w, outer); })) return 0;
        return w;
    }
    // The target with its window rectangle asked at `outer` in its own units,
    // which a system that scales programs unaware of the DPI scales; its X
    // window once it shows, wherever that is.
    xcb_window_t start_scaled_target(const std::string& title, Rect outer)
    {
        const xcb_window_t w = launch_target(title, outer, false, nullptr);
        if (!w || !eventually([&] { return x().seen(w).viewable; })) return 0;
        return w;
    }
    // The visible frame that DWM reports for the last target started, as the
    // target reads it; nullopt where DWM does not answer.
    std::optional<Rect> target_frame()
    {
        const size_t seen = count_lines(target_log(), "frame ");
        tell_target("frame");
        std::string line;
        eventually([&] {
            const std::string log = target_log();
            if (count_lines(log, "frame ") <= seen) return false;
            const size_t at = log.rfind("frame ");
            line = log.substr(at, log.find('\n', at) - at);
            return true;
        });
        Rect r;
        if (std::sscanf(line.c_str(), "frame %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) !=
            4)
            return std::nullopt;
        return r;
    }
    // wine's dpi (LogPixels), in force for the programs started after it.
    void set_dpi(int dpi)
    {
        ASSERT_EQ(wine_tool({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                             "REG_DWORD", "/d", std::to_string(dpi), "/f"}),
                  0);
        run_with({"wineserver", "-k"}, m_env, x().display(), 10000);
        run_with({"wineserver", "-w"}, m_env, x().display(), 10000);
    }
    // Sends a command line to the last target started.
    void tell_target(const std::string& line)
    {
        if (m_target_in >= 0) {
            const std::string l = line + "\n";
            (void)!write(m_target_in, l.data(), l.size());
        }
    }
    std::string target_log() const { return read_file(m_target_log); }

    // Zandrel's windows as wine shows them: the dialog (a dialog-type window
    // of zandrel.exe) and the icon window (its normal-type window with a
    // caption; the IME's and the display watch's are not ours to look at).
    xcb_window_t zandrel_window(bool dialog)
    {
        const std::string ids = x().tool({"xdotool", "search", "--classname", "zandrel.exe"});
        std::istringstream in(ids);
        const std::string type =
            dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL";
        for (unsigned long id; in >> id;) {
            const auto w = static_cast<xcb_window_t>(id);
            const std::string name = x().property_string(w, XCB_ATOM_WM_NAME);
            if (name.empty() || name == "Default IME") continue;
            const std::string t =
                x().tool({"xprop", "-id", std::to_string(id), "_NET_WM_WINDOW_TYPE"});
            if (t.find(type) != std::string::npos) return w;
        }
        return 0;
    }
    xcb_window_t dialog() { return zandrel_window(true); }
    xcb_window_t icon() { return zandrel_window(false); }
    std::string caption(xcb_window_t w)
    {
        return w ? x().property_string(w, x().atom("_NET_WM_NAME")) : "(no window)";
    }
    bool attached_to(const std::string& title)
    {
        const std::string expected = "Zandrel -> " + title;
        return caption(dialog()) == expected && caption(icon()) == expected;
    }
    bool iconic(xcb_window_t w)
    {
        return w &&
               x().tool({"xprop", "-id", hex(w), "WM_STATE"}).find("Iconic") != std::string::npos;
    }
    // Folded: the dialog hidden and the icon shown minimised.
    bool folded()
    {
        const xcb_window_t d = dialog();
        return d && !x().seen(d).viewable && iconic(icon());
    }
    bool dialog_shown()
    {
        const xcb_window_t d = dialog();
        return d && x().seen(d).viewable;
    }
    // Restores the folded program from its icon the way a task bar does (a
    // request to activate it): true once the dialog shows and the icon does not.
    bool restore_from_icon()
    {
        if (!eventually([&] { return folded(); })) return false;
        x().xdotool({"windowactivate", hex(icon())});
        return eventually([&] { return dialog_shown() && !x().seen(icon()).viewable; });
    }
    bool above(xcb_window_t w)
    {
        return x().net_wm_state(w).find("_NET_WM_STATE_ABOVE") != std::string::npos;
    }

    void pointer_to(Point p) { x().pointer_to(p.x, p.y); }
    // Somewhere no target and no dialog of the tests lies.
    void pointer_away() { x().pointer_to(620, 10); }
    void click_at(Point p)
    {
        pointer_to(p);
        x().xdotool({"click", "1"});
    }
    // The dialog's client area: wine draws the frame inside the X window, with
    // the same border left, right and below.
    Rect client_of(xcb_window_t w, int scale = 1)
    {
        const Rect outer = x().seen(w).outer;
        const int border = (outer.width() - kClientW * scale) / 2;
        return Rect{outer.left + border, outer.bottom - border - kClientH * scale,
                    outer.right - border, outer.bottom - border};
    }
    // A click in the middle of a control of the main dialog, drawn at `scale`.
    void click(const Control& c, int scale = 1)
    {
        const Rect client = client_of(dialog(), scale);
        click_at(
            {client.left + scale * (2 * c.x + c.width), client.top + scale * (2 * c.y + c.height)});
    }
    // Keys reach wine only while one of its windows has the X focus.
    void focus(xcb_window_t w)
    {
        x().xdotool({"windowactivate", "--sync", hex(w)});
        eventually([&] {
            return x().tool({"xdotool", "getwindowfocus"}).find(std::to_string(w)) !=
                   std::string::npos;
        });
    }
    // The pointer off the target, to this suite's place away from everything.
    testing::AssertionResult step_off(xcb_window_t target)
    {
        return stays_put_after(x(), target, [&] { pointer_away(); });
    }

    std::unique_ptr<XServer> m_server;
    std::string m_prefix;
    std::vector<std::string> m_env;

private:
    xcb_window_t launch_target(const std::string& title, Rect outer, bool child, Process** process)
    {
        std::vector<std::string> args{title, std::to_string(outer.left), std::to_string(outer.top),
                                      std::to_string(outer.width()),
                                      std::to_string(outer.height())};
        if (child) args.push_back("child");
        // Commands reach the target through a pipe of ours on its stdin.
        m_target_log = x().home() + "/target-" + std::to_string(++m_runs) + ".log";
        Process& p = wine_with_stdin("win32_target.exe", args, m_target_log);
        if (process) *process = &p;
        xcb_window_t w = 0;
        if (!eventually([&] { return (w = x().find_client(title)) != 0; }, 20000)) return 0;
        return w;
    }
    // How many lines of `text` begin with `prefix`.
    static size_t count_lines(const std::string& text, const std::string& prefix)
    {
        size_t n = text.rfind(prefix, 0) == 0 ? 1 : 0;
        for (size_t at = text.find("\n" + prefix); at != std::string::npos;
             at = text.find("\n" + prefix, at + 1))
            ++n;
        return n;
    }

    Process& wine_with_stdin(const std::string& exe, const std::vector<std::string>& args,
                             const std::string& log)
    {
        int fds[2];
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
        std::vector<std::string> argv{"wine", std::string(ZANDREL_WIN32_DIR) + "/" + exe};
        argv.insert(argv.end(), args.begin(), args.end());
        // The child's stdin is the pipe: it is dup'ed over /dev/null in the
        // child through a small shell, which keeps Process as it is.
        std::string command = "exec";
        for (const std::string& a : argv) command += " '" + a + "'";
        command += " <&" + std::to_string(fds[0]);
        m_processes.push_back(std::make_unique<Process>(
            std::vector<std::string>{"sh", "-c", command}, x().display(), log, m_env));
        if (fds[0] >= 0) close(fds[0]);
        if (m_target_in >= 0) close(m_target_in);
        m_target_in = fds[1];
        return *m_processes.back();
    }

    std::vector<std::unique_ptr<Process>> m_processes;
    std::string m_log;
    std::string m_target_log;
    int m_target_in = -1;
    int m_runs = 0;
};

}  // namespace wt
