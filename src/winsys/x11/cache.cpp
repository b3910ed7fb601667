// What the tick reads of a foreign window, kept current by events: a
// top-level's frame (the root's child that holds it), the frame's outer
// rectangle, its window-manager state, a child window's rectangle on the
// screen, and whether the window still exists. Every event passes observe()
// once, as it is read; readers go through frame_rect(), states() and
// screen_rect_of_child(); drop_frame() and moved_above() are the places that
// forget.
//
// Which event says what:
//   ConfigureNotify on the frame       its new outer rectangle (no request)
//   ConfigureNotify on the client, or
//     on the frame with a new size     the invisible border is read again
//   ReparentNotify, MapNotify          a new frame: found again at the next read
//   DestroyNotify of the client        gone; of the frame: found again
//   any of these on a child window or
//     a window above it                its rectangle is read again when next asked
//   PropertyNotify WM_STATE,
//     _NET_WM_STATE                    the state is read again when next asked
//   PropertyNotify _NET_FRAME_EXTENTS  the invisible border is read again
//   PropertyNotify WM_STATE on one of
//     our own top-levels               one more write for its next read to account for
//   EnterNotify, LeaveNotify on the
//     root, a frame or a client        the pointer is asked for at the next tick
// A reply says how things stood when the server handled its request; an event
// generated before that (its sequence number is lower) is older than the reply
// and is passed over.
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

// --- Events --------------------------------------------------------------------------------------

void X11Desktop::observe(const xcb_generic_event_t* ev)
{
    const uint32_t sequence = ev->full_sequence;
    switch (ev->response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY:
        saw_configure(reinterpret_cast<const xcb_configure_notify_event_t*>(ev), sequence);
        break;
    case XCB_REPARENT_NOTIFY:
        saw_reparent(reinterpret_cast<const xcb_reparent_notify_event_t*>(ev), sequence);
        break;
    case XCB_MAP_NOTIFY: saw_map(reinterpret_cast<const xcb_map_notify_event_t*>(ev)); break;
    case XCB_DESTROY_NOTIFY:
        saw_destroy(reinterpret_cast<const xcb_destroy_notify_event_t*>(ev), sequence);
        break;
    case XCB_PROPERTY_NOTIFY:
        saw_property(reinterpret_cast<const xcb_property_notify_event_t*>(ev), sequence);
        break;
    case XCB_GE_GENERIC: saw_generic(reinterpret_cast<const xcb_ge_generic_event_t*>(ev)); break;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: saw_crossing(); break;
    default: break;
    }
}

// Only real events count: a window manager's synthetic ConfigureNotify to its
// client gives the client's position, not the frame's.
void X11Desktop::saw_configure(const xcb_configure_notify_event_t* ev, uint32_t sequence)
{
    if (ev->response_type & 0x80) return;
    if (ev->window == m_root) {
        // The screen changed size: the server may have moved the pointer into it.
        m_input.pointer_stale = true;
        return;
    }
    moved_above(ev->window, sequence);
    // The client's place or size in its frame.
    if (Foreign* client = known(ev->window); client && client->toplevel) {
        client->invisible_stale = true;
    }
    Foreign* f = known(client_of_frame(ev->window));
    if (!f || f->frame != ev->window || !not_older(sequence, f->frame_sequence)) return;
    const Rect rect = outer_of(ev->x, ev->y, ev->width, ev->height, ev->border_width);
    if (rect.width() != f->frame_rect.width() || rect.height() != f->frame_rect.height()) {
        f->invisible_stale = true;
    }
    f->frame_rect = rect;
    f->frame_sequence = sequence;
}

void X11Desktop::saw_reparent(const xcb_reparent_notify_event_t* ev, uint32_t sequence)
{
    moved_above(ev->window, sequence);
    if (Foreign* f = known(ev->window)) {
        f->parent = ev->parent;
        drop_frame(*f);
    }
    if (Foreign* f = known(client_of_frame(ev->window))) drop_frame(*f);
}

// A window manager gives a window that is mapped again a new frame.
void X11Desktop::saw_map(const xcb_map_notify_event_t* ev)
{
    if (Foreign* f = known(ev->window)) drop_frame(*f);
}

void X11Desktop::saw_destroy(const xcb_destroy_notify_event_t* ev, uint32_t sequence)
{
    moved_above(ev->window, sequence);
    if (Foreign* f = known(ev->window)) {
        f->alive = false;
        drop_frame(*f);
    }
    // A frame that goes while its client lives: the window manager has let go
    // of the client (it has been replaced, or has ended).
    if (Foreign* f = known(client_of_frame(ev->window))) drop_frame(*f);
}

void X11Desktop::saw_property(const xcb_property_notify_event_t* ev, uint32_t sequence)
{
    if (Ours* o = ours(ev->window)) {
        if (ev->atom == m_atoms.wm_state) o->state_writes.push_back(sequence);
        return;
    }
    Foreign* f = known(ev->window);
    if (!f) return;
    if (ev->atom == m_atoms.wm_state || ev->atom == m_ewmh._NET_WM_STATE) {
        if (not_older(sequence, f->states_sequence)) f->states.reset();
    }
    if (ev->atom == m_ewmh._NET_FRAME_EXTENTS) f->invisible_stale = true;
}

