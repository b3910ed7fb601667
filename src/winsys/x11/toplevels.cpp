// Our own top-levels: creating them with the hints a window manager reads,
// showing them normally, minimised or not at all, their captions, their
// geometry, and the state changes the window manager makes (restore,
// maximise, minimise, close).
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "winsys/utf8.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

constexpr char kClass[] = "zandrel\0Zandrel";  // instance and class, each NUL-terminated
constexpr uint32_t kOurEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
    XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

bool is_ascii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

Ours* X11Desktop::ours(NativeId w)
{
    auto it = m_ours.find(static_cast<xcb_window_t>(w));
    return it == m_ours.end() ? nullptr : &it->second;
}

// --- Properties ---------------------------------------------------------------------------------

void X11Desktop::set_text_property(xcb_window_t w, xcb_atom_t prop, std::string_view text)
{
    // WM_NAME and WM_ICON_NAME are STRING where the text is ASCII, else UTF8_STRING.
    const bool utf8 = prop != XCB_ATOM_WM_NAME && prop != XCB_ATOM_WM_ICON_NAME;
    const xcb_atom_t type =
        utf8 || !is_ascii(text) ? m_ewmh.UTF8_STRING : xcb_atom_t{XCB_ATOM_STRING};
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, prop, type, 8,
                        static_cast<uint32_t>(text.size()), text.data());
}

// The caption as window and icon name, in the old properties and the EWMH ones.
// It is valid UTF-8 (made so where it is stored), as UTF8_STRING requires.
void X11Desktop::set_captions(xcb_window_t w, std::string_view caption)
{
    set_text_property(w, XCB_ATOM_WM_NAME, caption);
    set_text_property(w, m_ewmh._NET_WM_NAME, caption);
    set_text_property(w, XCB_ATOM_WM_ICON_NAME, caption);
    set_text_property(w, m_ewmh._NET_WM_ICON_NAME, caption);
}

void X11Desktop::set_hints(xcb_window_t w, const Ours& o, bool iconic)
{
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, 1);
    if (iconic) {
        xcb_icccm_wm_hints_set_iconic(&hints);
    } else {
        xcb_icccm_wm_hints_set_normal(&hints);
    }
    xcb_icccm_wm_hints_set_window_group(&hints, o.leader);
    if (o.icon_pixmap) {
        xcb_icccm_wm_hints_set_icon_pixmap(&hints, o.icon_pixmap);
        xcb_icccm_wm_hints_set_icon_mask(&hints, o.icon_mask);
    }
    xcb_icccm_set_wm_hints(m_c, w, &hints);
}

// --- Creating and destroying
// -----------------------------------------------------------------------

