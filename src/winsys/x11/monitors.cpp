// The monitors and their work areas: Xinerama's heads where that extension is
// active, else RandR's monitors, else the root; the primary as RandR marks it.
// Each monitor's work area is the monitor less the struts of the panels and
// docks that touch it. All of it is read when first asked for and then kept:
// events say what may have changed (RandR's notifications and a new
// configuration of the root for the heads; a window mapped on the root or put
// in a window manager's frame, a watched window mapped, unmapped or gone,
// struts written anew for the work areas), and only that is read again, once
// the events that have come are handled. A change that alters the answer becomes a
// display_change event.
#include "winsys/x11/monitors.h"

#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>

#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// The closed range first..last meets the half-open range from..to.
bool spans(int first, int last, int from, int to)
{
    return first <= last && first < to && last >= from;
}

bool inside(int edge, int from, int to) { return edge > from && edge < to; }

}  // namespace

std::optional<Strut> strut_of(std::span<const uint32_t> partial, std::span<const uint32_t> plain,
                              Rect root)
{
    auto value = [](uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, 0x7FFF)); };
    Strut s;
    if (partial.size() >= 12) {
        s = Strut{value(partial[0]), value(partial[1]), value(partial[2]),  value(partial[3]),
                  value(partial[4]), value(partial[5]), value(partial[6]),  value(partial[7]),
                  value(partial[8]), value(partial[9]), value(partial[10]), value(partial[11])};
    } else if (plain.size() >= 4) {
        const int last_y = root.bottom - 1, last_x = root.right - 1;
        s = Strut{value(plain[0]), value(plain[1]), value(plain[2]), value(plain[3]),
                  root.top,        last_y,          root.top,        last_y,
                  root.left,       last_x,          root.left,       last_x};
    } else {
        return std::nullopt;
    }
    if (s.left == 0 && s.right == 0 && s.top == 0 && s.bottom == 0) return std::nullopt;
    return s;
}

Rect work_area(Rect monitor, Rect root, const std::vector<Strut>& struts)
{
    Rect work = monitor;
    for (const Strut& s : struts) {
        const bool rows_left = spans(s.left_start_y, s.left_end_y, monitor.top, monitor.bottom);
        const bool rows_right = spans(s.right_start_y, s.right_end_y, monitor.top, monitor.bottom);
        const bool columns_top = spans(s.top_start_x, s.top_end_x, monitor.left, monitor.right);
        const bool columns_bottom =
            spans(s.bottom_start_x, s.bottom_end_x, monitor.left, monitor.right);
        const int left = root.left + s.left, right = root.right - s.right;
        const int top = root.top + s.top, bottom = root.bottom - s.bottom;
        if (s.left > 0 && rows_left && inside(left, monitor.left, monitor.right)) {
            work.left = std::max(work.left, left);
        }
        if (s.right > 0 && rows_right && inside(right, monitor.left, monitor.right)) {
            work.right = std::min(work.right, right);
        }
        if (s.top > 0 && columns_top && inside(top, monitor.top, monitor.bottom)) {
            work.top = std::max(work.top, top);
        }
        if (s.bottom > 0 && columns_bottom && inside(bottom, monitor.top, monitor.bottom)) {
            work.bottom = std::min(work.bottom, bottom);
        }
    }
    // Struts from both sides that cross leave nothing: the monitor itself then.
    return work.empty() ? monitor : work;
}

// --- Reading them ------------------------------------------------------------------------

// The first time: the extensions, and the events that tell of changes.
void X11Desktop::start_displays()
{
    if (const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_c, &xcb_randr_id);
        randr && randr->present) {
        auto version = reply(xcb_randr_query_version_reply, xcb_randr_query_version(m_c, 1, 5));
        if (version) {
            m_displays.randr_event = randr->first_event;
            m_displays.randr_monitors =
                version->major_version > 1 ||
                (version->major_version == 1 && version->minor_version >= 5);
            xcb_randr_select_input(m_c, m_root,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
        }
    }
    if (const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(m_c, &xcb_xinerama_id);
        xinerama && xinerama->present) {
        m_displays.xinerama = true;
    }
    // The root's own configuration changes when monitors are set or deleted; its
    // children's maps bring panels.
    const uint32_t mask =
        kRootEventMask | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
    m_displays.ready = true;
    m_displays.heads_stale = true;
}

