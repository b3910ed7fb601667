// The GNOME desktop: foreign windows, the pointer, the keys and the monitors
// through the Shell extension's D-Bus interface (GDBus: libgio is already in
// the process through pango, and its blocking calls need no main loop), our
// own top-levels, the clock and the wait on the X11 desktop beneath. What the
// timer reads at every tick (the pointer, the keys, the attached window) the
// extension sends when it changes, and a tick answers from what it sent.
#include "winsys/gnome/gnome_desktop.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "winsys/compositor/gdbus.h"
#include "winsys/compositor/over_own.h"
#include "winsys/gnome/extension_state.h"
#include "winsys/gnome/inbox.h"

namespace winsys::gnome {

const char kExtensionUuidLegacy[] = "zandrel@zandrel.org";
const char kExtensionUuid[] = "zandrel-gnome45@zandrel.org";

const char* extension_uuid_for(std::string_view shell_version)
{
    // The major version: the digits before the first dot, if any.
    int major = 0;
    size_t digits = 0;
    for (; digits < shell_version.size() && digits < 4 && shell_version[digits] >= '0' &&
           shell_version[digits] <= '9';
         ++digits) {
        major = major * 10 + (shell_version[digits] - '0');
    }
    if (digits == 0 || (digits < shell_version.size() && shell_version[digits] != '.'))
        return nullptr;
    return major >= 45 ? kExtensionUuid : kExtensionUuidLegacy;
}

namespace {

using compositor::equal_ignoring_ascii_case;
using compositor::ErrorPtr;
using compositor::Variant;

const char kDenied[] = "org.zandrel.Desktop1.Error.Denied";
// The first version that sends what changes instead of being asked at every tick.
constexpr uint32_t kVersion = 2;
// A call that takes longer than this finds the Shell hung: the answer is "none".
constexpr int kCallTimeoutMs = 1000;
// The grab on F7 goes back once the program has read the input this many
// times without asking for F7.
constexpr int kF7QuietReads = 2;

// The running Shell's version ("46.2"); empty when it does not say.
std::string shell_version(GDBusConnection* bus)
{
    Variant reply(g_dbus_connection_call_sync(
        bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.gnome.Shell", "ShellVersion"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr));
    if (!reply) return {};
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    std::string version;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        version = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return version;
}

// How to enable `uuid`, the extension the running Shell loads; when the Shell
// does not say its version, how to enable each, with the versions it is for.
std::string how_to_enable(const char* uuid)
{
    if (uuid) return "`gnome-extensions enable " + std::string(uuid) + "`";
    return "`gnome-extensions enable " + std::string(kExtensionUuidLegacy) +
           "` (GNOME 43 and 44) or `gnome-extensions enable " + kExtensionUuid +
           "` (GNOME 45 and later)";
}

// Who holds the extension's name instead of the Shell: its process and
// program, as far as the bus tells.
std::string stranger_of(GDBusConnection* bus, const std::string& unique)
{
    Variant reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", unique.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    std::string who = unique;
    if (!reply) return who;
    guint32 pid = 0;
    g_variant_get(reply.get(), "(u)", &pid);
    who = "process " + std::to_string(pid);
    char exe[4096];  // PATH_MAX
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
    if (n > 0) who += " (" + std::string(exe, size_t(n)) + ")";
    return who;
}

// The one line that says a stranger holds the extension's name.
std::string stranger_holds(GDBusConnection* bus, const std::string& unique)
{
    return std::string(kBusName) + " is held by " + stranger_of(bus, unique) +
           ", not by GNOME Shell: zandrel tells it nothing and moves nothing through it";
}

// Why no extension serves: from the Shell's own state of the extension it
// loads, else how to enable it.
std::string not_serving(GDBusConnection* bus)
{
    const std::string version = shell_version(bus);
    const char* uuid = extension_uuid_for(version);
    if (uuid) {
        std::string why = explain(extension_state(bus, uuid), uuid, version);
        if (!why.empty()) return why;
    }
    return "the GNOME Shell extension " + std::string(uuid ? uuid : "of zandrel") +
           " does not answer: run " + how_to_enable(uuid) +
           ", then log out and in; until then only X11 (XWayland) windows can be attached";
}

// Hello: the extension, on the Shell's connection `peer`, answers and lets
// this program in, or says why not.
bool hello(GDBusConnection* bus, const std::string& peer, std::string* error)
{
    GError* raw = nullptr;
    Variant reply(g_dbus_connection_call_sync(
        bus, peer.c_str(), kObjectPath, kInterface, "Hello", nullptr, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &raw));
    ErrorPtr e(raw);
    if (reply) {
        guint32 version = 0;
        g_variant_get(reply.get(), "(u)", &version);
        if (version >= kVersion) return true;
        const char* uuid = extension_uuid_for(shell_version(bus));
        *error = "the GNOME Shell extension " + std::string(uuid ? uuid : "of zandrel") +
                 " that the Shell runs is older than this program (the Shell loads the one "
                 "installed with it at the next login); until then only X11 (XWayland) windows "
                 "can be attached";
        return false;
    }
    gchar* remote = g_dbus_error_get_remote_error(e.get());
    const bool denied = remote && std::strcmp(remote, kDenied) == 0;
    g_free(remote);
    if (denied) {
        g_dbus_error_strip_remote_error(e.get());
        *error = "the GNOME Shell extension refuses this program (" + std::string(e->message) +
                 "); only X11 (XWayland) windows can be attached";
    } else {
        *error = not_serving(bus);
    }
    return false;
}

// While the Shell's extension is away (the Shell turns every extension off
// while the screen is locked, a user may turn it off, a stranger may take its
// name meanwhile), nothing goes on the bus: the pointer, the keys and any
// window found meanwhile come from X11, as without the extension, and the
// Shell's windows that the program holds keep what was last known of them
// and do not move. Once the extension is back on the Shell's connection, it
// is told again what the program watches and guards, and the watch goes on.
class GnomeDesktop final : public compositor::OverOwnDesktop {
public:
    GnomeDesktop(GDBusConnection* bus, std::string peer, std::unique_ptr<Desktop> own)
        : OverOwnDesktop(std::move(own)),
          m_bus(bus),
          m_peer(std::move(peer)),
          m_inbox(std::make_unique<Inbox>(bus))
    {
        m_owners = m_inbox->owners();
        // The name may have changed hands since the Hello, or a stranger held it.
        if (!away() && m_inbox->trusted() == m_peer) {
            subscribe();
        } else {
            follow_owner();
        }
    }
    ~GnomeDesktop() override
    {
        m_inbox.reset();
        g_object_unref(m_bus);
    }

    // --- The screen, the pointer, the keyboard ---------------------------------

    std::vector<Monitor> monitors() override
    {
        if (away()) return m_monitors.empty() ? m_own->monitors() : m_monitors;
        std::vector<Monitor> out;
        m_scale = 1;
        Variant reply = call("Monitors", nullptr, "(a((iiii)(iiii)bu))");
        if (reply) {
            GVariantIter* it = nullptr;
            g_variant_get(reply.get(), "(a((iiii)(iiii)bu))", &it);
            gint32 x, y, w, h, ax, ay, aw, ah;
            gboolean primary;
            guint32 scale;
            while (g_variant_iter_next(it, "((iiii)(iiii)bu)", &x, &y, &w, &h, &ax, &ay, &aw, &ah,
                                       &primary, &scale)) {
                out.push_back(Monitor{Rect{x, y, x + w, y + h}, Rect{ax, ay, ax + aw, ay + ah},
                                      bool(primary)});
                if (primary) m_scale = static_cast<int>(std::max(1u, scale));
            }
            g_variant_iter_free(it);
        }
        if (out.empty()) return m_own->monitors();
        m_monitors = out;
        return out;
    }

    int scale() override
    {
        monitors();
        return m_scale;
    }

    // While the extension is away, X11 knows nothing of an attached window of
    // the Shell's: the input stays as last sent, so that nothing dodges into a
    // move that cannot be made. With none attached, X11's pointer serves.
    Point cursor_pos() override
    {
        if (away()) return m_watched.empty() ? m_own->cursor_pos() : m_last_input.pos;
        return input().pos;
    }

    // F7 reaches the extension only through a grab that takes the key from
    // every application: it is taken when the program asks, and given back
    // once the program has stopped asking (see wait()). A grab the Shell
    // refused (F7 is another's) is asked for again only after a change:
    //
    //   grab refused, then              asked for again
    //   the program asks at each tick   no
    //   our window gains or loses focus at the next ask
    //   the extension comes back        at the next ask
    //   the program stops asking        when it asks again (a new pick)
    bool key_down(Key key) override
    {
        if (away() && m_watched.empty()) return m_own->key_down(key);
        if (away()) return key == Key::control && (m_last_input.keys & kKeyControl);
        switch (key) {
        case Key::shift: return input().keys & kKeyShift;
        case Key::control: return input().keys & kKeyControl;
        case Key::f7:
            m_f7_asked = true;
            if (!m_f7_grabbed && !m_f7_refused) set_f7_grab(true);
            return input().keys & kKeyF7;
        }
        return false;
    }

    // --- Any window, foreign or ours ---------------------------------------------

    NativeId window_at(Point p) override
    {
        if (away()) return m_own->window_at(p);
        Variant reply = call("WindowAt", g_variant_new("(ii)", p.x, p.y), "(" ZANDREL_WINDOW ")");
        if (!reply) return 0;
        return native_of(info_of(child(reply).get()));
    }

    bool exists(NativeId w) override { return foreign(w) ? info(w) != nullptr : m_own->exists(w); }

    std::optional<Rect> outer_rect(NativeId w) override
    {
        if (!foreign(w)) return m_own->outer_rect(w);
        if (const Info* i = info(w)) return i->frame;
        return std::nullopt;
    }

    std::optional<std::string> title(NativeId w) override
    {
        if (!foreign(w)) return m_own->title(w);
        if (const Info* i = info(w)) return i->title;
        return std::nullopt;
    }

    std::optional<Placement> placement(NativeId w) override
    {
        if (!foreign(w)) return m_own->placement(w);
        if (const Info* i = info(w)) return i->placement;
        return std::nullopt;
    }

    NativeId find_toplevel(std::string_view wanted) override
    {
        if (away()) return m_own->find_toplevel(wanted);
        for (const Info& i : windows()) {
            if (!ours(i) && equal_ignoring_ascii_case(i.title, wanted)) return native_of(i);
        }
        return 0;
    }

    NativeId parent(NativeId w) override { return foreign(w) ? 0 : m_own->parent(w); }

    bool move(NativeId w, Rect outer) override
    {
        if (!foreign(w)) return m_own->move(w, outer);
        guard(w);
        const bool ok = call_bool("Move", g_variant_new("(tiiii)", id_of(w), outer.left, outer.top,
                                                        outer.width(), outer.height()));
        unguard_if_back(w);
        return ok;
    }

    // Hiding is minimising: nothing else takes a window off a GNOME Wayland
    // desktop (the compositor's actor, hidden, stays focused and clickable).
    bool set_visible(NativeId w, bool visible) override
    {
        if (!foreign(w)) return m_own->set_visible(w, visible);
        // The extension showed what it guards as it went.
        if (away()) {
            if (visible) m_hidden.erase(w);
            return false;
        }
        if (!visible) guard(w);
        const bool ok = call_bool("SetMinimized", g_variant_new("(tb)", id_of(w), !visible));
        if (visible) {
            m_hidden.erase(w);
            unguard_if_back(w);
        } else if (ok) {
            m_hidden.insert(w);
        }
        return ok;
    }

    // As on X11, a window that does not show is not activated: a foreign one
    // hidden here, or one of ours shown minimised, which activation would
    // bring back onto the screen.
    NativeId activate(NativeId w) override
    {
        if (away()) return foreign(w) ? m_own->active_window() : m_own->activate(w);
        if (foreign(w) ? m_hidden.count(w) != 0 : m_own->placement(w) == Placement::minimized)
            return active_window();
        uint64_t id = foreign(w) ? id_of(w) : meta_id_of_ours(w);
        if (!id) return m_own->activate(w);
        forget();
        Variant reply = call("Activate", g_variant_new("(t)", id), "(" ZANDREL_WINDOW ")");
        if (!reply) return 0;
        return native_of(info_of(child(reply).get()));
    }

    NativeId active_window() override
    {
        if (away()) return m_own->active_window();
        Variant reply = call("Active", nullptr, "(" ZANDREL_WINDOW ")");
        if (!reply) return 0;
        return native_of(info_of(child(reply).get()));
    }

    bool set_topmost(NativeId w, bool topmost) override
    {
        if (!foreign(w)) return m_own->set_topmost(w, topmost);
        return call_bool("SetAbove", g_variant_new("(tb)", id_of(w), topmost));
    }

    // --- Putting windows back after the program has died ---------------------------

    // The extension itself puts a guarded window back, at once, when this
    // process leaves the bus without dropping the guard: the attach-time
    // rectangle is handed over here and held until the window is let go.
    bool remember_home(NativeId w, Rect outer, NativeId owner) override
    {
        if (!foreign(w)) return m_own->remember_home(w, outer, owner);
        watch(w);
        m_homes[w] = outer;
        m_guards.erase(w);
        guard(w);
        return m_guards.count(w) != 0;
    }

    void forget_home(NativeId w) override
    {
        if (!foreign(w)) {
            m_own->forget_home(w);
            return;
        }
        m_homes.erase(w);
        if (m_guards.erase(w)) call("Unguard", g_variant_new("(t)", id_of(w)), "(b)");
        unwatch(w);
    }

    // Windows of ours that a dead process left behind are the extension's to put
    // back; what remains are the X11 windows an earlier run on XWayland held.
    std::vector<Homecoming> restore_orphans() override { return m_own->restore_orphans(); }

    // --- Time --------------------------------------------------------------------

    // Each wait ends what the program read since the last one: the answers
    // cached meanwhile go, and a read of the input without a question about F7
    // counts toward giving the grab back (or toward asking for a refused one
    // again); a change of focus of our own windows lets a refused grab be asked
    // for again. A change of the extension's owner
    // is followed first.
    bool wait(int64_t deadline_ms, Event& out) override
    {
        if (m_inbox->owners() != m_owners) follow_owner();
        if (m_input) {
            if (m_f7_asked) {
                m_f7_quiet = 0;
            } else if ((m_f7_grabbed || m_f7_refused) && ++m_f7_quiet >= kF7QuietReads) {
                if (m_f7_grabbed) set_f7_grab(false);
                m_f7_refused = false;
            }
        }
        m_f7_asked = false;
        if (m_lost) {
            m_lost = false;
            m_f7_grabbed = false;
            m_f7_refused = false;
            m_guards.clear();
        }
        m_input.reset();
        forget();
        const bool got = m_own->wait(deadline_ms, out);
        if (got && (out.type == Event::Type::focus_in || out.type == Event::Type::focus_out))
            m_f7_refused = false;
        return got;
    }

    // --- Our own top-levels --------------------------------------------------------

    Point client_origin(NativeId w) override
    {
        if (!foreign(w)) return m_own->client_origin(w);
        const Info* i = info(w);
        return i ? Point{i->frame.left, i->frame.top} : Point{};
    }

private:
    // A watched window: what the extension last sent of it, and which of its
    // changes that is.
    struct Watched {
        uint64_t serial = 0;
        std::optional<Info> info;
    };

    bool ours(const Info& i) const { return ours_x(i.xid); }
    NativeId native_of(const Info& i) const
    {
        if (ours(i)) return i.xid;
        return i.id ? (i.id | kForeign) : 0;
    }

    static Variant child(const Variant& tuple)
    {
        return Variant(g_variant_get_child_value(tuple.get(), 0));
    }

    bool away() const { return m_peer.empty(); }

    // The extension went, came back or a stranger took its name. Gone, it
    // took its grab and its guards with it, having shown what it guarded; a
    // stranger is named once and told nothing; back on the Shell's
    // connection, it learns again what the program watches and guards.
    void follow_owner()
    {
        const std::string trusted = m_inbox->trusted();
        m_owners = m_inbox->owners();
        // Even back on the same connection, the extension that served is gone.
        if (!away()) {
            m_peer.clear();
            m_lost = true;
            report(
                "the GNOME Shell extension stopped answering (the Shell turns it off while "
                "the screen is locked); only X11 (XWayland) windows until it is back");
        }
        if (trusted.empty()) {
            const std::string stranger = m_inbox->owner();
            if (!stranger.empty() && !m_stranger_reported) {
                m_stranger_reported = true;
                std::fprintf(stderr,
                             "zandrel: %s; only X11 (XWayland) windows until the Shell's "
                             "extension is back\n",
                             stranger_holds(m_bus, stranger).c_str());
            }
            return;
        }
        std::string why;
        if (!hello(m_bus, trusted, &why)) {
            std::fprintf(stderr, "zandrel: %s\n", why.c_str());
            return;
        }
        m_peer = trusted;
        m_lost = false;
        m_f7_grabbed = false;
        m_f7_refused = false;
        m_guards.clear();
        subscribe();
    }

    // A failure the user must know of, said once.
    void report(const std::string& what)
    {
        if (m_reported) return;
        m_reported = true;
        std::fprintf(stderr, "zandrel: %s\n", what.c_str());
    }

    // One call to the extension, on the Shell's connection alone; none while
    // the extension is away. A failure is the answer "none"; the first one
    // says on stderr that the extension stopped answering.
    Variant call(const char* method, GVariant* params, const char* reply_type)
    {
        if (away()) return Variant();
        GError* raw = nullptr;
        Variant reply(g_dbus_connection_call_sync(m_bus, m_peer.c_str(), kObjectPath, kInterface,
                                                  method, params, G_VARIANT_TYPE(reply_type),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                                                  nullptr, &raw));
        ErrorPtr e(raw);
        if (!reply) {
            // The Shell turns extensions off while the screen is locked: the
            // extension then let go of its grab and of what it would put back.
            m_lost = true;
            report(std::string("the GNOME Shell extension stopped answering: ") +
                   (e ? e->message : "no reply"));
        }
        return reply;
    }

    bool call_bool(const char* method, GVariant* params)
    {
        forget();
        Variant reply = call(method, params, "(b)");
        gboolean ok = FALSE;
        if (reply) g_variant_get(reply.get(), "(b)", &ok);
        return ok;
    }

    // The pointer and the keys, read once per wake: as the extension last sent
    // them, or asked while it has not.
    const Input& input()
    {
        if (!m_input) m_input = m_inbox->input();
        if (!m_input) {
            m_input.emplace();
            Variant reply = call("Input", nullptr, "(iiu)");
            if (reply) {
                g_variant_get(reply.get(), "(iiu)", &m_input->pos.x, &m_input->pos.y,
                              &m_input->keys);
            }
        }
        m_last_input = *m_input;
        return *m_input;
    }

    // A foreign window's description: a watched one as the extension last sent
    // it; any other (or a watched one it has not sent since the watch began)
    // asked once per wake and again after a change.
    // While the extension is away, and once it has gone before this wake has
    // seen it go, a watched window is as it was last sent.
    const Info* info(NativeId w)
    {
        const auto watched = m_watched.find(w);
        const auto last = [&]() -> const Info* {
            const std::optional<Info>& i = watched->second.info;
            return i ? &*i : nullptr;
        };
        if (watched != m_watched.end() &&
            (away() || m_inbox->window(id_of(w), watched->second.serial, watched->second.info)))
            return last();
        auto it = m_info.find(w);
        if (it == m_info.end()) {
            std::optional<Info> i;
            Variant reply = call("Window", g_variant_new("(t)", id_of(w)), "(" ZANDREL_WINDOW ")");
            if (!reply && watched != m_watched.end() && m_inbox->owners() != m_owners)
                return last();
            if (reply) {
                i = info_of(child(reply).get());
                if (!i->id) i.reset();
            }
            it = m_info.emplace(w, std::move(i)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    void forget() { m_info.clear(); }

    // Every window, from the top of the stack down.
    std::vector<Info> windows()
    {
        std::vector<Info> out;
        Variant reply = call("Windows", nullptr, "(a" ZANDREL_WINDOW ")");
        if (!reply) return out;
        Variant list = child(reply);
        const size_t n = g_variant_n_children(list.get());
        for (size_t k = 0; k < n; ++k) {
            Variant v(g_variant_get_child_value(list.get(), k));
            out.push_back(info_of(v.get()));
        }
        return out;
    }

    // The extension's id of one of our own top-levels.
    uint64_t meta_id_of_ours(NativeId w)
    {
        if (!m_ours.count(w)) return 0;
        for (const Info& i : windows()) {
            if (i.xid == w) return i.id;
        }
        return 0;
    }

    // From now on the extension sends the input, and the watched windows, when
    // they change; it sends what they are now before it answers. It guards the
    // attached windows' homes again.
    void subscribe()
    {
        m_owners = m_inbox->owners();
        if (away()) return;
        call("WatchInput", g_variant_new("(b)", TRUE), "(b)");
        for (auto& [w, watched] : m_watched) {
            watched.serial = 0;
            call("Watch", g_variant_new("(tb)", id_of(w), TRUE), "(b)");
        }
        for (const auto& [w, home] : m_homes) guard(w);
    }

    // The watched windows are those with a home: the attached one.
    void watch(NativeId w)
    {
        if (m_watched.count(w)) return;
        m_watched.emplace(w, Watched{});
        m_inbox->watch(id_of(w));
        call("Watch", g_variant_new("(tb)", id_of(w), TRUE), "(b)");
    }

    void unwatch(NativeId w)
    {
        if (!m_watched.erase(w)) return;
        m_inbox->unwatch(id_of(w));
        call("Watch", g_variant_new("(tb)", id_of(w), FALSE), "(b)");
    }

    void set_f7_grab(bool grab)
    {
        gboolean ok = FALSE;

        Variant reply = call("GrabF7", g_variant_new("(b)", grab), "(b)");
        if (reply) g_variant_get(reply.get(), "(b)", &ok);
        m_f7_grabbed = grab && ok;
        m_f7_refused = grab && !ok;
        m_f7_quiet = 0;
        if (grab && reply && !ok && !m_f7_reported) {
            m_f7_reported = true;
            std::fprintf(stderr,
                         "zandrel: F7 is a shortcut of the Shell already; it cannot pick\n");
        }
    }

    // Before a foreign window is first moved or minimised, the extension learns
    // where it goes back to (its home, for an attached window; else where it
    // stands), so that it can put the window back should this process end
    // without doing so (a crash, kill -9). Once a window with no home is back
    // there, shown, the extension forgets it again; a home is dropped only by
    // forget_home.
    void guard(NativeId w)
    {
        if (away() || m_guards.count(w)) return;
        const Info* i = info(w);
        if (!i) return;
        const auto home = m_homes.find(w);
        const Rect r = home != m_homes.end() ? home->second : i->frame;
        call("Guard", g_variant_new("(tiiii)", id_of(w), r.left, r.top, r.width(), r.height()),
             "(b)");
        m_guards.emplace(w, r);
    }

    void unguard_if_back(NativeId w)
    {
        auto g = m_guards.find(w);
        if (g == m_guards.end() || m_homes.count(w)) return;
        forget();
        const Info* i = info(w);
        if (i && (i->frame != g->second || i->placement == Placement::minimized)) return;
        call("Unguard", g_variant_new("(t)", id_of(w)), "(b)");
        m_guards.erase(g);
    }

    GDBusConnection* m_bus;
    std::unordered_map<NativeId, std::optional<Info>> m_info;
    std::unordered_map<NativeId, Watched> m_watched;  // what the extension sends as it changes
    std::unordered_map<NativeId, Rect> m_guards;  // what the extension would put back
    std::unordered_map<NativeId, Rect> m_homes;   // attached windows and where they go back
    std::unordered_set<NativeId> m_hidden;        // foreign windows minimised to hide them
    std::optional<Input> m_input;

    std::string m_peer;               // the Shell's unique name, which serves; empty while away
    std::vector<Monitor> m_monitors;  // as the extension last told them
    Input m_last_input;               // the input as last read from the extension
    int m_scale = 1;
    bool m_f7_asked = false;
    bool m_f7_grabbed = false;
    bool m_f7_refused = false;  // the Shell refused the grab, and nothing has changed since
    int m_f7_quiet = 0;
    bool m_reported = false;
    bool m_stranger_reported = false;
    bool m_lost = false;  // a call failed since the last wait
    bool m_f7_reported = false;
    std::unique_ptr<Inbox> m_inbox;
    uint64_t m_owners = 0;  // the extension's owner that was told what to send
};

}  // namespace

bool wayland_session_of_gnome() { return compositor::wayland_session_of("GNOME"); }

std::unique_ptr<Desktop> open_desktop(std::unique_ptr<Desktop>& own, std::string* error)
{
    GDBusConnection* bus = compositor::open_session_bus(error);
    if (!bus) {
        *error += "; only X11 (XWayland) windows can be attached";
        return nullptr;
    }
    // A stranger that holds the extension's name is named by the desktop,
    // which waits without it for the Shell's extension.
    std::string stranger;
    const std::string peer = trusted_owner(bus, &stranger);
    if (peer.empty() && stranger.empty()) *error = not_serving(bus);
    if ((peer.empty() && stranger.empty()) || (!peer.empty() && !hello(bus, peer, error))) {
        g_object_unref(bus);
        return nullptr;
    }
    return std::make_unique<GnomeDesktop>(bus, peer, std::move(own));
}

}  // namespace winsys::gnome