NativeId X11Desktop::create_toplevel(const TopLevelSpec& spec)
{
    Ours o;
    o.kind = spec.kind;
    o.has_close = spec.has_close;
    o.width = std::max(1, spec.client_width);
    o.height = std::max(1, spec.client_height);
    o.caption = valid_utf8(spec.caption);
    o.parent = m_root;
    const xcb_window_t w = xcb_generate_id(m_c);
    // The group is led by the window at the top of the owner chain: the program's
    // icon window, which is never shown as a normal window.
    xcb_window_t leader = static_cast<xcb_window_t>(spec.group);
    for (int i = 0; i < 8; ++i) {
        const Ours* g = ours(leader);
        if (!g || !g->leader || g->leader == leader) break;
        leader = g->leader;
    }
    o.leader = leader ? leader : w;

    const uint32_t grey = pixel_of(0xC0C0C0);
    const uint32_t values[] = {grey, kOurEvents};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, static_cast<int16_t>(spec.position.x),
                      static_cast<int16_t>(spec.position.y), static_cast<uint16_t>(o.width),
                      static_cast<uint16_t>(o.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    xcb_icccm_set_wm_class(m_c, w, sizeof kClass, kClass);
    set_captions(w, o.caption);
    xcb_atom_t protocols[] = {m_atoms.wm_delete_window};
    xcb_icccm_set_wm_protocols(m_c, w, m_ewmh.WM_PROTOCOLS, 1, protocols);

    const bool dialog = spec.kind != TopLevelKind::icon_parent;
    const xcb_atom_t type =
        dialog ? m_ewmh._NET_WM_WINDOW_TYPE_DIALOG : m_ewmh._NET_WM_WINDOW_TYPE_NORMAL;
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM,
                        32, 1, &type);

    // Placed where asked (the outer corner, with NorthWest gravity); dialogs
    // have a fixed size.
    xcb_size_hints_t size{};
    xcb_icccm_size_hints_set_position(&size, 1, spec.position.x, spec.position.y);
    xcb_icccm_size_hints_set_win_gravity(&size, XCB_GRAVITY_NORTH_WEST);
    if (dialog) {
        xcb_icccm_size_hints_set_min_size(&size, o.width, o.height);
        xcb_icccm_size_hints_set_max_size(&size, o.width, o.height);
    }
    xcb_icccm_set_wm_normal_hints(m_c, w, &size);

    // A modal box stays over its owner when the owner is a dialog that shows;
    // nothing is transient for the icon window, which never shows as a window.
    // A box without such an owner (the question at close, which holds up all
    // of the program's windows) keeps above every window instead, so that it
    // cannot end up hidden behind the window it asks about.
    if (spec.kind == TopLevelKind::modal_dialog) {
        const Ours* owner = ours(spec.group);
        if (owner && owner->kind != TopLevelKind::icon_parent) {
            const xcb_window_t owner_window = static_cast<xcb_window_t>(spec.group);
            xcb_icccm_set_wm_transient_for(m_c, w, owner_window);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM,
                                32, 1, &m_ewmh._NET_WM_STATE_MODAL);
        } else {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM,
                                32, 1, &m_ewmh._NET_WM_STATE_ABOVE);
        }
    }

    set_icon(w, o, spec.icon);
    set_hints(w, o, false);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_atoms.wm_client_leader, XCB_ATOM_WINDOW,
                        32, 1, &o.leader);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(std::strlen(host)), host);
    }
    m_ours.emplace(w, std::move(o));
    flush();
    return w;
}

void X11Desktop::destroy_toplevel(NativeId id)
{
    Ours* o = ours(id);
    if (!o) return;
    const auto w = static_cast<xcb_window_t>(id);
    if (m_icon_menu_owner == w) hide_icon_menu();
    if (o->icon_window) xcb_destroy_window(m_c, o->icon_window);
    if (o->icon_pixmap) xcb_free_pixmap(m_c, o->icon_pixmap);
    if (o->icon_mask) xcb_free_pixmap(m_c, o->icon_mask);
    xcb_destroy_window(m_c, w);
    m_ours.erase(w);
    std::erase_if(m_events, [&](const Event& e) { return e.window == id; });
    if (m_press_window == w) m_press_window = 0;
    flush();
}

void X11Desktop::set_caption(NativeId id, std::string_view caption)
{
    Ours* o = ours(id);
    if (!o) return;
    const auto w = static_cast<xcb_window_t>(id);
    o->caption = valid_utf8(caption);
    set_captions(w, o->caption);
    if (o->icon_window && o->shown == ShowState::minimized) {
        paint_icon_window(*o, Rect{0, 0, 0x7FFF, 0x7FFF});
    }
    flush();
}

// --- Showing
// ---------------------------------------------------------------------------------------

