// Other programs' windows: meeting them, their frames and outer rectangles,
// existence, placement, moving them to an exact outer rectangle, hiding them
// and showing them again where they were.
#include <poll.h>

#include <algorithm>

#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// _NET_MOVERESIZE_WINDOW: gravity NorthWest, x, y, width and height given, from a pager.
constexpr uint32_t kMoveResizeFlags =
    1 | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (2u << 12);
// How long a move waits for the window manager to carry it out.
constexpr int kMoveTimeoutMs = 300;
// How long a window shown again may take to be managed before we stop waiting.
constexpr int kReshowTimeoutMs = 2000;
// How long a move waits for a new frame to be laid out around its client.
constexpr int kLayoutTimeoutMs = 1000;
// How often always-on-top is asked for again while the window manager settles.
constexpr int kAboveRetries = 3;
// How many ConfigureNotify events a move waits through for the frame to change.
// A window manager sends one or two for a move; a window that moves itself
// back after every move sends one for each of its own moves, and is not waited
// for any longer.
constexpr int kMoveAnswers = 4;

}  // namespace

// --- Meeting windows -------------------------------------------------------------------------

Foreign* X11Desktop::known(xcb_window_t w)
{
    auto it = m_foreign.find(w);
    return it == m_foreign.end() ? nullptr : &it->second;
}

// The first time a window is named we select its structure and property events
// (so that destruction, re-parenting, re-mapping and WM_STATE reach us) and
// learn whether it is a top-level. A window recorded as gone is looked at
// afresh: the server hands a freed id to the next client that connects, so a
// restarted program's window often has the id its predecessor had.
Foreign* X11Desktop::meet(xcb_window_t w)
{
    if (w == XCB_NONE || w == m_root || is_ours(w)) return nullptr;
    if (Foreign* f = known(w)) {
        if (f->alive) return f;
        m_foreign.erase(w);
    }
    auto select =
        xcb_change_window_attributes_checked(m_c, w, XCB_CW_EVENT_MASK, &kForeignEventMask);
    auto tree_cookie = xcb_query_tree(m_c, w);
    auto state_cookie = xcb_get_property(m_c, 0, w, m_atoms.wm_state, m_atoms.wm_state, 0, 2);
    auto shadow_cookie =
        xcb_get_property(m_c, 0, w, m_atoms.gtk_frame_extents, XCB_ATOM_CARDINAL, 0, 4);
    const bool failed = request_failed(select);
    auto tree = reply(xcb_query_tree_reply, tree_cookie);
    auto state = reply(xcb_get_property_reply, state_cookie);
    auto shadow = reply(xcb_get_property_reply, shadow_cookie);
    Foreign f;
    if (failed || !tree || !state || !shadow) {
        f.alive = false;
    } else {
        f.parent = tree->parent;
        const bool managed = state->type == m_atoms.wm_state && !values32(state.get()).empty();
        f.toplevel = managed || tree->parent == m_root;
        f.shadow = extents_of(values32(shadow.get()), extents_limit());
    }
    return &m_foreign.emplace(w, f).first->second;
}

xcb_window_t X11Desktop::frame_of(xcb_window_t w)
{
    xcb_window_t current = w;
    for (int depth = 0; depth < 32; ++depth) {
        auto tree = reply(xcb_query_tree_reply, xcb_query_tree(m_c, current));
        if (!tree) return 0;
        if (tree->parent == m_root || tree->parent == XCB_NONE) return current;
        current = tree->parent;
    }
    return current;
}

xcb_window_t X11Desktop::toplevel_of(xcb_window_t w)
{
    xcb_window_t current = w;
    for (int depth = 0; depth < 32; ++depth) {
        auto tree_cookie = xcb_query_tree(m_c, current);
        auto state_cookie =
            xcb_get_property(m_c, 0, current, m_atoms.wm_state, m_atoms.wm_state, 0, 2);
        auto tree = reply(xcb_query_tree_reply, tree_cookie);
        auto state = reply(xcb_get_property_reply, state_cookie);
        if (!tree || !state) return 0;
        if (!values32(state.get()).empty() || tree->parent == m_root) return current;
        current = tree->parent;
    }
    return 0;
}

