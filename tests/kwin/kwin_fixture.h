// A headless KWin for the tests, one per test binary: a copy of kwin_wayland
// (the installed one carries a file capability that a sandbox may refuse to
// exec) with the virtual backend and XWayland, private system and session
// buses, runtime folder, HOME and XDG folders, and the variables a Plasma
// login sets; our script installed in XDG_DATA_HOME and enabled in kwinrc
// before KWin starts; native GTK 3 targets on Wayland. The hands are KWin's
// fake-input protocol (tests/kwin/fake_input); the eyes are one-shot scripts
// that report what KWin itself says of its windows back to the test over the
// session bus.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "compositor/session.h"

namespace kt {

using xt::eventually;
using xt::holds_for;
using xt::Point;
using xt::Process;
using xt::read_file;
using xt::Rect;

inline constexpr int kScreenW = 1280, kScreenH = 720;  // each output
// Evdev codes, as the fake keyboard takes them.
inline constexpr int kKeyF7 = 65, kKeyLeftCtrl = 29, kKeyRightCtrl = 97, kButtonLeft = 272;

using xt::center;
inline Rect rect_of(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }
inline Rect at(Point p, const Rect& size) { return xt::at(p.x, p.y, size); }

// What KWin says of a window.
struct Frame {
    bool found = false;
    Rect rect;
    bool minimized = false;
    bool above = false;
    bool active = false;
};

class Kwin {
public:
    static bool installed()
    {
        return std::filesystem::exists("/usr/bin/kwin_wayland") &&
               std::system("command -v Xwayland >/dev/null 2>&1") == 0;
    }

    static Kwin& get()
    {
        static Kwin kwin;
        return kwin;
    }

    bool ok() const { return m_failure.empty(); }
    const std::string& failure() const { return m_failure; }
    const std::string& dir() const { return m_dir; }
    const std::string& display() const { return m_display; }
    const std::vector<std::string>& env() const { return m_env; }

    Process start(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
                  std::vector<std::string> env = {}) const
    {
        env.insert(env.begin(), m_env.begin(), m_env.end());
        return Process(argv, m_display, output, env);
    }

