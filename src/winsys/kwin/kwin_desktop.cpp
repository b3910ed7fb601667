// The KWin desktop: foreign windows, the pointer and the monitors from what the
// KWin script last told the bridge; commands to the script through it; F7 and
// CTRL from kglobalaccel; our own top-levels, the clock and the wait on the
// X11 desktop beneath.
#include "winsys/kwin/kwin_desktop.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "winsys/compositor/gdbus.h"
#include "winsys/compositor/over_own.h"
#include "winsys/kwin/bridge.h"
#ifdef ZANDREL_HAVE_KEYSTATE
#include "winsys/kwin/keystate.h"
#endif

namespace winsys::kwin {

const char kScriptName[] = "zandrel";

namespace {

using compositor::equal_ignoring_ascii_case;
using compositor::ErrorPtr;
using compositor::Variant;

const char kBusName[] = "org.zandrel.KWin";
// A call that takes longer than this finds KWin hung: the answer is "none".
constexpr int kCallTimeoutMs = 1000;
// The script looks for our bus name as soon as we ask it to, and lets a dead
// owner go about half a second after it died: a start right after a crash
// waits for that. Without our asking it looks once per 10 s, which a start
// does not wait for.
constexpr int kFirstTickMs = 4000;
// The script's shortcut (of KWin's component, with no key) that makes it look
// for the owner of our bus name at once.
const char kWakeShortcut[] = "Zandrel Started";
// How long the program waits at exit for the script to run what it queued.
constexpr int kFlushMs = 1500;
// Qt's key codes, as kglobalaccel takes them, and its registration flags.
constexpr int32_t kQtKeyF7 = 0x01000036;
constexpr int32_t kQtKeyControl = 0x01000021;
constexpr uint32_t kSetPresent = 2, kNoAutoloading = 4;
// F7 goes back once the program has read the input this many times without
// asking for F7.
constexpr int kF7QuietReads = 2;

Variant call(GDBusConnection* bus, const char* name, const char* path, const char* iface,
             const char* method, GVariant* params, const char* reply_type, GError** error)
{
    return Variant(g_dbus_connection_call_sync(
        bus, name, path, iface, method, params, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, error));
}

Variant bus_call(GDBusConnection* bus, const char* method, GVariant* params, const char* type)
{
    return call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                method, params, type, nullptr);
}

std::string owner_of(GDBusConnection* bus, const char* name)
{
    Variant r = bus_call(bus, "GetNameOwner", g_variant_new("(s)", name), "(s)");
    if (!r) return {};
    const gchar* owner = nullptr;
    g_variant_get(r.get(), "(&s)", &owner);
    return owner;
}

// Kglobalaccel's name of one of our shortcuts.
GVariant* action_id(Bridge::Shortcut s)
{
    const char* action = s == Bridge::Shortcut::pick ? "pick" : "ctrl";
    const char* friendly = s == Bridge::Shortcut::pick ? "Pick the window under the pointer"
                                                       : "Work in the attached window";
    const char* parts[] = {kScriptName, action, "Zandrel", friendly};
    return g_variant_new_strv(parts, 4);
}

class KwinDesktop final : public compositor::OverOwnDesktop {
public:
    KwinDesktop(GDBusConnection* bus, std::unique_ptr<Bridge> bridge, std::unique_ptr<Desktop> own)
        : OverOwnDesktop(std::move(own)), m_bus(bus), m_bridge(std::move(bridge))
    {
#ifdef ZANDREL_HAVE_KEYSTATE
        m_keystate = KeyState::open();
        const bool keystate = m_keystate != nullptr;
#else
        const bool keystate = false;
#endif
        // Plasma 6's global shortcuts say a bare CTRL is released as soon as
        // it is pressed: there, only the keystate tells that CTRL is held.
        const char* plasma = std::getenv("KDE_SESSION_VERSION");
        if (!keystate && plasma && std::atoi(plasma) >= 6)
            std::fprintf(stderr,
                         "zandrel: KWin does not let zandrel read the keyboard's state "
                         "(org_kde_kwin_keystate), so holding CTRL may not keep the window in "
                         "place; it lets programs whose zandrel.desktop names that interface\n");
    }