// --- Geometry --------------------------------------------------------------------------------

std::optional<Rect> X11Desktop::read_frame_rect(xcb_window_t frame)
{
    auto g = reply(xcb_get_geometry_reply, xcb_get_geometry(m_c, frame));
    if (!g) return std::nullopt;
    return outer_of(*g);
}

// No margin is believed that is wider than the screen.
int X11Desktop::extents_limit() const
{
    return std::max(m_screen->width_in_pixels, m_screen->height_in_pixels);
}

// The shadow as the client last wrote it: a change only marks it stale, so a
// client that rewrites it over and over costs one read when it is next needed.
Extents X11Desktop::shadow_of(Foreign& f, xcb_window_t w)
{
    if (!f.shadow_stale) return f.shadow;
    f.shadow_stale = false;
    auto r = reply(xcb_get_property_reply,
                   xcb_get_property(m_c, 0, w, m_atoms.gtk_frame_extents, XCB_ATOM_CARDINAL, 0, 4));
    f.shadow = extents_of(values32(r.get()), extents_limit());
    return f.shadow;
}

Extents X11Desktop::unseen_of(Foreign& f, xcb_window_t w)
{
    const Extents invisible = invisible_of(f, w);
    return unseen_margins(f.frame_rect, invisible, shadow_of(f, w));
}

// The one place where a top-level's X geometry becomes its outer rectangle,
// its visible frame (frame_from_outer, in move_foreign, is the way back).
std::optional<Rect> X11Desktop::toplevel_outer(Foreign& f, xcb_window_t w)
{
    if (f.hidden || f.reshowing) return f.kept;
    if (!frame_rect(f, w)) return std::nullopt;  // kept current by events
    const Extents unseen = unseen_of(f, w);
    return outer_from_frame(f.frame_rect, unseen);
}

std::optional<Rect> X11Desktop::child_rect(xcb_window_t w, uint32_t* sequence)
{
    auto geometry_cookie = xcb_get_geometry(m_c, w);
    if (sequence) *sequence = geometry_cookie.sequence;
    auto origin_cookie = xcb_translate_coordinates(m_c, w, m_root, 0, 0);
    auto g = reply(xcb_get_geometry_reply, geometry_cookie);
    auto origin = reply(xcb_translate_coordinates_reply, origin_cookie);
    if (!g || !origin) return std::nullopt;
    const int b = g->border_width;
    return outer_of(origin->dst_x - b, origin->dst_y - b, g->width, g->height, b);
}

bool X11Desktop::exists(NativeId id)
{
    if (ours(id)) return true;
    // What the server has sent so far is what we know without asking.
    pull_events(true);
    Foreign* f = meet(static_cast<xcb_window_t>(id));
    return f && f->alive;
}

std::optional<Rect> X11Desktop::outer_rect(NativeId id)
{
    const auto w = static_cast<xcb_window_t>(id);
    if (Ours* o = ours(id)) return our_outer_rect(w, *o);
    pull_events(true);
    Foreign* f = meet(w);
    if (!f || !f->alive) return std::nullopt;
    if (!f->toplevel) {
        auto r = screen_rect_of_child(*f, w);
        if (!r) f->alive = false;
        return r;
    }
    // A top-level's outer rectangle is its frame's, kept current by events,
    // less the shadow the client draws around itself.
    auto r = toplevel_outer(*f, w);
    // A frame can outlive its client for a moment (the window manager destroys
    // it when it hears of the client's end). The server sends a DestroyNotify
    // before any reply to a request it handled after the destruction, so it is
    // in XCB's queue by now if it matters.
    pull_events(false);
    if (!f->alive) return std::nullopt;
    return r;
}

NativeId X11Desktop::parent(NativeId id)
{
    if (ours(id)) return 0;
    Foreign* f = meet(static_cast<xcb_window_t>(id));
    if (!f || !f->alive || f->toplevel) return 0;
    return f->parent;
}

