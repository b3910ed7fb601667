// The window manager: whether an EWMH one runs and what it supports, the
// client messages we send it, window states, server timestamps, activation
// and always-on-top.
#include <algorithm>

#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// The single window a WINDOW property names; 0 for none.
xcb_window_t window_value(const xcb_get_property_reply_t* r)
{
    if (!r || r->type != XCB_ATOM_WINDOW) return 0;
    std::span<const uint32_t> v = values32(r);
    return v.empty() ? 0 : v[0];
}

}  // namespace

// A window manager is there when the root's _NET_SUPPORTING_WM_CHECK names a
// window that names itself the same way (a stale property outlives its window
// manager). Without one, every step below has a path of its own. Looked at
// again when the property changes and when the check window is destroyed.
void X11Desktop::detect_wm()
{
    m_wm = WmSupport{};
    auto check_cookie =
        xcb_get_property(m_c, 0, m_root, m_ewmh._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1);
    auto supported_cookie =
        xcb_get_property(m_c, 0, m_root, m_ewmh._NET_SUPPORTED, XCB_ATOM_ATOM, 0, 4096);
    auto check = reply(xcb_get_property_reply, check_cookie);
    auto supported = reply(xcb_get_property_reply, supported_cookie);
    const xcb_window_t wm = window_value(check.get());
    if (!wm) return;
    // The check window's own check and its name, both asked before either reply.
    auto self_cookie =
        xcb_get_property(m_c, 0, wm, m_ewmh._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1);
    auto name_cookie = xcb_get_property(m_c, 0, wm, m_ewmh._NET_WM_NAME, m_ewmh.UTF8_STRING, 0, 64);
    auto self = reply(xcb_get_property_reply, self_cookie);
    auto name = reply(xcb_get_property_reply, name_cookie);
    if (window_value(self.get()) != wm) return;
    if (name) {
        const std::string_view n(static_cast<const char*>(xcb_get_property_value(name.get())),
                                 static_cast<size_t>(xcb_get_property_value_length(name.get())));
        m_wm.shows_iconic_starts = n == "GNOME Shell" || n.starts_with("Mutter");
    }
    // Its check window goes when it ends, even by SIGKILL; then we look again.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_c, wm, XCB_CW_EVENT_MASK, &mask);
    m_wm.check = wm;
    m_wm.ewmh = true;
    for (uint32_t atom : values32(supported.get())) {
        if (atom == m_ewmh._NET_MOVERESIZE_WINDOW) m_wm.moveresize = true;
        if (atom == m_ewmh._NET_WM_STATE) m_wm.wm_state = true;
        if (atom == m_ewmh._NET_ACTIVE_WINDOW) m_wm.active_window = true;
        if (atom == m_ewmh._NET_CLIENT_LIST) m_wm.client_list = true;
        if (atom == m_ewmh._NET_CLIENT_LIST_STACKING) m_wm.client_list_stacking = true;
        if (atom == m_ewmh._NET_WM_STATE_HIDDEN) m_wm.state_hidden = true;
        if (atom == m_ewmh._NET_WM_ACTION_MINIMIZE) m_wm.minimize = true;
    }
    // A window manager without a minimised state took over while one of ours
    // was shown minimised: it would show it as an ordinary window that nothing
    // restores, so the restore comes now.
    if (can_minimize()) return;
    for (const auto& [w, o] : m_ours) {
        if (o.shown != ShowState::minimized) continue;
        Event e;
        e.type = Event::Type::restore_request;
        e.window = w;
        queue_event(e);
    }
}

// Without a window manager we show the icon ourselves.
bool X11Desktop::can_minimize() { return !m_wm.ewmh || m_wm.minimize; }

uint32_t X11Desktop::send_root_message(xcb_window_t window, xcb_atom_t type,
                                       std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    std::copy(data.begin(), data.end(), ev.data.data32);
    return xcb_send_event(m_c, 0, m_root,
                          XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                          reinterpret_cast<const char*>(&ev))
        .sequence;
}