    // What was queued goes to the script before the program ends, and last
    // the word that it ends, so that the script serves the next one at once;
    // the shortcuts go back to the applications.
    ~KwinDesktop() override
    {
        set_shortcut(Bridge::Shortcut::pick, false);
        set_shortcut(Bridge::Shortcut::ctrl, false);
        m_bridge->queue("bye", "");
        if (!m_bridge->flush(kFlushMs))
            std::fprintf(stderr, "zandrel: the KWin script did not take the last commands\n");
        m_bridge.reset();
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }

    // --- The screen, the pointer, the keyboard ---------------------------------

    std::vector<Monitor> monitors() override
    {
        const ScriptState& s = state();
        return s.monitors.empty() ? m_own->monitors() : s.monitors;
    }

    int scale() override { return m_own->scale(); }

    Point cursor_pos() override
    {
        m_input_read = true;
        return state().cursor;
    }

    // F7 is a global shortcut while the program waits for a pick: taken when
    // the program asks, given back once it attached or stopped asking. CTRL
    // comes from KWin's keystate where KWin gives it, else it is a shortcut
    // while a target is attached. A script reads neither key.
    bool key_down(Key key) override
    {
        m_input_read = true;
        switch (key) {
        case Key::shift: return false;
        case Key::control: return control_down();
        case Key::f7:
            m_f7_asked = true;
            if (m_homes.empty() && !m_pick_set) set_shortcut(Bridge::Shortcut::pick, true);
            return m_bridge->key_down(Bridge::Shortcut::pick);
        }
        return false;
    }

    // --- Any window, foreign or ours ---------------------------------------------

    NativeId window_at(Point p) override
    {
        const ScriptWindow* top = nullptr;
        for (const ScriptWindow& w : state().windows) {
            if (w.minimized || !w.on_desktop || !w.frame.contains(p)) continue;
            if (!top || w.stacking > top->stacking) top = &w;
        }
        return top ? native_of(*top) : 0;
    }

    bool exists(NativeId w) override { return foreign(w) ? find(w) != nullptr : m_own->exists(w); }

    std::optional<Rect> outer_rect(NativeId w) override
    {
        if (!foreign(w)) return m_own->outer_rect(w);
        if (const ScriptWindow* i = find(w)) return i->frame;
        return std::nullopt;
    }

    std::optional<std::string> title(NativeId w) override
    {
        if (!foreign(w)) return m_own->title(w);
        if (const ScriptWindow* i = find(w)) return i->title;
        return std::nullopt;
    }

    std::optional<Placement> placement(NativeId w) override
    {
        if (!foreign(w)) return m_own->placement(w);
        const ScriptWindow* i = find(w);
        if (!i) return std::nullopt;
        return i->minimized   ? Placement::minimized
               : i->maximized ? Placement::maximized
                              : Placement::normal;
    }

    NativeId find_toplevel(std::string_view wanted) override
    {
        const ScriptWindow* top = nullptr;
        for (const ScriptWindow& w : state().windows) {
            if (of_ours(w) || !equal_ignoring_ascii_case(w.title, wanted)) continue;
            if (!top || w.stacking > top->stacking) top = &w;
        }
        return top ? native_of(*top) : 0;
    }

    NativeId parent(NativeId w) override { return foreign(w) ? 0 : m_own->parent(w); }

    // A command takes effect when the script runs it; until its next Tick says
    // where the window is, the program reads what it asked for.
    bool move(NativeId w, Rect outer) override
    {
        if (!foreign(w)) return m_own->move(w, outer);
        ScriptWindow* i = find(w);
        if (!i) return false;
        m_bridge->queue("move", i->id, {outer.left, outer.top, outer.width(), outer.height()});
        i->frame = outer;
        return true;
    }

    // Hiding is minimising, as on GNOME: nothing else takes a window off the
    // screen of a Wayland compositor.
    bool set_visible(NativeId w, bool visible) override
    {
        if (!foreign(w)) return m_own->set_visible(w, visible);
        ScriptWindow* i = find(w);
        if (!i) return false;
        m_bridge->queue("minimize", i->id, {visible ? 0 : 1});
        i->minimized = !visible;
        if (visible)
            m_hidden.erase(w);
        else
            m_hidden.insert(w);
        return true;
    }