// The heads: Xinerama's while it is active, else RandR's monitors, else the
// root alone; the primary is the one RandR marks primary.
void X11Desktop::read_heads()
{
    xcb_xinerama_is_active_cookie_t active_cookie{};
    xcb_xinerama_query_screens_cookie_t screens_cookie{};
    xcb_randr_get_monitors_cookie_t monitors_cookie{};
    if (m_displays.xinerama) {
        active_cookie = xcb_xinerama_is_active(m_c);
        screens_cookie = xcb_xinerama_query_screens(m_c);
    }
    if (m_displays.randr_monitors) monitors_cookie = xcb_randr_get_monitors(m_c, m_root, 1);
    auto geometry_cookie = xcb_get_geometry(m_c, m_root);

    Reply<xcb_xinerama_is_active_reply_t> active;
    Reply<xcb_xinerama_query_screens_reply_t> screens;
    Reply<xcb_randr_get_monitors_reply_t> randr;
    if (m_displays.xinerama) {
        active = reply(xcb_xinerama_is_active_reply, active_cookie);
        screens = reply(xcb_xinerama_query_screens_reply, screens_cookie);
    }
    if (m_displays.randr_monitors) {
        randr = reply(xcb_randr_get_monitors_reply, monitors_cookie);
    }
    auto geometry = reply(xcb_get_geometry_reply, geometry_cookie);
    const Rect root = geometry ? Rect{0, 0, geometry->width, geometry->height}
                               : Rect{0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels};

    std::vector<Rect> heads;
    std::optional<Rect> marked;
    if (randr) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(randr.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            const Rect r{m->x, m->y, m->x + m->width, m->y + m->height};
            if (r.empty()) continue;
            if (m->primary && !marked) marked = r;
            heads.push_back(r);
        }
    }
    if (active && active->state && screens) {
        heads.clear();
        for (auto it = xcb_xinerama_query_screens_screen_info_iterator(screens.get()); it.rem;
             xcb_xinerama_screen_info_next(&it)) {
            const xcb_xinerama_screen_info_t* s = it.data;
            const Rect r{s->x_org, s->y_org, s->x_org + s->width, s->y_org + s->height};
            if (!r.empty()) heads.push_back(r);
        }
    }
    if (heads.empty()) heads.push_back(root);
    auto at = marked ? std::find(heads.begin(), heads.end(), *marked) : heads.end();
    m_displays.primary = at == heads.end() ? 0 : static_cast<size_t>(at - heads.begin());
    m_displays.heads = std::move(heads);
    m_displays.root = root;
}

// The windows of others there are at the start: the root's children (the
// clients themselves without a window manager) and the clients a window
// manager lists. Later ones are met as they are mapped on the root or put in
// a window manager's frame.
std::vector<xcb_window_t> X11Desktop::read_candidates()
{
    auto tree_cookie = xcb_query_tree(m_c, m_root);
    auto clients_cookie =
        xcb_get_property(m_c, 0, m_root, m_ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 4096);
    auto tree = reply(xcb_query_tree_reply, tree_cookie);
    auto clients = reply(xcb_get_property_reply, clients_cookie);

    std::vector<xcb_window_t> candidates;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    for (uint32_t w : values32(clients.get())) candidates.push_back(w);
    return candidates;
}

// Looks at windows that may have come, gone or changed their struts. Those of
// others are watched from then on, so that a later map, unmap or new struts
// are seen (the events are asked for before the window is looked at, so that
// nothing falls in between); the struts of those that are mapped are kept.
// The requests for all of them go out before the first reply is read.
void X11Desktop::examine(const std::vector<xcb_window_t>& windows)
{
    std::vector<xcb_window_t> list(windows);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::erase_if(list, [&](xcb_window_t w) { return w == XCB_NONE || w == m_root || is_ours(w); });

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial, plain;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(list.size());
    for (xcb_window_t w : list) {
        if (!m_displays.watched.contains(w)) {
            xcb_change_window_attributes(m_c, w, XCB_CW_EVENT_MASK, &kForeignEventMask);
        }
        cookies.push_back(Cookies{
            xcb_get_window_attributes(m_c, w),
            xcb_get_property(m_c, 0, w, m_ewmh._NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 0, 12),
            xcb_get_property(m_c, 0, w, m_ewmh._NET_WM_STRUT, XCB_ATOM_CARDINAL, 0, 4)});
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const xcb_window_t w = list[i];
        auto attributes = reply(xcb_get_window_attributes_reply, cookies[i].attributes);
        auto partial = reply(xcb_get_property_reply, cookies[i].partial);
        auto plain = reply(xcb_get_property_reply, cookies[i].plain);
        // Gone, or a menu or tooltip that no window manager sees.
        if (!attributes || attributes->override_redirect) {
            m_displays.watched.erase(w);
            m_displays.struts.erase(w);
            continue;
        }
        m_displays.watched.insert(w);
        // A client inside a frame the window manager has not mapped yet counts.
        std::optional<Strut> s;
        if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
            s = strut_of(values32(partial.get()), values32(plain.get()), m_displays.root);
        }
        if (s) {
            m_displays.struts[w] = *s;
        } else {
            m_displays.struts.erase(w);
        }
    }
}