    // --- The eyes: a one-shot script whose `result` comes back as JSON ------------
    std::string ask(const std::string& body) const
    {
        const int token = ++m_token;
        const std::string name = "zandrel-test-" + std::to_string(token);
        const std::string path = m_dir + "/" + name + ".js";
        std::ofstream(path) << kPreamble << "var result = (function (workspace) {" << body
                            << "})(workspace527);\n"
                            << "callDBus('" << kTestName << "', '/org/zandrel/KWinTest', "
                            << "'org.zandrel.KWinTest1', 'Answer', '" << token
                            << "', JSON.stringify(result === undefined ? null : result));\n";
        call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
             g_variant_new("(ss)", path.c_str(), name.c_str()), "(i)");
        call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start", nullptr, nullptr);
        std::string answer;
        {
            std::unique_lock<std::mutex> guard(m_answers->lock);
            m_answers->arrived.wait_for(guard, std::chrono::seconds(5), [&] {
                return m_answers->text.count(std::to_string(token)) != 0;
            });
            auto it = m_answers->text.find(std::to_string(token));
            if (it != m_answers->text.end()) answer = it->second;
            m_answers->text.erase(std::to_string(token));
        }
        call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
             g_variant_new("(s)", name.c_str()), "(b)");
        std::filesystem::remove(path);
        return answer;
    }

    Frame frame(const std::string& title) const
    {
        const std::string a =
            ask("var c = byTitle(" + js_string(title) +
                "); if (!c) return [0]; var f = c.frameGeometry;"
                " return [1, f.x, f.y, f.width, f.height, c.minimized ? 1 : 0, c.keepAbove ? 1 : 0,"
                " activeWindow() === c ? 1 : 0];");
        int v[8] = {};
        if (std::sscanf(a.c_str(), "[%d,%d,%d,%d,%d,%d,%d,%d]", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7]) != 8)
            return Frame{};
        return Frame{true, rect_of(v[1], v[2], v[3], v[4]), v[5] != 0, v[6] != 0, v[7] != 0};
    }
    // Places a window's frame at `p`, size kept, until KWin says it is there.
    bool place(const std::string& title, Point p) const
    {
        return eventually([&] {
            ask("var c = byTitle(" + js_string(title) + "); if (c) c.frameGeometry = {x: " +
                std::to_string(p.x) + ", y: " + std::to_string(p.y) +
                ", width: c.frameGeometry.width, height: c.frameGeometry.height};");
            const Frame f = frame(title);
            return f.found && f.rect.left == p.x && f.rect.top == p.y;
        });
    }
    // Activates a window as the task manager does a click on it: shown again
    // if it was minimised, then made the active one.
    void activate(const std::string& caption) const
    {
        ask("var c = byTitle(" + js_string(caption) +
            "); if (c) { c.minimized = false; setActive(c); }");
    }
    bool script_loaded() const
    {
        Variant r = call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
                         g_variant_new("(s)", "zandrel"), "(b)");
        gboolean yes = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &yes);
        return yes;
    }
    bool screenshot(const std::string& png) const;

    struct VariantUnref {
        void operator()(GVariant* v) const { g_variant_unref(v); }
    };
    using Variant = std::unique_ptr<GVariant, VariantUnref>;
    Variant call(const char* name, const char* path, const char* iface, const char* method,
                 GVariant* params, const char* type) const
    {
        return Variant(g_dbus_connection_call_sync(m_bus, name, path, iface, method, params,
                                                   type ? G_VARIANT_TYPE(type) : nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
    }
    GDBusConnection* bus() const { return m_bus; }

    static std::string js_string(const std::string& s)
    {
        std::string out = "'";
        for (char c : s) {
            if (c == '\'' || c == '\\') out += '\\';
            out += c;
        }
        return out + "'";
    }

    // The KWin version the tests run on: 5 or 6 (its major number).
    int version() const { return m_version; }

private:
    static constexpr char kTestName[] = "org.zandrel.KWinTest";
    // What a one-shot script has before its body. Plasma 6 renamed the window
    // list and the active window, and takes an output and a desktop object
    // where 5.27 took numbers: windowList(), activeWindow() and setActive()
    // use the running version's names, and the body sees a `workspace` that
    // also answers to 5.27's. KWin tells windows of one caption apart with " <2>"
    // and a left-to-right mark, which byTitle() leaves out.
    static constexpr char kPreamble[] = R"js(
var v6 = typeof workspace.windowList === 'function';
function windowList() { return v6 ? workspace.windowList() : workspace.clientList(); }
function activeWindow() { return v6 ? workspace.activeWindow : workspace.activeClient; }
function setActive(c) { if (v6) workspace.activeWindow = c; else workspace.activeClient = c; }
function byTitle(t) {
    var l = windowList();
    for (var i = 0; i < l.length; ++i)
        if (String(l[i].caption).replace(/ <[0-9]+>\u200e$/, '') === t) return l[i];
    return null;
}
var workspace527 = !v6 ? workspace : new Proxy({}, {
    get: function (_, name) {
        if (name === 'clientList') return windowList;
        if (name === 'activeClient') return workspace.activeWindow;
        if (name === 'clientArea') {
            return function (kind, output, desktop) {
                if (typeof output === 'number') output = workspace.screens[output];
                if (typeof desktop === 'number') desktop = workspace.desktops[desktop - 1];
                return workspace.clientArea(kind, output, desktop);
            };
        }
        var v = workspace[name];
        return typeof v === 'function' ? v.bind(workspace) : v;
    },
    set: function (_, name, value) {
        workspace[name === 'activeClient' ? 'activeWindow' : name] = value;
        return true;
    },
});
)js";

    struct Answers {
        std::mutex lock;
        std::condition_variable arrived;
        std::map<std::string, std::string> text;
        GDBusConnection* bus = nullptr;
    };

    static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* m, gboolean incoming,
                                    gpointer data)
    {
        auto* answers = static_cast<Answers*>(data);
        const char* member = g_dbus_message_get_member(m);
        if (!incoming || g_dbus_message_get_message_type(m) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
            !member || std::strcmp(member, "Answer") != 0)
            return m;
        GVariant* body = g_dbus_message_get_body(m);
        if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)"))) {
            const gchar *token, *text;
            g_variant_get(body, "(&s&s)", &token, &text);
            std::lock_guard<std::mutex> guard(answers->lock);
            answers->text[token] = text;
            answers->arrived.notify_all();
        }
        GDBusMessage* reply = g_dbus_message_new_method_reply(m);
        g_dbus_connection_send_message(answers->bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(reply);
        g_object_unref(m);
        return nullptr;
    }

    Kwin()
    {
        namespace fs = std::filesystem;
        m_dir = ct::make_session_dir(
            "zandrel-kwin", {"run", "home", "config", "data/kwin/scripts", "cache", "bin"});
        const std::string socket = "kwin-zandrel-" + std::to_string(getpid());
        // The copy, which runs where the installed binary may not (see above).
        const std::string kwin = m_dir + "/bin/kwin_wayland";
        std::error_code copied;
        fs::copy_file("/usr/bin/kwin_wayland", kwin, copied);
        m_version = version_of(kwin);
        m_env = ct::session_env(
            m_dir, socket,
            {"XDG_CURRENT_DESKTOP=KDE", "XDG_SESSION_DESKTOP=KDE", "KDE_FULL_SESSION=true",
             "KDE_SESSION_VERSION=" + std::to_string(m_version),
             "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"});
        if (!ct::start_buses(m_dir, m_buses, m_env)) {
            m_failure = "the private D-Bus daemons did not start";
            return;
        }
        if (!install_script()) return;
        m_bus = ct::connect_session_bus(m_dir, nullptr);
        if (!m_bus) {
            m_failure = "no session bus";
            return;
        }
        m_answers->bus = m_bus;
        g_dbus_connection_add_filter(m_bus, on_message, m_answers.get(), nullptr);
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
             g_variant_new("(su)", kTestName, 4u), "(u)");

        // KWin starts the program given after its options once Wayland and
        // XWayland are up, with DISPLAY set: that is how XWayland's display is
        // learnt. It then waits for good in a session of its own, out of KWin's
        // group, so its pid is kept for the end.
        const std::string tell = m_dir + "/bin/tell-display";
        std::ofstream(tell) << "#!/bin/sh\necho $$ > " << m_dir << "/tell.pid\necho \"$DISPLAY\" > "
                            << m_dir << "/display.tmp\nmv " << m_dir << "/display.tmp " << m_dir
                            << "/display\nexec sleep 1000000\n";
        fs::permissions(tell, fs::perms::owner_all);
        m_kwin = Process({kwin, "--virtual", "--xwayland", "--socket", socket, "--width",
                          std::to_string(kScreenW), "--height", std::to_string(kScreenH),
                          "--output-count", "2", "--no-lockscreen", "--no-kactivities", tell},
                         "", m_dir + "/kwin.log", m_env);
        if (!eventually([&] { return fs::exists(m_dir + "/display") || !m_kwin.running(); },
                        30000) ||
            !m_kwin.running()) {
            m_failure = "kwin_wayland did not come up: " + read_file(m_dir + "/kwin.log");
            return;
        }
        m_display = read_file(m_dir + "/display");
        while (!m_display.empty() && (m_display.back() == '\n' || m_display.back() == ' '))
            m_display.pop_back();
        if (!eventually([&] { return script_loaded(); }, 10000))
            m_failure = "our script was not loaded at start: " + read_file(m_dir + "/kwin.log");
    }

    ~Kwin()
    {
        m_kwin.kill_group();
        if (const int tell = std::atoi(read_file(m_dir + "/tell.pid").c_str()); tell > 0)
            kill(tell, SIGKILL);
        ct::end_session(m_dir, m_bus, m_buses);
    }

    // The major number of `KWIN --version` ("kwin 6.3.6"); 5 if it says none.
    static int version_of(const std::string& kwin)
    {
        int major = 5;
        if (FILE* p = popen((kwin + " --version 2>/dev/null").c_str(), "r")) {
            char line[128] = {};
            if (std::fgets(line, sizeof line, p)) std::sscanf(line, "kwin %d", &major);
            pclose(p);
        }
        return major;
    }

    // The script where KWin looks for it, enabled as System Settings enables it.
    bool install_script()
    {
        namespace fs = std::filesystem;
        const std::string to = m_dir + "/data/kwin/scripts/zandrel";
        std::error_code ec;
        fs::create_directories(to + "/contents/code", ec);
        fs::copy_file(ZANDREL_SOURCE_DIR "/kwin-script/metadata.json", to + "/metadata.json", ec);
        if (!ec)
            fs::copy_file(ZANDREL_SOURCE_DIR "/kwin-script/contents/code/main.js",
                          to + "/contents/code/main.js", ec);
        if (ec) {
            m_failure = "cannot install the script: " + ec.message();
            return false;
        }
        // No animations, so that a minimised window is at once.
        std::ofstream(m_dir + "/config/kwinrc") << "[Plugins]\nzandrelEnabled=true\n";
        return true;
    }

    std::string m_dir;
    std::string m_failure;
    std::vector<std::string> m_env;
    std::string m_display;
    std::vector<Process> m_buses;
    Process m_kwin;
    GDBusConnection* m_bus = nullptr;
    std::unique_ptr<Answers> m_answers = std::make_unique<Answers>();
    mutable int m_token = 0;
    int m_version = 5;
};