// Withdrawing: the unmap, and the synthetic UnmapNotify that tells a window
// manager to let go of a window it shows as an icon.
void X11Desktop::withdraw(xcb_window_t w, Ours& o)
{
    xcb_unmap_window(m_c, w);
    xcb_unmap_notify_event_t ev{};
    ev.response_type = XCB_UNMAP_NOTIFY;
    ev.event = m_root;
    ev.window = w;
    xcb_send_event(m_c, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    o.mapped = false;
    o.viewable = false;
    o.last_normal = false;
    o.frame = 0;
}

// Minimised under a window manager: mapped in IconicState (or, when it shows
// already, asked to iconify with WM_CHANGE_STATE). Without one we show the
// icon ourselves.
void X11Desktop::show(NativeId id, ShowState state)
{
    Ours* o = ours(id);
    if (!o) return;
    const auto w = static_cast<xcb_window_t>(id);
    const bool was_mapped = o->mapped;
    switch (state) {
    case ShowState::hidden:
        hide_icon_window(*o);
        if (o->mapped) withdraw(w, *o);
        break;
    case ShowState::normal:
        hide_icon_window(*o);
        set_hints(w, *o, false);
        xcb_map_window(m_c, w);
        if (!m_wm.ewmh) {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
        o->mapped = true;
        break;
    case ShowState::minimized:
        if (!m_wm.ewmh) {
            if (o->mapped) withdraw(w, *o);
            show_icon_window(*o);
        } else if (!o->mapped) {
            set_hints(w, *o, true);
            xcb_map_window(m_c, w);
            o->mapped = true;
            o->starting_until = m_wm.shows_iconic_starts ? now_ms() + kIconicStartMs : 0;
        } else {
            send_root_message(w, m_atoms.wm_change_state, {kIconicState, 0, 0, 0, 0});
        }
        break;
    }
    if (state != ShowState::minimized) o->starting_until = 0;
    // Shown normally again while it shows so already, it keeps what the window
    // manager said of it; anything else starts afresh.
    if (!(state == ShowState::normal && was_mapped && o->shown == ShowState::normal))
        o->seen_normal = false;
    o->shown = state;
    o->seen_iconic = false;
    o->iconify_asked = false;
    o->state_writes.clear();
    flush();
}

// What the window manager did to one of ours. A window shown minimised that
// goes from Iconic to Normal was restored (or maximised) by the user; the
// first MapNotify proves nothing, as some window managers map, unmap and map
// while they start a window iconic. mutter 43 ignores the iconic start: it
// takes the window in as hidden and then shows it, since it was asked to map
// it (mutter 48 writes Iconic itself and keeps it so). So under mutter, while
// a window starts iconic (until mutter answers a second request or writes
// Iconic, or for kIconicStartMs), a Normal state is no restore: the window is
// asked once more, with WM_CHANGE_STATE as a window that shows already is.
// Under any window manager, so is one that turns Normal without ever having
// been Iconic. A read shows only the last of the window manager's
// writes before it, though: when the user restores the icon before we have
// read its Iconic state (the program was busy), the read after both writes
// says Normal, Iconic never seen. So each read counts the WM_STATE writes it
// accounts for, and more than one means a state came and went unseen: Normal
// now, that was Iconic, and this is the user's restore, not a start the window
// manager ignored. A window shown normally that turns Iconic was minimised,
// once it has been Normal and shown: mutter 48 takes a newly mapped window in
// as Iconic and makes it Normal a few ms later, and on X11, where it frames
// the window in two steps, writes Normal, Iconic and Normal again before the
// server maps the window. So an Iconic state before the first Normal one that
// shows (MapNotify) is the window manager at work, not the user.
void X11Desktop::read_our_state(xcb_window_t w, Ours& o)
{
    uint32_t sequence = 0;
    auto s = read_states(w, &sequence);
    if (!s) return;
    // XCB has read the events that came before the reply; observed, they
    // name every write the reply accounts for.
    pull_events(false);
    int writes = 0;
    while (!o.state_writes.empty() && !not_older(o.state_writes.front(), sequence)) {
        o.state_writes.pop_front();
        ++writes;
    }
    const bool iconic = (s->has_wm_state && s->wm_state == kIconicState) || s->hidden;
    o.last_normal = s->has_wm_state && s->wm_state == kNormalState;
    const bool maximized = s->maximized_vert && s->maximized_horz;
    Event e;
    e.window = w;
    if (o.shown == ShowState::minimized) {
        const bool normal = s->has_wm_state && s->wm_state == kNormalState;
        const bool starting = o.starting_until != 0 && now_ms() < o.starting_until;
        if (iconic) {
            o.seen_iconic = true;
            // Iconic after we asked again, or Iconic in WM_STATE by itself (mutter
            // 48 starts the window iconic as asked): the window manager has
            // answered, and from here on a Normal state is the user's restore.
            if (o.iconify_asked || (s->has_wm_state && s->wm_state == kIconicState))
                o.starting_until = 0;
        } else if (normal && (o.seen_iconic || writes > 1) && !starting) {
            o.seen_iconic = false;
            e.type = maximized ? Event::Type::maximize_request : Event::Type::restore_request;
            queue_event(e);
        } else if (normal && !o.iconify_asked && o.mapped && m_wm.ewmh) {
            o.iconify_asked = true;
            o.seen_iconic = false;
            send_root_message(w, m_atoms.wm_change_state, {kIconicState, 0, 0, 0, 0});
            flush();
        }
    } else if (o.shown == ShowState::normal) {
        // Where the window manager says it marks minimised windows hidden, it
        // is that mark which tells a minimise: mutter 48 under XWayland writes
        // WM_STATE Iconic for a few ms while it takes a shown window in, and
        // marks nothing.
        const bool minimised = m_wm.state_hidden ? s->hidden : iconic;
        if (minimised && !o.seen_iconic && o.seen_normal) {
            o.seen_iconic = true;
            e.type = Event::Type::minimize_request;
            queue_event(e);
        } else if (!iconic) {
            o.seen_iconic = false;
            o.seen_normal =
                o.seen_normal || (o.viewable && s->has_wm_state && s->wm_state == kNormalState);
        }
    }
    o.maximized = maximized;
}

void X11Desktop::on_property(const xcb_property_notify_event_t* ev)
{
    if (ev->window == m_root) {
        if (ev->atom == m_ewmh._NET_SUPPORTING_WM_CHECK) detect_wm();
        return;
    }
    if (ev->window == m_clock) return;
    if (Ours* o = ours(ev->window)) {
        if (ev->atom == m_atoms.wm_state || ev->atom == m_ewmh._NET_WM_STATE) {
            read_our_state(ev->window, *o);
        }
        return;
    }
    Foreign* f = known(ev->window);
    if (!f) return;
    if (ev->atom == m_atoms.gtk_frame_extents) {
        f->shadow_stale = true;
        return;
    }
    // A window we showed again is managed once the window manager sets WM_STATE
    // Normal and the server maps it: mutter 48 writes Normal, Iconic and Normal
    // again while it frames the window, before it maps it.
    if (ev->atom == m_atoms.wm_state && f->reshowing) {
        auto s = read_states(ev->window);
        f->reshow_normal = s && s->has_wm_state && s->wm_state == kNormalState;
        f->reshow_ready = f->reshow_normal && f->reshow_mapped;
        return;
    }
    // Its state written anew without always-on-top: ask again, a few times.
    if (ev->atom == m_ewmh._NET_WM_STATE && f->above_retries > 0) {
        if (now_ms() > f->above_deadline) {
            f->above_retries = 0;
            return;
        }
        auto s = read_states(ev->window);
        if (!s || s->above) {
            f->above_retries = 0;
            return;
        }
        --f->above_retries;
        request_above(ev->window, true);
        flush();
    }
}

void X11Desktop::on_client_message(const xcb_client_message_event_t* ev)
{
    Ours* o = ours(ev->window);
    if (!o || ev->type != m_ewmh.WM_PROTOCOLS || ev->format != 32) return;
    if (ev->data.data32[0] != m_atoms.wm_delete_window || !o->has_close) return;
    Event e;
    e.type = Event::Type::close_request;
    e.window = ev->window;
    queue_event(e);
}

// --- Geometry ------------------------------------------------------------------------------------

std::optional<Rect> X11Desktop::our_outer_rect(xcb_window_t w, Ours& o)
{
    if (o.icon_window && o.shown == ShowState::minimized) return read_frame_rect(o.icon_window);
    if (!o.frame) o.frame = frame_of(w);
    if (!o.frame) return std::nullopt;
    return read_frame_rect(o.frame);
}

Point X11Desktop::client_origin(NativeId id)
{
    Ours* o = ours(id);
    const auto w = static_cast<xcb_window_t>(id);
    if (o && o->origin_valid) return o->origin;
    auto r =
        reply(xcb_translate_coordinates_reply, xcb_translate_coordinates(m_c, w, m_root, 0, 0));
    if (!r) return {};
    const Point origin{r->dst_x, r->dst_y};
    if (o) {
        o->origin = origin;
        o->origin_valid = true;
    }
    return origin;
}

Rect X11Desktop::screen_rect()
{
    auto g = reply(xcb_get_geometry_reply, xcb_get_geometry(m_c, m_root));
    if (!g) return Rect{0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels};
    return Rect{0, 0, g->width, g->height};
}

int X11Desktop::scale() { return m_scale; }

}  // namespace winsys::x11