std::optional<Placement> X11Desktop::placement(NativeId id)
{
    const auto w = static_cast<xcb_window_t>(id);
    if (Ours* o = ours(id)) {
        return o->shown == ShowState::minimized ? Placement::minimized : Placement::normal;
    }
    pull_events(true);
    Foreign* f = meet(w);
    if (!f || !f->alive) return std::nullopt;
    if (!f->toplevel || f->hidden || f->reshowing) return Placement::normal;
    auto s = states(*f, w);
    if (!s) {
        f->alive = false;
        return std::nullopt;
    }
    if ((s->has_wm_state && s->wm_state == kIconicState) || s->hidden) return Placement::minimized;
    if (s->maximized_vert && s->maximized_horz) return Placement::maximized;
    return Placement::normal;
}

// --- Moving ------------------------------------------------------------------------------------

// Places a top-level's outer rectangle exactly. A managed window is moved by
// _NET_MOVERESIZE_WINDOW with the client size that gives the wanted outer size
// (what the frame adds stays what it is now); an unmanaged one by
// ConfigureWindow, whose x and y are the outer corner. The frame is read back
// once the window manager has answered, and a difference corrected once: that
// absorbs what a window manager adds of its own.
//
// The answer is the frame having changed. Some window managers (fluxbox)
// first configure the client inside its frame and move the frame after that,
// so a ConfigureNotify on the client may come while the frame still stands
// where it was: each one is followed by a fresh read until the frame has
// changed or the time is up. A frame that has not moved at all is never
// corrected: adding the whole distance again would send the window twice as
// far once the window manager gets to the first request.
//
// `outside` is how far the window manager's decoration reaches left of and
// above the frame window (KWin 6 under XWayland draws it in the compositor):
// a move places that decoration's corner, not the frame window's.
bool X11Desktop::move_toplevel(xcb_window_t w, xcb_window_t frame, Rect want, Point outside)
{
    auto frame_cookie = xcb_get_geometry(m_c, frame);
    auto client_cookie = xcb_get_geometry(m_c, w);
    auto state_cookie = xcb_get_property(m_c, 0, w, m_atoms.wm_state, m_atoms.wm_state, 0, 2);
    auto frame_geometry = reply(xcb_get_geometry_reply, frame_cookie);
    auto client = reply(xcb_get_geometry_reply, client_cookie);
    auto state = reply(xcb_get_property_reply, state_cookie);
    if (!frame_geometry || !client || !state) return false;
    const Rect now = outer_of(*frame_geometry);
    if (now == want) return true;
    const bool managed = m_wm.ewmh && m_wm.moveresize && !values32(state.get()).empty();
    const int extra_w = now.width() - client->width;
    const int extra_h = now.height() - client->height;

    auto request = [&](Rect before, int x, int y, int cw, int ch) {
        cw = std::max(1, cw);
        ch = std::max(1, ch);
        if (!managed) {
            const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                       static_cast<uint32_t>(cw), static_cast<uint32_t>(ch)};
            xcb_configure_window(m_c, w,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
            return read_frame_rect(frame);
        }
        const uint32_t sequence =
            send_root_message(w, m_ewmh._NET_MOVERESIZE_WINDOW,
                              {kMoveResizeFlags, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                               static_cast<uint32_t>(cw), static_cast<uint32_t>(ch)});
        // The window manager answers with ConfigureNotify on the client (a
        // synthetic one when only the frame moved).
        const int64_t deadline = now_ms() + kMoveTimeoutMs;
        std::optional<Rect> got;
        for (int answers = 0;; ++answers) {
            const int64_t left = deadline - now_ms();
            const bool answered = left > 0 && await_event({XCB_CONFIGURE_NOTIFY, w, 0, sequence},
                                                          static_cast<int>(left), nullptr, answers);
            got = read_frame_rect(frame);
            if (!answered || !got || *got != before || answers + 1 >= kMoveAnswers) return got;
        }
    };

    int x = want.left - outside.x, y = want.top - outside.y;
    int cw = want.width() - extra_w, ch = want.height() - extra_h;
    std::optional<Rect> got = request(now, x, y, cw, ch);
    if (!got) return false;
    if (*got == want) return true;
    if (*got == now) return false;  // the window manager kept it where it was
    x += want.left - got->left;
    y += want.top - got->top;
    cw += want.width() - got->width();
    ch += want.height() - got->height();
    return request(*got, x, y, cw, ch).has_value();
}