    // As on X11, a window that does not show is not activated: a foreign one
    // hidden here, or one of ours shown minimised.
    NativeId activate(NativeId w) override
    {
        const NativeId before = active_window();
        if (foreign(w) ? m_hidden.count(w) != 0 : m_own->placement(w) == Placement::minimized)
            return before;
        const ScriptWindow* i = foreign(w) ? find(w) : kwin_window_of_ours(w);
        if (!i) return foreign(w) ? 0 : m_own->activate(w);
        m_bridge->queue("activate", i->id);
        m_state.active = i->id;
        return before;
    }

    NativeId active_window() override
    {
        const ScriptState& s = state();
        if (s.active.empty()) return 0;
        for (const ScriptWindow& w : s.windows)
            if (w.id == s.active) return native_of(w);
        return 0;
    }

    bool set_topmost(NativeId w, bool topmost) override
    {
        if (!foreign(w)) return m_own->set_topmost(w, topmost);
        ScriptWindow* i = find(w);
        if (!i) return false;
        m_bridge->queue("above", i->id, {topmost ? 1 : 0});
        i->above = topmost;
        return true;
    }

    // --- Putting windows back after the program has died ---------------------------

    // The script itself puts an attached window back when this process stops
    // answering without having let it go. Attaching also ends the pick (F7
    // goes back to the applications) and makes CTRL a shortcut.
    bool remember_home(NativeId w, Rect outer, NativeId owner) override
    {
        if (!foreign(w)) return m_own->remember_home(w, outer, owner);
        const ScriptWindow* i = find(w);
        if (!i) return false;
        m_bridge->queue("home", i->id, {outer.left, outer.top, outer.width(), outer.height()});
        m_homes[w] = outer;
        set_shortcut(Bridge::Shortcut::pick, false);
        set_shortcut(Bridge::Shortcut::ctrl, ctrl_is_shortcut());
        return true;
    }

    void forget_home(NativeId w) override
    {
        if (!foreign(w)) {
            m_own->forget_home(w);
            return;
        }
        if (!m_homes.erase(w)) return;
        m_bridge->queue("forget", m_names[id_of(w)]);
        if (m_homes.empty()) set_shortcut(Bridge::Shortcut::ctrl, false);
    }

    std::vector<Homecoming> restore_orphans() override { return m_own->restore_orphans(); }

    // --- Time --------------------------------------------------------------------

    // Each wait ends what the program read since the last one: a read of the
    // input without a question about F7 counts toward giving F7 back. A script
    // that started serving anew (its owner lost and found again) learns the
    // homes again and holds no shortcut of ours.
    bool wait(int64_t deadline_ms, Event& out) override
    {
        if (m_input_read) {
            if (m_f7_asked) {
                m_f7_quiet = 0;
            } else if (m_pick_set && ++m_f7_quiet >= kF7QuietReads) {
                set_shortcut(Bridge::Shortcut::pick, false);
            }
        }
        m_f7_asked = m_input_read = false;
        m_fresh = false;
        return m_own->wait(deadline_ms, out);
    }

    // --- Our own top-levels --------------------------------------------------------

    Point client_origin(NativeId w) override
    {
        if (!foreign(w)) return m_own->client_origin(w);
        const ScriptWindow* i = find(w);
        return i ? Point{i->frame.left, i->frame.top} : Point{};
    }

private:
    // What the script said, read once per wake.
    const ScriptState& state()
    {
        if (!m_fresh) {
            const int64_t epoch = m_state.epoch;
            const uint64_t generation = m_state.windows_generation;
            m_bridge->read(m_state);
            m_fresh = true;
            if (m_state.windows_generation != generation) index();
            if (m_state.epoch != epoch && epoch != 0) served_anew();
        }
        return m_state;
    }

    void index()
    {
        m_by_id.clear();
        for (size_t k = 0; k < m_state.windows.size(); ++k) {
            ScriptWindow& w = m_state.windows[k];
            m_by_id[number_of(w.id)] = k;
            w.own = own_top_level(w);
        }
    }