// --- Readers -------------------------------------------------------------------------------------

xcb_window_t X11Desktop::client_of_frame(xcb_window_t frame) const
{
    auto it = m_frames.find(frame);
    return it == m_frames.end() ? 0 : it->second;
}

void X11Desktop::drop_frame(Foreign& f)
{
    f.invisible_stale = true;
    if (!f.frame) return;
    m_frames.erase(f.frame);
    f.frame = 0;
}

// One round trip: the frame's rectangle and the client's, both on the screen
// as the server stands now, and what the window manager says it draws.
Extents X11Desktop::invisible_of(Foreign& f, xcb_window_t w)
{
    if (!f.invisible_stale || !f.frame) return f.invisible;
    auto frame_cookie = xcb_get_geometry(m_c, f.frame);
    auto client_cookie = xcb_get_geometry(m_c, w);
    auto origin_cookie = xcb_translate_coordinates(m_c, w, m_root, 0, 0);
    auto extents_cookie =
        xcb_get_property(m_c, 0, w, m_ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4);
    auto frame = reply(xcb_get_geometry_reply, frame_cookie);
    auto client = reply(xcb_get_geometry_reply, client_cookie);
    auto origin = reply(xcb_translate_coordinates_reply, origin_cookie);
    auto extents = reply(xcb_get_property_reply, extents_cookie);
    // Gone meanwhile: no border, and the events that say so are on their way.
    if (!frame || !client || !origin || !extents) return Extents{};
    const int b = client->border_width;
    const Rect client_rect =
        outer_of(origin->dst_x - b, origin->dst_y - b, client->width, client->height, b);
    // Without a window manager, extents on a window are its own word or a
    // departed window manager's: nobody draws them.
    const auto drawn =
        m_wm.ewmh ? read_extents(values32(extents.get()), extents_limit()) : std::nullopt;
    f.invisible = invisible_border(outer_of(*frame), client_rect, drawn);
    f.invisible_stale = false;
    return f.invisible;
}

// Finds the frame, selects its structure events (the client's own are
// selected when it is met) and reads its rectangle once; from then on its
// ConfigureNotify keeps the rectangle current. A frame that goes between the
// two is looked for again.
xcb_window_t X11Desktop::frame_for(Foreign& f, xcb_window_t w)
{
    for (int attempt = 0; !f.frame && attempt < 3; ++attempt) {
        const xcb_window_t frame = frame_of(w);
        if (!frame) {
            f.alive = false;
            return 0;
        }
        if (frame != w) select_structure(frame);
        auto cookie = xcb_get_geometry(m_c, frame);
        auto g = reply(xcb_get_geometry_reply, cookie);
        if (!g) continue;
        f.frame = frame;
        f.frame_rect = outer_of(*g);
        f.frame_sequence = cookie.sequence;
        m_frames[frame] = w;
    }
    return f.frame;
}

std::optional<Rect> X11Desktop::frame_rect(Foreign& f, xcb_window_t w)
{
    if (f.hidden || f.reshowing) return f.kept;
    if (!frame_for(f, w)) return std::nullopt;
    return f.frame_rect;
}

void X11Desktop::select_structure(xcb_window_t w)
{
    if (is_ours(w)) return;
    const uint32_t mask =
        known(w) ? kForeignEventMask : XCB_EVENT_MASK_STRUCTURE_NOTIFY | kCrossingEventMask;
    xcb_change_window_attributes(m_c, w, XCB_CW_EVENT_MASK, &mask);
}

void X11Desktop::moved_above(xcb_window_t w, uint32_t sequence)
{
    auto forget = [&](xcb_window_t child) {
        Foreign* f = known(child);
        if (!f || !f->child_rect || !not_older(sequence, f->child_sequence)) return;
        f->child_rect.reset();
        std::erase_if(m_above, [&](const auto& entry) { return entry.second == child; });
    };
    forget(w);
    std::vector<xcb_window_t> below;
    for (auto [it, end] = m_above.equal_range(w); it != end; ++it) below.push_back(it->second);
    for (xcb_window_t child : below) forget(child);
}

// The windows above the child up to the root's child are watched for their
// structure before the rectangle is read: any of them moving moves the child.
std::optional<Rect> X11Desktop::screen_rect_of_child(Foreign& f, xcb_window_t w)
{
    if (f.child_rect) return f.child_rect;
    xcb_window_t current = w;
    for (int depth = 0; depth < 32; ++depth) {
        auto tree = reply(xcb_query_tree_reply, xcb_query_tree(m_c, current));
        if (!tree) return std::nullopt;
        if (tree->parent == m_root || tree->parent == XCB_NONE) break;
        current = tree->parent;
        select_structure(current);
        m_above.emplace(current, w);
    }
    uint32_t sequence = 0;
    f.child_rect = child_rect(w, &sequence);
    f.child_sequence = sequence;
    return f.child_rect;
}

std::optional<WindowStates> X11Desktop::states(Foreign& f, xcb_window_t w)
{
    if (!f.states) {
        uint32_t sequence = 0;
        f.states = read_states(w, &sequence);
        f.states_sequence = sequence;
    }
    return f.states;
}

}  // namespace winsys::x11