bool X11Desktop::move(NativeId id, Rect outer)
{
    const auto w = static_cast<xcb_window_t>(id);
    if (Ours* o = ours(id)) {
        // Our windows keep their client size; only their place changes.
        auto now = our_outer_rect(w, *o);
        if (!now) return false;
        if (!o->frame) o->frame = frame_of(w);
        if (!o->frame) return false;
        const Rect want{outer.left, outer.top, outer.left + now->width(),
                        outer.top + now->height()};
        return move_toplevel(w, o->frame, want);
    }
    Foreign* f = meet(w);
    if (!f || !f->alive) return false;
    if (!f->toplevel) {
        // A child window: in its parent's coordinates, x and y at the border's corner.
        auto g = reply(xcb_get_geometry_reply, xcb_get_geometry(m_c, w));
        if (!g) {
            f->alive = false;
            return false;
        }
        const int b = g->border_width;
        const uint32_t values[] = {static_cast<uint32_t>(outer.left),
                                   static_cast<uint32_t>(outer.top),
                                   static_cast<uint32_t>(std::max(1, outer.width() - 2 * b)),
                                   static_cast<uint32_t>(std::max(1, outer.height() - 2 * b))};
        return !request_failed(
            xcb_configure_window_checked(m_c, w,
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                         values));
    }
    if (f->hidden || f->reshowing) {
        // Where it goes when it shows again.
        f->kept = outer;
        return true;
    }
    if (move_foreign(*f, w, outer)) return true;
    // The frame may have been replaced meanwhile; one more try with the new one.
    drop_frame(*f);
    return move_foreign(*f, w, outer);
}

// What the frame adds around the client, and the invisible border, are read
// from a frame that holds its client: a window manager that has just taken a
// window over may name a frame it has not laid out yet.
bool X11Desktop::move_foreign(Foreign& f, xcb_window_t w, Rect outer)
{
    if (!frame_for(f, w) || !await_frame_laid_out(f, w)) return false;
    const Extents unseen = unseen_of(f, w);
    const Point outside{std::max(0, -f.invisible.left), std::max(0, -f.invisible.top)};
    return move_toplevel(w, f.frame, frame_from_outer(outer, unseen), outside);
}

// kwin_x11 maps a new frame at 1 x 1, sets WM_STATE Normal and only then
// gives the frame its size. What such a frame adds around its client is
// negative, and a move sized by it grows the window by its own size. So the
// frame is read until it holds the client: each of its ConfigureNotify
// events (its structure is selected once it is found) is a fresh look.
bool X11Desktop::await_frame_laid_out(Foreign& f, xcb_window_t w)
{
    const int64_t deadline = now_ms() + kLayoutTimeoutMs;
    for (;;) {
        if (!f.frame) return false;
        if (f.frame == w) return true;  // no window manager: the window is its own frame
        auto frame_cookie = xcb_get_geometry(m_c, f.frame);
        auto client_cookie = xcb_get_geometry(m_c, w);
        auto frame = reply(xcb_get_geometry_reply, frame_cookie);
        auto client = reply(xcb_get_geometry_reply, client_cookie);
        if (!frame || !client) return false;
        const Rect held = outer_of(*frame);
        const Rect inside = outer_of(*client);
        if (held.width() >= inside.width() && held.height() >= inside.height()) return true;
        const int64_t left = deadline - now_ms();
        if (left <= 0 || !await_event({XCB_CONFIGURE_NOTIFY, f.frame, 0, frame_cookie.sequence},
                                      static_cast<int>(left), nullptr))
            return false;
    }
}

// --- Hiding and showing again ------------------------------------------------------------------

