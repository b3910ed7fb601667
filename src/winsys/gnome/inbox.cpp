// The extension's signals, read by GDBus's thread into what the program's
// thread reads at its ticks.
#include "winsys/gnome/inbox.h"

#include <cstring>

#include "winsys/compositor/gdbus.h"

namespace winsys::gnome {

const char kBusName[] = "org.zandrel.Desktop";
const char kObjectPath[] = "/org/zandrel/Desktop";
const char kInterface[] = "org.zandrel.Desktop1";

namespace {

const char kDBusName[] = "org.freedesktop.DBus";
const char kShellName[] = "org.gnome.Shell";
const char kDBusPath[] = "/org/freedesktop/DBus";

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

using compositor::Variant;

Variant call_bus(GDBusConnection* bus, const char* method, GVariant* params, const char* type)
{
    return Variant(g_dbus_connection_call_sync(bus, kDBusName, kDBusPath, kDBusName, method,
                                               params, G_VARIANT_TYPE(type),
                                               G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr));
}

}  // namespace

Info info_of(GVariant* v)
{
    Info i;
    guint32 pid = 0, placement = 0;
    gint32 x = 0, y = 0, w = 0, h = 0;
    gboolean above = FALSE;
    const gchar* title = nullptr;
    g_variant_get(v, ZANDREL_WINDOW, &i.id, &i.xid, &pid, &title, &x, &y, &w, &h, &placement,
                  &above);
    i.title = title ? title : "";
    i.frame = Rect{x, y, x + w, y + h};
    i.placement = placement == 1   ? Placement::minimized
                  : placement == 2 ? Placement::maximized
                                   : Placement::normal;
    i.above = above;
    return i;
}

// Shared by the program's thread and the filter in GDBus's thread, which may
// still run once the filter is removed: the last of the two frees it.
struct Inbox::State {
    mutable std::mutex mutex;
    std::string owner;  // the extension's unique bus name; empty while it has none
    std::string shell;  // the Shell's unique bus name; empty while it has none
    uint64_t owners = 0;
    bool owner_seen = false;  // NameOwnerChanged of the extension's name came in
    bool shell_seen = false;  // NameOwnerChanged of the Shell's name came in

    bool trusted() const { return !owner.empty() && owner == shell; }
    std::optional<Input> input;
    struct Window {
        bool known = false;     // something was sent since the watch began
        uint64_t serial = 0;    // the change that `info` is
        std::optional<Info> info;  // nullopt: gone
    };
    std::unordered_map<uint64_t, Window> windows;
    uint64_t changes = 0;

    // One of the two names has a new owner, or none: nothing the extension
    // said counts any more.
    void new_owner(const char* name, const char* unique)
    {
        std::lock_guard lock(mutex);
        if (same(name, kBusName)) {
            owner = unique;
            owner_seen = true;
        } else {
            shell = unique;
            shell_seen = true;
        }
        ++owners;
        input.reset();
        for (auto& [id, w] : windows) w.known = false;
    }