    // KWin 5.27 names the X window of an XWayland client; Plasma 6 does not,
    // and there a window of our own process is the top-level of ours with its
    // caption and its minimised state (the icon window is only ever shown
    // minimised, the dialog never).
    NativeId own_top_level(const ScriptWindow& w)
    {
        if (ours_x(w.xid)) return w.xid;
        if (w.xid || w.pid != m_pid) return 0;
        for (const NativeId o : m_ours) {
            if (m_own->title(o) == w.title &&
                (m_own->placement(o) == Placement::minimized) == w.minimized)
                return o;
        }
        return 0;
    }
    // A window of our own process, even one that is none of our top-levels.
    bool of_ours(const ScriptWindow& w) const { return w.own || (!w.xid && w.pid == m_pid); }

    void served_anew()
    {
        m_pick_set = m_ctrl_set = false;
        m_bridge->release_key(Bridge::Shortcut::pick);
        m_bridge->release_key(Bridge::Shortcut::ctrl);
        for (const auto& [w, r] : m_homes)
            m_bridge->queue("home", m_names[id_of(w)], {r.left, r.top, r.width(), r.height()});
        if (!m_homes.empty()) set_shortcut(Bridge::Shortcut::ctrl, ctrl_is_shortcut());
    }

    // Foreign handles number the script's ids in the order met, never reused.
    uint64_t number_of(const std::string& id)
    {
        auto it = m_numbers.find(id);
        if (it != m_numbers.end()) return it->second;
        m_names.push_back(id);
        const uint64_t n = m_names.size() - 1;
        m_numbers.emplace(id, n);
        return n;
    }

    NativeId native_of(const ScriptWindow& w)
    {
        if (of_ours(w)) return w.own;
        return number_of(w.id) | kForeign;
    }

    ScriptWindow* find(NativeId w)
    {
        state();
        auto it = m_by_id.find(id_of(w));
        return it == m_by_id.end() ? nullptr : &m_state.windows[it->second];
    }

    const ScriptWindow* kwin_window_of_ours(NativeId w)
    {
        if (!m_ours.count(w)) return nullptr;
        for (const ScriptWindow& k : state().windows)
            if (k.own == w) return &k;
        return nullptr;
    }

    bool control_down()
    {
#ifdef ZANDREL_HAVE_KEYSTATE
        if (m_keystate) return m_keystate->control_down();
#endif
        return m_bridge->key_down(Bridge::Shortcut::ctrl);
    }
    // Without the keystate, CTRL is a shortcut of ours while a target is attached.
    bool ctrl_is_shortcut() const
    {
#ifdef ZANDREL_HAVE_KEYSTATE
        return !m_keystate;
#else
        return true;
#endif
    }

    // Takes or gives back one of our global shortcuts.
    void set_shortcut(Bridge::Shortcut s, bool on)
    {
        bool& set = s == Bridge::Shortcut::pick ? m_pick_set : m_ctrl_set;
        if (set == on) return;
        set = false;
        m_f7_quiet = 0;
        if (!on) {
            call(m_bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                 "unregister",
                 g_variant_new("(ss)", kScriptName, s == Bridge::Shortcut::pick ? "pick" : "ctrl"),
                 "(b)", nullptr);
            m_bridge->release_key(s);
            return;
        }
        call(m_bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "doRegister",
             g_variant_new("(@as)", action_id(s)), nullptr, nullptr);
        const int32_t key = s == Bridge::Shortcut::pick ? kQtKeyF7 : kQtKeyControl;
        GVariant* keys = g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, &key, 1, sizeof key);
        Variant r = call(
            m_bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "setShortcut",
            g_variant_new("(@as@aiu)", action_id(s), keys, kSetPresent | kNoAutoloading), "(ai)",
            nullptr);
        gsize n = 0;
        const int32_t* given = nullptr;
        if (r) {
            Variant list(g_variant_get_child_value(r.get(), 0));
            given = static_cast<const int32_t*>(
                g_variant_get_fixed_array(list.get(), &n, sizeof(int32_t)));
            set = n >= 1 && given[0] == key;
        }
        if (!set && !m_shortcut_reported) {
            m_shortcut_reported = true;
            std::fprintf(stderr, "zandrel: %s is a global shortcut of another program already\n",
                         s == Bridge::Shortcut::pick ? "F7" : "CTRL");
        }
    }