// Hiding unmaps the window. Iconifying it instead would keep its place and its
// always-on-top state, but it would show as minimised in task bars, count as
// minimised, and do nothing without a window manager. An unmapped window is
// withdrawn: the window manager lets go of it and forgets its state, so we keep
// its outer rectangle and always-on-top state ourselves and put both back once
// it is managed again. The window goes into our save-set first: should we die,
// even by SIGKILL, the X server maps it again.
bool X11Desktop::hide(Foreign& f, xcb_window_t w)
{
    if (f.hidden) return true;
    auto attributes_cookie = xcb_get_window_attributes(m_c, w);
    auto attributes = reply(xcb_get_window_attributes_reply, attributes_cookie);
    if (!attributes) {
        f.alive = false;
        return false;
    }
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    if (f.toplevel) {
        auto rect = toplevel_outer(f, w);
        auto now = states(f, w);
        if (!rect || !now) {
            f.alive = false;
            return false;
        }
        f.kept = *rect;
        f.kept_above = f.above_wish.value_or(now->above);
        f.above_retries = 0;
    }
    // Hidden again before the window manager had taken it back from the last
    // show: that show is over, or it would take the window out of our
    // save-set while it is hidden.
    if (f.reshowing) {
        f.reshowing = false;
        std::erase(m_reshowing, w);
    }
    f.hidden_mapped = mapped;
    f.hidden = true;
    f.rehide = false;
    if (!mapped) return true;
    xcb_change_save_set(m_c, XCB_SET_MODE_INSERT, w);
    const xcb_void_cookie_t unmap = xcb_unmap_window_checked(m_c, w);
    f.unmap_sequence = unmap.sequence;
    if (request_failed(unmap)) {
        f.alive = false;
        f.hidden = false;
        return false;
    }
    drop_frame(f);
    return true;
}

bool X11Desktop::unhide(Foreign& f, xcb_window_t w)
{
    if (!f.hidden) return true;
    f.hidden = false;
    // A window that was not on screen when we hid it is not ours to show.
    if (!f.hidden_mapped) return true;
    if (request_failed(xcb_map_window_checked(m_c, w))) {
        f.alive = false;
        return false;
    }
    // Without a window manager nobody takes it over: it is back at once.
    if (!f.toplevel || !m_wm.ewmh) {
        finish_reshow(f, w);
        return true;
    }
    f.reshowing = true;
    f.reshow_ready = false;
    f.reshow_normal = false;
    f.reshow_mapped = false;
    f.reshow_deadline = now_ms() + kReshowTimeoutMs;
    m_reshowing.push_back(w);
    return true;
}

// The window is on screen again (and managed, where a window manager runs):
// back to the outer rectangle it had, always on top again if it was, and out
// of our save-set.
void X11Desktop::finish_reshow(Foreign& f, xcb_window_t w)
{
    f.reshowing = false;
    f.reshow_ready = false;
    drop_frame(f);
    if (!f.alive) return;
    if (f.toplevel) {
        move_foreign(f, w, f.kept);
        if (f.kept_above) {
            if (m_wm.ewmh && m_wm.wm_state) {
                request_above(w, true);
                f.above_retries = kAboveRetries;
                f.above_deadline = now_ms() + kReshowTimeoutMs;
            } else {
                const uint32_t above = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            }
        }
    }
    xcb_change_save_set(m_c, XCB_SET_MODE_DELETE, w);
    flush();
}

void X11Desktop::finish_reshows()
{
    const int64_t now = now_ms();
    std::vector<xcb_window_t> due;
    for (xcb_window_t w : m_reshowing) {
        Foreign* f = known(w);
        if (!f || !f->alive || !f->reshowing || f->reshow_ready || now >= f->reshow_deadline) {
            due.push_back(w);
        }
    }
    for (xcb_window_t w : due) {
        std::erase(m_reshowing, w);
        Foreign* f = known(w);
        if (f && f->reshowing) finish_reshow(*f, w);
    }
}