// A real timestamp: append nothing to a property of our clock window and read
// the time off the PropertyNotify that the server sends back.
xcb_timestamp_t X11Desktop::server_time()
{
    xcb_void_cookie_t cookie = xcb_change_property(m_c, XCB_PROP_MODE_APPEND, m_clock,
                                                   m_atoms.clock, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_generic_event_t ev{};
    if (!await_event({XCB_PROPERTY_NOTIFY, m_clock, m_atoms.clock, cookie.sequence}, 500, &ev)) {
        return XCB_CURRENT_TIME;
    }
    return reinterpret_cast<xcb_property_notify_event_t*>(&ev)->time;
}

std::optional<WindowStates> X11Desktop::read_states(xcb_window_t w, uint32_t* sequence)
{
    auto wm_cookie = xcb_get_property(m_c, 0, w, m_atoms.wm_state, m_atoms.wm_state, 0, 2);
    if (sequence) *sequence = wm_cookie.sequence;
    auto net_cookie = xcb_get_property(m_c, 0, w, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
    auto wm = reply(xcb_get_property_reply, wm_cookie);
    auto net = reply(xcb_get_property_reply, net_cookie);
    if (!wm || !net) return std::nullopt;
    WindowStates s;
    std::span<const uint32_t> state = values32(wm.get());
    if (wm->type == m_atoms.wm_state && !state.empty()) {
        s.has_wm_state = true;
        s.wm_state = state[0];
    }
    for (uint32_t atom : values32(net.get())) {
        if (atom == m_ewmh._NET_WM_STATE_HIDDEN) s.hidden = true;
        if (atom == m_ewmh._NET_WM_STATE_MAXIMIZED_VERT) s.maximized_vert = true;
        if (atom == m_ewmh._NET_WM_STATE_MAXIMIZED_HORZ) s.maximized_horz = true;
        if (atom == m_ewmh._NET_WM_STATE_ABOVE) s.above = true;
    }
    return s;
}

void X11Desktop::request_above(xcb_window_t w, bool above)
{
    send_root_message(w, m_ewmh._NET_WM_STATE,
                      {above ? 1u : 0u, m_ewmh._NET_WM_STATE_ABOVE, 0, 2, 0});
}

// The top-level that holds the input focus, for a desktop without an EWMH
// window manager to ask.
xcb_window_t X11Desktop::focused_toplevel()
{
    auto focus = reply(xcb_get_input_focus_reply, xcb_get_input_focus(m_c));
    if (!focus) return 0;
    const xcb_window_t w = focus->focus;
    if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT || w == m_root) return 0;
    const xcb_window_t frame = frame_of(w);
    if (!frame) return 0;
    if (NativeId mine = as_ours(frame)) return static_cast<xcb_window_t>(mine);
    const xcb_window_t client = client_in(frame);
    return client ? client : frame;
}

NativeId X11Desktop::active_window()
{
    if (!m_wm.ewmh || !m_wm.active_window) return focused_toplevel();
    auto cookie =
        xcb_get_property(m_c, 0, m_root, m_ewmh._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 0, 1);
    auto r = reply(xcb_get_property_reply, cookie);
    return window_value(r.get());
}

// With a window manager: _NET_ACTIVE_WINDOW as a pager would send it (source 2)
// with a real timestamp, so that focus-stealing prevention lets it through.
// Without one: the input focus, and the window raised.
NativeId X11Desktop::activate(NativeId id)
{
    const NativeId previous = active_window();
    xcb_window_t target = static_cast<xcb_window_t>(id);
    if (Ours* o = ours(id)) {
        // Activating a window shown minimised would restore it.
        if (!o->mapped || o->shown != ShowState::normal) return previous;
    } else {
        Foreign* f = meet(target);
        if (!f || !f->alive || f->hidden) return previous;
        if (!f->toplevel) target = toplevel_of(target);
        if (!target) return previous;
    }
    if (m_wm.ewmh && m_wm.active_window) {
        const xcb_timestamp_t time = server_time();
        send_root_message(target, m_ewmh._NET_ACTIVE_WINDOW, {2, time, 0, 0, 0});
        flush();
        return previous;
    }
    if (!request_failed(xcb_set_input_focus_checked(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, target,
                                                    XCB_CURRENT_TIME))) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_c, target, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        flush();
    }
    return previous;
}

// _NET_WM_STATE_ABOVE through the window manager; without one, raising the
// window is all there is. A hidden window keeps the wish for when it shows.
bool X11Desktop::set_topmost(NativeId id, bool topmost)
{
    const auto w = static_cast<xcb_window_t>(id);
    if (!ours(id)) {
        Foreign* f = meet(w);
        if (!f || !f->alive || !f->toplevel) return false;
        f->above_retries = 0;
        f->above_wish = topmost;
        if (f->hidden) {
            f->kept_above = topmost;
            return true;
        }
    }
    if (m_wm.ewmh && m_wm.wm_state) {
        request_above(w, topmost);
        flush();
        return true;
    }
    if (!topmost) return true;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    return !request_failed(
        xcb_configure_window_checked(m_c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above));
}

}  // namespace winsys::x11
