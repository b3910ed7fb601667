// The KWin script's Ticks and kglobalaccel's signals, read on GDBus's thread.
#include "winsys/kwin/bridge.h"

#include <json-glib/json-glib.h>

#include <chrono>
#include <cstring>

namespace winsys::kwin {

namespace {

// The first pair is our own side: KWin calls Tick on this path, and the filter answers such calls
// itself. The second pair is the sender's side, matched against the signals that tell of the
// shortcuts.
const char kObjectPath[] = "/org/zandrel/KWin";
const char kInterface[] = "org.zandrel.KWin1";
const char kAccelInterface[] = "org.kde.kglobalaccel.Component";
const char kAccelPath[] = "/component/zandrel";

// The nodes read in parse_tick belong to the parser, so everything kept from them is copied before
// this drops the reference.
struct ParserUnref {
    void operator()(JsonParser* p) const { g_object_unref(p); }
};

// An index past the end reads as 0, so a short array is filled up with zeros.
int int_at(JsonArray* a, guint i)
{
    return i < json_array_get_length(a) ? static_cast<int>(json_array_get_int_element(a, i)) : 0;
}

// The member is [x, y, width, height] and becomes edges: [10, 20, 300, 200] gives left 10, top 20,
// right 310, bottom 220. A missing member, or one that is no array, gives a default Rect.
Rect rect_of(JsonObject* o, const char* member)
{
    if (!json_object_has_member(o, member)) return {};
    JsonNode* n = json_object_get_member(o, member);
    if (!JSON_NODE_HOLDS_ARRAY(n)) return {};
    JsonArray* a = json_node_get_array(n);
    const int x = int_at(a, 0), y = int_at(a, 1);
    return Rect{x, y, x + int_at(a, 2), y + int_at(a, 3)};
}

std::string string_of(JsonObject* o, const char* member)
{
    const char* s = json_object_get_string_member_with_default(o, member, "");
    return s ? s : "";
}

// Array members of `o` that hold objects, or nullptr.
JsonArray* objects(JsonObject* o, const char* member)
{
    if (!json_object_has_member(o, member)) return nullptr;
    JsonNode* n = json_object_get_member(o, member);
    return JSON_NODE_HOLDS_ARRAY(n) ? json_node_get_array(n) : nullptr;
}

void append_json_string(std::string& out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character in the test below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            // The escape takes six characters and the terminating zero, so eight are enough.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

// Works on a copy of `state`, so a text that is no JSON object returns false with `state` and
// `done` untouched. "c", "W" and "S" may be left out, and then the last values stand; "e", "d" and
// "A" are read from every Tick and fall back to 0, 0 and the empty string.
bool parse_tick(std::string_view json, ScriptState& state, int64_t& done)
{
    std::unique_ptr<JsonParser, ParserUnref> parser(json_parser_new_immutable());
    if (!json_parser_load_from_data(parser.get(), json.data(), static_cast<gssize>(json.size()),
                                    nullptr))
        return false;
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return false;
    JsonObject* o = json_node_get_object(root);
    ScriptState next = state;
    next.epoch = json_object_get_int_member_with_default(o, "e", 0);
    done = json_object_get_int_member_with_default(o, "d", 0);
    if (json_object_has_member(o, "c")) {
        const Rect c = rect_of(o, "c");  // [x, y] reads as an empty rectangle at x, y
        next.cursor = Point{c.left, c.top};
    }
    next.active = string_of(o, "A");
    bool windows_changed = false;
    // The list replaces the old one whole: an empty array means no windows, a missing one means no
    // change.
    if (JsonArray* list = objects(o, "W")) {
        next.windows.clear();
        for (guint i = 0; i < json_array_get_length(list); ++i) {
            JsonNode* n = json_array_get_element(list, i);
            if (!JSON_NODE_HOLDS_OBJECT(n)) continue;
            JsonObject* w = json_node_get_object(n);
            ScriptWindow sw;
            sw.id = string_of(w, "i");
            if (sw.id.empty()) continue;
            sw.xid = static_cast<uint32_t>(json_object_get_int_member_with_default(w, "x", 0));
            sw.pid = static_cast<uint32_t>(json_object_get_int_member_with_default(w, "p", 0));
            sw.title = string_of(w, "t");
            sw.frame = rect_of(w, "f");
            sw.minimized = json_object_get_boolean_member_with_default(w, "m", false);
            sw.maximized = json_object_get_boolean_member_with_default(w, "M", false);
            sw.above = json_object_get_boolean_member_with_default(w, "a", false);
            // Unlike the other flags, this one is true when left out.
            sw.on_desktop = json_object_get_boolean_member_with_default(w, "v", true);
            sw.stacking = static_cast<int>(json_object_get_int_member_with_default(w, "s", 0));
            next.windows.push_back(std::move(sw));
        }
        windows_changed = true;
    }
    if (JsonArray* list = objects(o, "S")) {
        next.monitors.clear();
        for (guint i = 0; i < json_array_get_length(list); ++i) {
            JsonNode* n = json_array_get_element(list, i);
            if (!JSON_NODE_HOLDS_OBJECT(n)) continue;
            JsonObject* m = json_node_get_object(n);
            const Rect r = rect_of(m, "r");
            // Dropped before the primary is chosen below, so an empty first entry does not take
            // that place.
            if (r.empty()) continue;
            Rect work = rect_of(m, "w");
            // Without a usable work area the whole monitor counts as one.
            if (work.empty()) work = r;
            // The first monitor kept is the primary; those after it find the list no longer empty.
            next.monitors.push_back(Monitor{r, work, next.monitors.empty()});
        }
        windows_changed = true;
    }
    // One number covers windows and monitors, and rises once even when both came. Bridge::read
    // compares it to decide whether to copy the lists; a Tick with only a cursor or an active
    // window leaves it alone.
    if (windows_changed) ++next.windows_generation;
    state = std::move(next);
    return true;
}

// For example, seq 7, name "move", id "a" and args 10, 20 give [7,"move","a",10,20].
std::string command_json(int64_t seq, std::string_view name, std::string_view id,
                         const std::vector<int>& args)
{
    std::string out = "[" + std::to_string(seq) + ",";
    append_json_string(out, name);
    out += ',';
    append_json_string(out, id);
    for (const int a : args) out += "," + std::to_string(a);
    out += ']';
    return out;
}

// What GDBus's thread and the program's share, under one lock.
struct Bridge::Shared {
    // The bus and the two owners are set before the filter is added and do not change afterwards,
    // as the filter reads the owners without the lock.
    GDBusConnection* bus = nullptr;
    std::string kwin_owner;
    std::string accel_owner;
    std::mutex lock;
    std::condition_variable ticked;
    bool have_tick = false;
    ScriptState state;
    uint64_t cursor_generation = 0;
    // Holds a reference of its own. answer() drops it, so whoever answers this message must set it
    // to nullptr under the same lock.
    GDBusMessage* held = nullptr;                          // the newest Tick, not answered yet
    // In rising order of number. Sending a command does not remove it: it stays, and goes out
    // again with later answers, until a Tick reports it done.
    std::vector<std::pair<int64_t, std::string>> pending;  // commands not run yet
    int64_t next_seq = 1;
    int64_t done = 0;
    bool pick_down = false;
    bool ctrl_down = false;

    // Answers `call` with every command not run yet. Under the lock.
    void answer(GDBusMessage* call)
    {
        // The entries are JSON already and are joined as they stand: two of them give
        // {"c":[[4,...],[5,...]]}, none gives {"c":[]}.
        std::string body = "{\"c\":[";
        for (size_t i = 0; i < pending.size(); ++i) {
            if (i) body += ',';
            body += pending[i].second;
        }
        body += "]}";
        GDBusMessage* reply = g_dbus_message_new_method_reply(call);
        g_dbus_message_set_body(reply, g_variant_new("(s)", body.c_str()));
        // Only queues the reply for sending, so the lock is not held for a round trip.
        g_dbus_connection_send_message(bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(reply);
        g_object_unref(call);
    }

    // Owns `call` from here on: it is released, answered or kept in `held` on each path.
    void on_tick(GDBusMessage* call)
    {
        GVariant* body = g_dbus_message_get_body(call);
        if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
            g_object_unref(call);
            return;
        }
        const gchar* json = nullptr;
        g_variant_get(body, "(&s)", &json);
        std::lock_guard<std::mutex> guard(lock);
        int64_t script_done = 0;
        // Taken before parse_tick overwrites it, to notice a new epoch below.
        const int64_t epoch = state.epoch;
        if (parse_tick(json, state, script_done)) {
            // A new owner proven, or the script started again: it has run none
            // of our commands and numbers from zero again.
            if (state.epoch != epoch) done = 0;
            if (state.epoch != 0) {
                // The count does not go back within an epoch. With 4, 5 and 6 pending, a report of
                // 5 leaves only 6; a later report of 4 changes nothing.
                done = std::max(done, script_done);
                std::erase_if(pending, [&](const auto& c) { return c.first <= done; });
            }
            ++cursor_generation;
            have_tick = true;
            // Wakes both wait_first_tick and flush, which test their conditions again under this
            // lock.
            ticked.notify_all();
        }
        // A live program answers the held Tick as soon as the next one comes:
        // the script takes a Tick that stays unanswered for that as our death.
        if (held) answer(held);
        held = nullptr;
        // With nothing to run, or while the epoch is 0, the call is kept unanswered, so that
        // queue() can later send a command at once as its reply.
        if (!pending.empty() && state.epoch != 0)
            answer(call);
        else
            held = call;
    }

    // Plasma 6.7 tells F7 held since before we took it by its repeats alone:
    // a repeat says as well as a press that F7 is down. Not so for CTRL,
    // whose release Plasma 6 tells at its press: a repeat after that would
    // leave CTRL down with no release to follow.
    void on_shortcut(GDBusMessage* signal, bool down, bool repeat = false)
    {
        GVariant* body = g_dbus_message_get_body(signal);
        if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(ssx)"))) return;
        const gchar *component = nullptr, *action = nullptr;
        gint64 when = 0;
        g_variant_get(body, "(&s&sx)", &component, &action, &when);
        if (std::strcmp(component, "zandrel") != 0) return;
        std::lock_guard<std::mutex> guard(lock);
        if (std::strcmp(action, "pick") == 0) pick_down = down;
        if (std::strcmp(action, "ctrl") == 0 && !repeat) ctrl_down = down;
    }
};

// Runs on GDBus's thread. Returning the message passes it on; returning nullptr swallows it, and
// its reference must then have been dropped or handed over here.
GDBusMessage* Bridge::filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                             gpointer data)
{
    if (!incoming) return message;
    auto& shared = **static_cast<std::shared_ptr<Shared>*>(data);
    const GDBusMessageType type = g_dbus_message_get_message_type(message);
    const char* sender = g_dbus_message_get_sender(message);
    const char* path = g_dbus_message_get_path(message);
    const char* iface = g_dbus_message_get_interface(message);
    const char* member = g_dbus_message_get_member(message);
    // Header fields may be absent, and strcmp must not get a null pointer; only the first argument
    // is checked, so the header field goes there.
    auto is = [](const char* a, const char* b) { return a && std::strcmp(a, b) == 0; };
    if (type == G_DBUS_MESSAGE_TYPE_METHOD_CALL && is(path, kObjectPath)) {
        // Only KWin may call: anyone else gets an error and changes nothing.
        if (is(sender, shared.kwin_owner.c_str()) && is(iface, kInterface) && is(member, "Tick")) {
            shared.on_tick(message);  // takes the message
            return nullptr;
        }
        GDBusMessage* error = g_dbus_message_new_method_error_literal(
            message, "org.freedesktop.DBus.Error.AccessDenied", "only KWin calls this object");
        g_dbus_connection_send_message(shared.bus, error, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(error);
        g_object_unref(message);
        return nullptr;
    }
    if (type == G_DBUS_MESSAGE_TYPE_SIGNAL && is(path, kAccelPath) && is(iface, kAccelInterface) &&
        is(sender, shared.accel_owner.c_str())) {
        if (is(member, "globalShortcutPressed")) shared.on_shortcut(message, true);
        if (is(member, "globalShortcutRepeated")) shared.on_shortcut(message, true, true);
        if (is(member, "globalShortcutReleased")) shared.on_shortcut(message, false);
    }
    // The shortcut signals are passed on too, so other subscribers on this connection still get
    // them.
    return message;
}

void Bridge::free_shared(gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); }

Bridge::Bridge(GDBusConnection* bus, std::string kwin_owner, std::string accel_owner)
    : m_bus(bus), m_shared(std::make_shared<Shared>())
{
    m_shared->bus = bus;
    m_shared->kwin_owner = std::move(kwin_owner);
    m_shared->accel_owner = std::move(accel_owner);
    // The filter gets a shared_ptr of its own on the heap, because it may still be running when
    // the Bridge has gone; the state is freed with the last of the two.
    m_filter = g_dbus_connection_add_filter(bus, filter, new std::shared_ptr<Shared>(m_shared),
                                            free_shared);
}

Bridge::~Bridge()
{
    g_dbus_connection_remove_filter(m_bus, m_filter);
    std::lock_guard<std::mutex> guard(m_shared->lock);
    // The held Tick is dropped without a reply. The lock is needed because the filter may still be
    // in on_tick after its removal.
    if (m_shared->held) g_object_unref(m_shared->held);
    m_shared->held = nullptr;
}

// True at once when a Tick has already come, as have_tick is not cleared again. Only a Tick that
// could be parsed counts, and its epoch may still be 0.
bool Bridge::wait_first_tick(int timeout_ms)
{
    std::unique_lock<std::mutex> guard(m_shared->lock);
    return m_shared->ticked.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                     [&] { return m_shared->have_tick; });
}

// Pass the same `out` each time: its windows_generation tells which lists it already holds, and
// they are copied only when that differs.
void Bridge::read(ScriptState& out)
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    const ScriptState& in = m_shared->state;
    out.cursor = in.cursor;
    if (out.active != in.active) out.active = in.active;
    out.epoch = in.epoch;
    if (out.windows_generation != in.windows_generation) {
        out.windows = in.windows;
        out.monitors = in.monitors;
        out.windows_generation = in.windows_generation;
    }
}