// Reads again what events said may have changed, and works the monitors out
// anew; a different answer from the last one is a display_change.
void X11Desktop::refresh_displays()
{
    const bool first = !m_displays.ready;
    if (first) start_displays();
    m_displays.stale = false;
    std::vector<xcb_window_t> windows = std::move(m_displays.to_examine);
    m_displays.to_examine.clear();
    if (m_displays.heads_stale) {
        m_displays.heads_stale = false;
        const Rect before = m_displays.root;
        read_heads();
        // The older struts span the whole edge of the root as it was.
        if (m_displays.root != before) {
            for (const auto& [w, strut] : m_displays.struts) windows.push_back(w);
        }
    }
    if (first) {
        const std::vector<xcb_window_t> there = read_candidates();
        windows.insert(windows.end(), there.begin(), there.end());
    }
    if (!windows.empty()) examine(windows);
    flush();

    std::vector<Strut> struts;
    for (const auto& [w, strut] : m_displays.struts) struts.push_back(strut);
    std::vector<Monitor> monitors;
    for (size_t i = 0; i < m_displays.heads.size(); ++i) {
        const Rect head = m_displays.heads[i];
        monitors.push_back(
            Monitor{head, work_area(head, m_displays.root, struts), i == m_displays.primary});
    }
    if (monitors == m_displays.monitors) return;
    m_displays.monitors = std::move(monitors);
    if (!first) {
        Event e;
        e.type = Event::Type::display_change;
        queue_event(e);
    }
}

std::vector<Monitor> X11Desktop::monitors()
{
    if (!m_displays.ready || m_displays.stale) refresh_displays();
    return m_displays.monitors;
}

// Notes what an event says may have changed; wait() reads it again once the
// events that have come are handled. Nothing is asked of the server here.
void X11Desktop::note_display_event(const xcb_generic_event_t* ev)
{
    if (!m_displays.ready) return;
    Displays& d = m_displays;
    const uint8_t type = ev->response_type & 0x7F;
    if (d.randr_event && (type == d.randr_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                          type == d.randr_event + XCB_RANDR_NOTIFY)) {
        d.heads_stale = d.stale = true;
        return;
    }
    // A window that is not mapped reserves nothing; one that has gone is not
    // watched any more.
    auto unmapped = [&](xcb_window_t w) {
        if (d.struts.erase(w)) d.stale = true;
    };
    switch (type) {
    case XCB_CONFIGURE_NOTIFY:
        // Monitors set or deleted, or the root resized.
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(ev)->window == m_root) {
            d.heads_stale = d.stale = true;
        }
        break;
    case XCB_MAP_NOTIFY: {
        auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(ev);
        if ((map->event == m_root && !map->override_redirect) || d.watched.contains(map->window)) {
            d.to_examine.push_back(map->window);
            d.stale = true;
        }
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // A window manager takes a new client into its frame.
        auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev);
        if (reparent->event == m_root && reparent->parent != m_root) {
            d.to_examine.push_back(reparent->window);
            d.stale = true;
        }
        break;
    }
    case XCB_UNMAP_NOTIFY:
        unmapped(reinterpret_cast<const xcb_unmap_notify_event_t*>(ev)->window);
        break;
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t w = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window;
        unmapped(w);
        d.watched.erase(w);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
        if ((property->atom == m_ewmh._NET_WM_STRUT_PARTIAL ||
             property->atom == m_ewmh._NET_WM_STRUT) &&
            d.watched.contains(property->window)) {
            d.to_examine.push_back(property->window);
            d.stale = true;
        }
        break;
    }
    default: break;
    }
}

}  // namespace winsys::x11
