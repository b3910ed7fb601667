// Putting windows back after Zandrel has died: the _ZANDREL_HOME record on a
// foreign top-level (its outer rectangle at attach and the window of ours that
// holds it), and at start the windows whose holder has gone.
#include <algorithm>
#include <cstring>
#include <limits>

#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// The record: left, top, width, height and the holder, as INTEGER, format 32.
constexpr uint32_t kHomeItems = 5;
// WM_CLASS of our own windows, instance and class each NUL-terminated.
constexpr char kOurClass[] = "zandrel\0Zandrel";
constexpr int kMaxCoordinate = std::numeric_limits<int16_t>::max();
constexpr int kMinCoordinate = std::numeric_limits<int16_t>::min();

struct Home {
    Rect outer;
    xcb_window_t holder = 0;
};

// Another program can write anything into the property: only a record of the
// right form whose rectangle has a size, fits the coordinates a window can
// have and lies at least partly on the screen counts.
std::optional<Home> parse_home(const xcb_get_property_reply_t* r, xcb_atom_t type, Rect screen)
{
    if (!r || r->type != type || r->format != 32 || r->bytes_after != 0) return std::nullopt;
    if (static_cast<uint32_t>(xcb_get_property_value_length(r)) != kHomeItems * 4) {
        return std::nullopt;
    }
    int32_t v[kHomeItems];
    std::memcpy(v, xcb_get_property_value(r), sizeof v);
    const int64_t left = v[0], top = v[1], width = v[2], height = v[3];
    if (width <= 0 || height <= 0 || left < kMinCoordinate || top < kMinCoordinate ||
        left + width > kMaxCoordinate || top + height > kMaxCoordinate) {
        return std::nullopt;
    }
    Home h;
    h.outer = Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                   static_cast<int>(top + height)};
    h.holder = static_cast<xcb_window_t>(v[4]);
    const bool on_screen = h.outer.left < screen.right && h.outer.right > screen.left &&
                           h.outer.top < screen.bottom && h.outer.bottom > screen.top;
    if (!on_screen || h.holder == XCB_NONE) return std::nullopt;
    return h;
}

}  // namespace

bool X11Desktop::remember_home(NativeId id, Rect outer, NativeId owner)
{
    const auto w = static_cast<xcb_window_t>(id);
    if (ours(id) || !ours(owner) || outer.empty()) return false;
    Foreign* f = meet(w);
    if (!f || !f->alive || !f->toplevel) return false;
    const int32_t values[kHomeItems] = {outer.left, outer.top, outer.width(), outer.height(),
                                        static_cast<int32_t>(owner)};
    return !request_failed(xcb_change_property_checked(m_c, XCB_PROP_MODE_REPLACE, w, m_atoms.home,
                                                       XCB_ATOM_INTEGER, 32, kHomeItems, values));
}

void X11Desktop::forget_home(NativeId id)
{
    if (ours(id)) return;
    // Checked, so that the record is gone before the program goes on (and
    // perhaps ends): a later start must never take it for an orphan's.
    request_failed(
        xcb_delete_property_checked(m_c, static_cast<xcb_window_t>(id), m_atoms.home));
}

// The candidates are the root's children (the clients when no window manager
// runs, and the windows one has let go of) and the window manager's clients.
// Every record is asked for at once, then every holder: a holder counts while
// it is a window of a Zandrel (the server hands a freed id to the next client
// that connects, which may be any program).
std::vector<Desktop::Homecoming> X11Desktop::restore_orphans()
{
    pull_events(false);
    auto tree_cookie = xcb_query_tree(m_c, m_root);
    const bool listed = m_wm.ewmh && m_wm.client_list;
    xcb_get_property_cookie_t list_cookie{};
    if (listed) {
        list_cookie =
            xcb_get_property(m_c, 0, m_root, m_ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 65536);
    }
    std::vector<xcb_window_t> candidates;
    if (auto tree = reply(xcb_query_tree_reply, tree_cookie)) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    if (listed) {
        auto list = reply(xcb_get_property_reply, list_cookie);
        for (uint32_t w : values32(list.get())) candidates.push_back(w);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::erase_if(candidates, [&](xcb_window_t w) { return is_ours(w); });

    std::vector<xcb_get_property_cookie_t> records;
    records.reserve(candidates.size());
    for (xcb_window_t w : candidates) {
        records.push_back(
            xcb_get_property(m_c, 0, w, m_atoms.home, XCB_ATOM_INTEGER, 0, kHomeItems));
    }
    const Rect screen = screen_rect();
    std::vector<std::pair<xcb_window_t, Home>> homes;
    for (size_t i = 0; i < candidates.size(); ++i) {
        auto r = reply(xcb_get_property_reply, records[i]);
        if (auto home = parse_home(r.get(), XCB_ATOM_INTEGER, screen)) {
            homes.emplace_back(candidates[i], *home);
        }
    }

    std::vector<xcb_get_property_cookie_t> holders;
    for (const auto& [w, home] : homes) {
        holders.push_back(xcb_get_property(m_c, 0, home.holder, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                                           0, sizeof kOurClass));
    }
    std::vector<Homecoming> done;
    for (size_t i = 0; i < homes.size(); ++i) {
        auto r = reply(xcb_get_property_reply, holders[i]);
        const bool held =
            r && xcb_get_property_value_length(r.get()) == static_cast<int>(sizeof kOurClass) &&
            std::memcmp(xcb_get_property_value(r.get()), kOurClass, sizeof kOurClass) == 0;
        if (held) continue;
        const auto& [w, home] = homes[i];
        if (put_back(w, home.outer)) done.push_back({w, home.outer});
    }
    flush();
    return done;
}

// A window that is not mapped (and not minimised, which a window manager
// shows by unmapping it) is shown and goes to its place once it is managed,
// as a window we hid does; the rest are moved there now. The record goes
// either way.
bool X11Desktop::put_back(xcb_window_t w, Rect outer)
{
    Foreign* f = meet(w);
    if (!f || !f->alive || !f->toplevel) return false;
    auto attributes = reply(xcb_get_window_attributes_reply, xcb_get_window_attributes(m_c, w));
    auto states = read_states(w);
    if (!attributes || !states) return false;
    const bool iconic =
        (states->has_wm_state && states->wm_state == kIconicState) || states->hidden;
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED && !iconic) {
        f->hidden = true;
        f->hidden_mapped = true;
        f->kept = outer;
        f->kept_above = false;
        unhide(*f, w);
    } else {
        move(w, outer);
    }
    xcb_delete_property(m_c, w, m_atoms.home);
    return true;
}

}  // namespace winsys::x11