bool Bridge::key_down(Shortcut s)
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return s == Shortcut::pick ? m_shared->pick_down : m_shared->ctrl_down;
}

// The key then counts as up until its next press is signalled or, for pick alone, its next repeat.
void Bridge::release_key(Shortcut s)
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    (s == Shortcut::pick ? m_shared->pick_down : m_shared->ctrl_down) = false;
}

// The number is taken and the command appended under one lock, which keeps `pending` in order. Of
// two commands queued in a row, the first leaves with the held Tick; the second waits for the next
// Tick.
void Bridge::queue(std::string_view name, std::string_view id, const std::vector<int>& args)
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    const int64_t seq = m_shared->next_seq++;
    m_shared->pending.emplace_back(seq, command_json(seq, name, id, args));
    if (m_shared->held && m_shared->state.epoch != 0) {
        m_shared->answer(m_shared->held);
        m_shared->held = nullptr;
    }
}

// True once the script has reported every command done, not merely when they were sent; at once
// when none is pending. After a timeout the commands stay pending and go out with later answers.
bool Bridge::flush(int timeout_ms)
{
    std::unique_lock<std::mutex> guard(m_shared->lock);
    if (m_shared->held && !m_shared->pending.empty() && m_shared->state.epoch != 0) {
        m_shared->answer(m_shared->held);
        m_shared->held = nullptr;
    }
    return m_shared->ticked.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                     [&] { return m_shared->pending.empty(); });
}

}  // namespace winsys::kwin