    GDBusConnection* m_bus;
    const uint32_t m_pid = static_cast<uint32_t>(getpid());
    std::unique_ptr<Bridge> m_bridge;
    ScriptState m_state;
    bool m_fresh = false;
    std::unordered_map<uint64_t, size_t> m_by_id;  // foreign number -> index in m_state.windows
    std::unordered_map<std::string, uint64_t> m_numbers;
    std::vector<std::string> m_names;
    std::unordered_map<NativeId, Rect> m_homes;  // attached windows and where they go back
    std::unordered_set<NativeId> m_hidden;       // foreign windows minimised to hide them
    bool m_pick_set = false;
    bool m_ctrl_set = false;
    bool m_f7_asked = false;
    bool m_input_read = false;
    int m_f7_quiet = 0;
    bool m_shortcut_reported = false;
#ifdef ZANDREL_HAVE_KEYSTATE
    std::unique_ptr<KeyState> m_keystate;
#endif
};

}  // namespace

bool wayland_session_of_kde() { return compositor::wayland_session_of("KDE"); }

std::unique_ptr<Desktop> open_desktop(std::unique_ptr<Desktop>& own, std::string* error)
{
    const std::string x11_only = "; only X11 (XWayland) windows can be attached";
    GDBusConnection* bus = compositor::open_session_bus(error);
    if (!bus) {
        *error += x11_only;
        return nullptr;
    }
    auto fail = [&](const std::string& why) {
        *error = why + x11_only;
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        return nullptr;
    };
    GError* raw = nullptr;
    Variant loaded = call(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                          "isScriptLoaded", g_variant_new("(s)", kScriptName), "(b)", &raw);
    ErrorPtr e(raw);
    if (!loaded) return fail("KWin does not answer (" + std::string(e ? e->message : "") + ")");
    gboolean is_loaded = FALSE;
    g_variant_get(loaded.get(), "(b)", &is_loaded);
    if (!is_loaded) {
        return fail(std::string("the KWin script ") + kScriptName +
                    " is not enabled: enable it in System Settings > Window Management > KWin "
                    "Scripts, or set " +
                    kScriptName +
                    "Enabled=true under [Plugins] in kwinrc and run `qdbus org.kde.KWin /KWin "
                    "reconfigure`");
    }
    const std::string kwin = owner_of(bus, "org.kde.KWin");
    const std::string accel = owner_of(bus, "org.kde.kglobalaccel");
    if (kwin.empty()) return fail("KWin left the session bus");
    auto bridge = std::make_unique<Bridge>(bus, kwin, accel);
    const std::string match = std::string(
                                  "type='signal',sender='org.kde.kglobalaccel',path='/"
                                  "component/") +
                              kScriptName + "',interface='org.kde.kglobalaccel.Component'";
    bus_call(bus, "AddMatch", g_variant_new("(s)", match.c_str()), nullptr);
    // 4: do not queue for the name; 1: we own it now.
    Variant owned = bus_call(bus, "RequestName", g_variant_new("(su)", kBusName, 4u), "(u)");
    guint32 result = 0;
    if (owned) g_variant_get(owned.get(), "(u)", &result);
    if (result != 1) {
        bridge.reset();
        return fail(std::string("another process owns ") + kBusName + " on the session bus");
    }
    call(bus, "org.kde.kglobalaccel", "/component/kwin", "org.kde.kglobalaccel.Component",
         "invokeShortcut", g_variant_new("(s)", kWakeShortcut), nullptr, nullptr);
    if (!bridge->wait_first_tick(kFirstTickMs)) {
        bridge.reset();
        return fail(std::string("the KWin script ") + kScriptName + " does not answer");
    }
    return std::make_unique<KwinDesktop>(bus, std::move(bridge), std::move(own));
}

}  // namespace winsys::kwin