    // One of the extension's signals, from its owner alone.
    void take(const char* sender, const char* member, GVariant* body)
    {
        std::lock_guard lock(mutex);
        if (!trusted() || owner != sender || !body) return;
        if (same(member, "InputChanged") && g_variant_is_of_type(body, G_VARIANT_TYPE("(iiu)"))) {
            Input in;
            g_variant_get(body, "(iiu)", &in.pos.x, &in.pos.y, &in.keys);
            input = in;
        } else if (same(member, "WindowChanged") &&
                   g_variant_is_of_type(body, G_VARIANT_TYPE("(t" ZANDREL_WINDOW ")"))) {
            guint64 id = 0;
            g_variant_get_child(body, 0, "t", &id);
            auto it = windows.find(id);
            if (it == windows.end()) return;
            Variant v(g_variant_get_child_value(body, 1));
            Info i = info_of(v.get());
            it->second.info = i.id ? std::optional<Info>(std::move(i)) : std::nullopt;
            it->second.known = true;
            it->second.serial = ++changes;
        }
    }
};

Inbox::Inbox(GDBusConnection* bus)
    : m_bus(bus), m_state(std::make_shared<State>())
{
    m_filter = g_dbus_connection_add_filter(bus, on_message, new std::shared_ptr<State>(m_state),
                                            release);
    // The bus sends the program the extension's signals (which are addressed to
    // it alone) and the changes of owner of the extension's name and the Shell's.
    const std::string signals = std::string("type='signal',sender='") + kBusName + "',path='" +
                                kObjectPath + "',interface='" + kInterface + "'";
    const auto owners = [](const char* name) {
        return std::string("type='signal',sender='") + kDBusName + "',interface='" + kDBusName +
               "',member='NameOwnerChanged',arg0='" + name + "'";
    };
    for (const std::string& rule : {signals, owners(kBusName), owners(kShellName)})
        call_bus(bus, "AddMatch", g_variant_new("(s)", rule.c_str()), "()");
    // Who owns the names now, unless a change of owner came in meanwhile.
    const std::string extension = owner_of(bus, kBusName), shell = owner_of(bus, kShellName);
    std::lock_guard lock(m_state->mutex);
    if (!m_state->owner_seen) m_state->owner = extension;
    if (!m_state->shell_seen) m_state->shell = shell;
}

std::string owner_of(GDBusConnection* bus, const char* name)
{
    Variant reply = call_bus(bus, "GetNameOwner", g_variant_new("(s)", name), "(s)");
    const gchar* owner = nullptr;
    if (reply) g_variant_get(reply.get(), "(&s)", &owner);
    return owner ? owner : "";
}

std::string trusted_owner(GDBusConnection* bus, std::string* stranger)
{
    const std::string owner = owner_of(bus, kBusName);
    if (owner.empty() || owner == owner_of(bus, kShellName)) return owner;
    if (stranger) *stranger = owner;
    return "";
}

Inbox::~Inbox()
{
    g_dbus_connection_remove_filter(m_bus, m_filter);
    // GDBus hands the filter's data back through this thread's main context.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void Inbox::release(gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); }

// Runs in GDBus's thread for every message in and out: takes the extension's
// signals and the changes of owner of its name, and lets everything else by.
GDBusMessage* Inbox::on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer data)
{
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL)
        return message;
    State& state = **static_cast<std::shared_ptr<State>*>(data);
    const char* sender = g_dbus_message_get_sender(message);
    const char* iface = g_dbus_message_get_interface(message);
    const char* member = g_dbus_message_get_member(message);
    GVariant* body = g_dbus_message_get_body(message);
    if (same(sender, kDBusName) && same(iface, kDBusName) && same(member, "NameOwnerChanged")) {
        if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)"))) {
            const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
            g_variant_get(body, "(&s&s&s)", &name, &old_owner, &new_owner);
            if (same(name, kBusName) || same(name, kShellName)) state.new_owner(name, new_owner);
        }
        return message;
    }
    if (!same(iface, kInterface) || !same(g_dbus_message_get_path(message), kObjectPath))
        return message;
    if (sender) state.take(sender, member, body);
    g_object_unref(message);
    return nullptr;
}

uint64_t Inbox::owners() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->owners;
}

std::string Inbox::trusted() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->trusted() ? m_state->owner : std::string();
}

std::string Inbox::owner() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->owner;
}

std::optional<Input> Inbox::input() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->input;
}

void Inbox::watch(uint64_t id)
{
    std::lock_guard lock(m_state->mutex);
    m_state->windows.emplace(id, State::Window{});
}

void Inbox::unwatch(uint64_t id)
{
    std::lock_guard lock(m_state->mutex);
    m_state->windows.erase(id);
}

bool Inbox::window(uint64_t id, uint64_t& serial, std::optional<Info>& info) const
{
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->windows.find(id);
    if (it == m_state->windows.end() || !it->second.known) return false;
    if (it->second.serial != serial) {
        info = it->second.info;
        serial = it->second.serial;
    }
    return true;
}

}  // namespace winsys::gnome