// A window shown again as the program ends (the close handling shows a hidden
// target) is still waiting for the window manager to take it over: without
// this wait it would be managed anew where and how the window manager likes,
// always-on-top lost. Bounded by the same time as a reshow during the run.
void X11Desktop::settle_reshows()
{
    const int64_t deadline = now_ms() + kReshowTimeoutMs;
    for (;;) {
        // What was read but not yet handled first, then what has come since.
        while (!m_backlog.empty()) {
            EventPtr ev = std::move(m_backlog.front());
            m_backlog.pop_front();
            process(ev.get());
        }
        while (EventPtr ev{take_event(true)}) process(ev.get());
        if (xcb_connection_has_error(m_c)) return;
        finish_reshows();
        // Always-on-top asked for again: done once the window manager shows it.
        bool waiting = !m_reshowing.empty();
        const int64_t now = now_ms();
        for (auto& [w, f] : m_foreign) {
            if (f.above_retries <= 0) continue;
            auto states = now < f.above_deadline ? read_states(w) : std::nullopt;
            if (!states || states->above) {
                f.above_retries = 0;
            } else {
                waiting = true;
            }
        }
        if (!waiting || now >= deadline) return;
        flush();
        pollfd pfd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(std::min<int64_t>(deadline - now, 50)));
    }
}

bool X11Desktop::set_visible(NativeId id, bool visible)
{
    if (ours(id)) {
        show(id, visible ? ShowState::normal : ShowState::hidden);
        return true;
    }
    const auto w = static_cast<xcb_window_t>(id);
    Foreign* f = meet(w);
    if (!f || !f->alive) return false;
    const bool done = visible ? unhide(*f, w) : hide(*f, w);
    flush();
    return done;
}

// --- Structure events --------------------------------------------------------------------------

// Our own windows; what these say of foreign windows the cache has taken in
// as they were read (cache.cpp).
void X11Desktop::on_reparent(const xcb_reparent_notify_event_t* ev)
{
    if (Ours* o = ours(ev->window)) {
        o->parent = ev->parent;
        o->frame = 0;
        o->origin_valid = false;
    }
}

void X11Desktop::on_map(const xcb_map_notify_event_t* ev)
{
    if (Ours* o = ours(ev->window)) {
        o->origin_valid = false;
        // Mapped while its state reads Normal, it is shown: mutter 48 on X11
        // writes Normal, Iconic and Normal again before the server maps it.
        // Mapped before its state does (mutter 48 under XWayland maps it and
        // then writes Iconic for a few ms), the first Normal read counts.
        o->viewable = true;
        if (o->shown == ShowState::normal && o->last_normal) o->seen_normal = true;
        return;
    }
    // (A window manager gives a window that is mapped again a new frame: the
    // cache has dropped it already.)
    Foreign* f = known(ev->window);
    if (!f) return;
    if (f->reshowing) {
        f->reshow_mapped = true;
        f->reshow_ready = f->reshow_normal;
    }
    // Mapped after we hid it, by its own program: hidden again at the next
    // tick, not at once, so that a program that maps itself whenever it is
    // unmapped costs one request a tick and no more.
    const uint32_t sequence = reinterpret_cast<const xcb_generic_event_t*>(ev)->full_sequence;
    if (f->hidden && f->hidden_mapped && !f->rehide &&
        static_cast<int32_t>(sequence - f->unmap_sequence) >= 0) {
        f->rehide = true;
        m_rehide.push_back(ev->window);
    }
}

void X11Desktop::rehide_remapped()
{
    for (xcb_window_t w : m_rehide) {
        Foreign* f = known(w);
        if (!f || !f->alive || !f->hidden || !f->rehide) continue;
        f->rehide = false;
        drop_frame(*f);
        f->unmap_sequence = xcb_unmap_window(m_c, w).sequence;
    }
    m_rehide.clear();
}

// The window manager's check window has gone: it has ended, and whether
// another runs is looked at afresh.
void X11Desktop::on_destroy(const xcb_destroy_notify_event_t* ev)
{
    if (m_wm.check && ev->window == m_wm.check) detect_wm();
}

void X11Desktop::on_configure(const xcb_configure_notify_event_t* ev)
{
    Ours* o = ours(ev->window);
    if (!o) return;
    // A synthetic event from the window manager, and a real one while the
    // window is the root's child, give the position on the screen.
    const bool synthetic = (ev->response_type & 0x80) != 0;
    if (synthetic || o->parent == m_root) {
        o->origin = Point{ev->x + ev->border_width, ev->y + ev->border_width};
        o->origin_valid = true;
    } else {
        o->origin_valid = false;
    }
}

}  // namespace winsys::x11