// The fake-input client, kept for a whole test and driven over a pipe.
class Hands {
public:
    explicit Hands(const Kwin& kwin)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        xt::ChildEnvironment environment("", kwin.env());
        char* const argv[] = {const_cast<char*>(FAKE_INPUT_PATH), nullptr};
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execve(FAKE_INPUT_PATH, argv, environment.get());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_to = fdopen(in[1], "w");
        m_from = fdopen(out[0], "r");
    }
    ~Hands()
    {
        if (m_to) fclose(m_to);
        if (m_from) fclose(m_from);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool say(const std::string& line)
    {
        if (!m_to || !m_from) return false;
        std::fprintf(m_to, "%s\n", line.c_str());
        std::fflush(m_to);
        char answer[16] = {};
        return std::fgets(answer, sizeof answer, m_from) && std::strncmp(answer, "ok", 2) == 0;
    }
    bool move(Point p) { return say("move " + std::to_string(p.x) + " " + std::to_string(p.y)); }
    bool key(int code, bool down)
    {
        return say("key " + std::to_string(code) + (down ? " 1" : " 0"));
    }
    bool button(int code, bool down)
    {
        return say("button " + std::to_string(code) + (down ? " 1" : " 0"));
    }

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};

// Each test: the zandrel binary in the shared KWin, the fake-input client,
// and targets of its own, all ended when the test ends. Besides its own, it
// has what the scenarios that every compositor runs ask of it
// (compositor/scenarios.h).
class KwinTest : public ct::SessionTest<Kwin>, public ct::Steps<KwinTest> {
    friend class ct::Steps<KwinTest>;

public:
    // Evdev codes, as the fake keyboard takes them.
    using Key = int;
    static constexpr Key kPickKey = kKeyF7;
    static constexpr std::array<Key, 2> kCtrlKeys{kKeyLeftCtrl, kKeyRightCtrl};
    static constexpr int kScreenW = kt::kScreenW, kScreenH = kt::kScreenH;  // the first output
    // Where the targets start: clear of every corner and of the centre, where
    // KWin puts a new window and our dialog.
    static constexpr Point kHome{300, 200};
    // The script sees a killed zandrel gone at its next heartbeat: a target
    // it no longer guards that stays put this long is not going to move.
    static constexpr int kForgetMs = 2000;
    // foot 1.13 was never seen to map a window on KWin 5.27's virtual output.
    static constexpr std::array<ct::Client, 1> kHideClients{ct::Client::gtk};
    // The main dialog's client size.
    static constexpr int kDialogW = 286, kDialogH = 318;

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
        for (Key key : m_held) m_hands->key(key, false);
        m_zandrel.kill_group();
        m_targets.clear();
        // A killed program's shortcuts and homes are the script's to drop:
        // wait until it has, so that the next test starts from nothing.
        eventually([&] { return !name_owned(); });
        m_hands.reset();
    }

    const Kwin& kwin() { return Kwin::get(); }
    Frame frame(const std::string& title) { return kwin().frame(title); }
    bool place_target(const std::string& title, Point at) { return kwin().place(title, at); }

    // A GTK 3 window as a native Wayland client (or on XWayland), placed at `at`.
    Frame start_gtk(const std::string& title, Point at, bool wayland = true)
    {
        return start_target({"/usr/bin/python3", ZANDREL_SOURCE_DIR "/tests/gnome/target.py",
                             title, "300", "200", keylog(title)},
                            title, at, {wayland ? "GDK_BACKEND=wayland" : "GDK_BACKEND=x11"});
    }
    Frame start_native(ct::Client, const std::string& title, Point at)
    {
        return start_gtk(title, at);
    }
    Frame start_x11(const std::string& title, Point at) { return start_gtk(title, at, false); }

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
    void hold(Key key)
    {
        m_hands->key(key, true);
        m_held.push_back(key);
    }
    void release(Key key)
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
    // F7 is some program's global shortcut in kglobalaccel.
    bool f7_taken()
    {
        auto r = kwin().call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                             "isGlobalShortcutAvailable",
                             g_variant_new("(is)", 0x01000036, "other"), "(b)");
        gboolean available = TRUE;
        if (r) g_variant_get(r.get(), "(b)", &available);
        return !available;
    }
    // The target activated as the task manager does a click on it.
    bool focus(const std::string& name)
    {
        kwin().activate(name);
        return eventually([&] { return kwin().frame(name).active; });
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
    // A click on a control of our dialog captioned `caption`, at a point of
    // its client area, through the fake pointer: the decoration's borders are
    // as wide at the bottom as at the sides.
    void click_in_dialog(const std::string& caption, Point control)
    {
        const Rect frame = kwin().frame(caption).rect;
        const int border = (frame.width() - kDialogW) / 2;
        pointer_to({frame.left + border + control.x, frame.bottom - border - kDialogH + control.y});
        m_hands->button(kButtonLeft, true);
        m_hands->button(kButtonLeft, false);
    }
    // The dialog folded into its minimised window, which the task manager
    // shows; activated there, it comes back at its full size.
    bool folded(const std::string& caption) { return kwin().frame(caption).minimized; }
    void unfold(const std::string& caption) { kwin().activate(caption); }
    bool unfolded(const std::string& caption)
    {
        const Frame f = kwin().frame(caption);
        return f.found && !f.minimized && f.rect.height() > 300;
    }

    // The script enabled or not in kwinrc, as System Settings does it.
    bool set_service(bool on)
    {
        std::ofstream(kwin().dir() + "/config/kwinrc")
            << "[Plugins]\nzandrelEnabled=" << (on ? "true" : "false") << "\n";
        kwin().call("org.kde.KWin", "/KWin", "org.kde.KWin", "reconfigure", nullptr, nullptr);
        return eventually([&] { return kwin().script_loaded() == on; });
    }
    // The one line zandrel writes without the script says how to enable it.
    testing::AssertionResult says_how_to_enable(const std::string& message)
    {
        if (message.find("zandrelEnabled=true") == std::string::npos ||
            message.find("KWin Scripts") == std::string::npos)
            return testing::AssertionFailure() << message;
        return testing::AssertionSuccess();
    }
    // On X11 the XWayland target dodges.
    testing::AssertionResult dodged_on_x11(const std::string& name, const Rect& start)
    {
        if (eventually([&] { return kwin().frame(name).rect.left != start.left; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << testing::PrintToString(kwin().frame(name).rect);
    }

    std::unique_ptr<Hands> m_hands;

private:
    Frame start_target(const std::vector<std::string>& argv, const std::string& title, Point at,
                       const std::vector<std::string>& env = {})
    {
        m_targets.push_back(kwin().start(argv, keylog(title) + ".log", env));
        if (!eventually([&] { return kwin().frame(title).found; }, 15000)) return Frame{};
        if (!kwin().place(title, at)) return Frame{};
        return kwin().frame(title);
    }

    std::vector<Process> m_targets;
    std::vector<Key> m_held;
};

}  // namespace kt
