// The X connection: opening it, the atoms, errors and a lost connection, the
// events read from the server and the one wait that the program's loop blocks in.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "winsys/x11/scale.h"
#include "winsys/x11/x11_desktop.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// How much of RESOURCE_MANAGER is read, in 4-byte units: 1 MB, far more than
// any desktop's resources.
constexpr uint32_t kMaxResourceWords = 1 << 18;

const char* connection_error_text(int code)
{
    switch (code) {
    case XCB_CONN_ERROR: return "no X server answers there";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "the X server lacks an extension";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR: return "not a valid display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "no such screen";
    default: return "the connection failed";
    }
}

uint8_t event_type(const xcb_generic_event_t* ev) { return ev->response_type & 0x7F; }

// How long a poll that found nothing to read still counts.
constexpr int64_t kQuietUs = 2000;

int64_t monotonic_us()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

// The window an event is about, for the event types that a step may wait for.
xcb_window_t subject_of(const xcb_generic_event_t* ev)
{
    switch (event_type(ev)) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(ev)->window;
    case XCB_PROPERTY_NOTIFY:
        return reinterpret_cast<const xcb_property_notify_event_t*>(ev)->window;
    case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t*>(ev)->window;
    case XCB_DESTROY_NOTIFY: return reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window;
    default: return 0;
    }
}

bool matches(const EventMatch& m, const xcb_generic_event_t* ev)
{
    if (event_type(ev) != m.type || subject_of(ev) != m.window) return false;
    if (static_cast<int32_t>(ev->full_sequence - m.after_sequence) < 0) return false;
    if (m.type == XCB_PROPERTY_NOTIFY) {
        return reinterpret_cast<const xcb_property_notify_event_t*>(ev)->atom == m.atom;
    }
    return true;
}

}  // namespace

std::unique_ptr<Desktop> open_desktop(const char* display, std::string* error)
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    if (int code = xcb_connection_has_error(c)) {
        if (error) *error = connection_error_text(code);
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11Desktop>(c, screen, display ? display : "");
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// --- Opening and closing ---------------------------------------------------------------

X11Desktop::X11Desktop(xcb_connection_t* c, int screen_number, std::string display)
    : m_c(c), m_display(std::move(display))
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number && it.rem > 1; ++i) xcb_screen_next(&it);
    m_screen = it.data;
    m_root = m_screen->root;

    m_format.depth = m_screen->root_depth;
    m_format.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth != m_screen->root_depth) continue;
        m_format.bits_per_pixel = f.data->bits_per_pixel;
        m_format.scanline_pad = f.data->scanline_pad;
    }
    for (auto d = xcb_screen_allowed_depths_iterator(m_screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != m_screen->root_visual) continue;
            m_format.red_mask = v.data->red_mask;
            m_format.green_mask = v.data->green_mask;
            m_format.blue_mask = v.data->blue_mask;
        }
    }

    // The resources are asked for now and read once the atoms are in: one
    // round trip for both.
    auto resources = xcb_get_property(c, 0, m_root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0,
                                      kMaxResourceWords);
    intern_atoms();
    read_scale(resources);
    m_keysyms = xcb_key_symbols_alloc(c);
    load_keycodes();

    // The root tells us when a window manager starts or goes, and when the
    // screen changes size (which can move the pointer).
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &kRootEventMask);

    // An unmapped window whose property we touch to learn the server's time.
    m_clock = xcb_generate_id(c);
    const uint32_t clock_values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, 0, m_clock, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      clock_values);

    m_gc = xcb_generate_id(c);
    const uint32_t gc_values[] = {0};
    xcb_create_gc(c, m_gc, m_root, XCB_GC_GRAPHICS_EXPOSURES, gc_values);

    detect_wm();
    flush();
}

X11Desktop::~X11Desktop()
{
    if (!xcb_connection_has_error(m_c)) settle_reshows();
    close_record();
    if (m_keysyms) xcb_key_symbols_free(m_keysyms);
    xcb_ewmh_connection_wipe(&m_ewmh);
    // Closing the connection destroys what is left of ours; the server maps the
    // windows in our save-set again.
    xcb_disconnect(m_c);
}

void X11Desktop::intern_atoms()
{
    xcb_intern_atom_cookie_t* ewmh_cookies = xcb_ewmh_init_atoms(m_c, &m_ewmh);
    struct Name {
        const char* name;
        xcb_atom_t* atom;
    };
    const Name names[] = {
        {"WM_STATE", &m_atoms.wm_state},
        {"WM_CHANGE_STATE", &m_atoms.wm_change_state},
        {"WM_DELETE_WINDOW", &m_atoms.wm_delete_window},
        {"WM_CLIENT_LEADER", &m_atoms.wm_client_leader},
        {"COMPOUND_TEXT", &m_atoms.compound_text},
        {"_GTK_FRAME_EXTENTS", &m_atoms.gtk_frame_extents},
        {"_ZANDREL_CLOCK", &m_atoms.clock},
        {"_ZANDREL_HOME", &m_atoms.home},
    };
    std::array<xcb_intern_atom_cookie_t, std::size(names)> cookies{};
    for (size_t i = 0; i < std::size(names); ++i) {
        cookies[i] = xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(names[i].name)),
                                     names[i].name);
    }
    // The EWMH helper frees its cookies once it has the replies.
    if (!xcb_ewmh_init_atoms_replies(&m_ewmh, ewmh_cookies, nullptr)) connection_lost();
    for (size_t i = 0; i < std::size(names); ++i) {
        auto r = reply(xcb_intern_atom_reply, cookies[i]);
        *names[i].atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

// The scale of our windows, from Xft.dpi in the resources; read at start only.
void X11Desktop::read_scale(xcb_get_property_cookie_t resources)
{
    auto r = reply(xcb_get_property_reply, resources);
    if (!r) return;
    const auto* text = static_cast<const char*>(xcb_get_property_value(r.get()));
    m_scale = scale_from_resources(
        std::string_view(text, static_cast<size_t>(xcb_get_property_value_length(r.get()))));
}

// --- Errors --------------------------------------------------------------------------------

void X11Desktop::connection_lost()
{
    std::fputs("zandrel: lost the connection to the X server\n", stderr);
    std::_Exit(1);
}

bool X11Desktop::request_failed(xcb_void_cookie_t cookie)
{
    Error e(xcb_request_check(m_c, cookie));
    if (!e && xcb_connection_has_error(m_c)) connection_lost();
    return e != nullptr;
}

void X11Desktop::flush()
{
    if (xcb_flush(m_c) <= 0) connection_lost();
}

// --- Events --------------------------------------------------------------------------------

// Every event comes through here once, and the caches take it in before
// anything else happens; the rest of its handling waits for wait().
xcb_generic_event_t* X11Desktop::take_event(bool read)
{
    xcb_generic_event_t* ev = read ? xcb_poll_for_event(m_c) : xcb_poll_for_queued_event(m_c);
    if (ev) observe(ev);
    return ev;
}

void X11Desktop::pull_events(bool read_socket)
{
    read_socket = read_socket && !quiet();
    while (xcb_generic_event_t* ev = take_event(read_socket)) m_backlog.emplace_back(ev);
    if (read_socket && xcb_connection_has_error(m_c)) connection_lost();
}

bool X11Desktop::quiet() const { return monotonic_us() < m_quiet_until; }

bool X11Desktop::await_event(const EventMatch& match, int timeout_ms, xcb_generic_event_t* copy,
                             int skip)
{
    for (const EventPtr& ev : m_backlog) {
        if (matches(match, ev.get()) && skip-- == 0) {
            if (copy) std::memcpy(copy, ev.get(), sizeof *copy);
            return true;
        }
    }
    flush();
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        while (xcb_generic_event_t* ev = take_event(true)) {
            m_backlog.emplace_back(ev);
            if (matches(match, ev) && skip-- == 0) {
                if (copy) std::memcpy(copy, ev, sizeof *copy);
                return true;
            }
        }
        if (xcb_connection_has_error(m_c)) connection_lost();
        const int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        pollfd pfd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(left));
    }
}

int64_t X11Desktop::now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

int64_t X11Desktop::internal_deadline() const
{
    int64_t earliest = -1;
    for (xcb_window_t w : m_reshowing) {
        auto it = m_foreign.find(w);
        if (it == m_foreign.end()) continue;
        if (earliest < 0 || it->second.reshow_deadline < earliest) {
            earliest = it->second.reshow_deadline;
        }
    }
    return earliest;
}

// Delivers what has arrived, oldest first; blocks in poll() on the connection
// with the deadline when nothing has. The socket is read only when poll() says
// there is something on it, so an idle wait costs one system call. A poll that
// timed out a moment ago still counts as a look: the program's loop asks again
// at once after the timeout and again after the tick, and what arrives in
// between is read by the poll that follows.
bool X11Desktop::wait(int64_t deadline_ms, Event& out)
{
    end_tick();
    bool looked = quiet();  // poll() has looked at the socket (just now)
    bool readable = false;  // and found something to read
    for (;;) {
        if (!m_events.empty()) {
            out = m_events.front();
            m_events.pop_front();
            return true;
        }
        if (!m_backlog.empty()) {
            EventPtr ev = std::move(m_backlog.front());
            m_backlog.pop_front();
            process(ev.get());
            continue;
        }
        if (EventPtr ev{take_event(false)}) {
            process(ev.get());
            continue;
        }
        if (readable) {
            readable = false;
            if (EventPtr ev{take_event(true)}) {
                process(ev.get());
                continue;
            }
        }
        if (xcb_connection_has_error(m_c)) connection_lost();
        if (m_displays.stale) {
            refresh_displays();
            continue;
        }
        if (!m_reshowing.empty() && !m_in_wait_actions) {
            m_in_wait_actions = true;
            finish_reshows();
            m_in_wait_actions = false;
            if (!m_events.empty() || !m_backlog.empty()) continue;
        }
        flush();

        const int64_t now = now_ms();
        const bool due = deadline_ms >= 0 && now >= deadline_ms;
        if (due && looked) return false;
        int64_t until = deadline_ms;
        const int64_t inner = internal_deadline();
        if (inner >= 0 && (until < 0 || inner < until)) until = inner;
        int timeout = -1;
        if (due) {
            timeout = 0;
        } else if (until >= 0) {
            timeout = static_cast<int>(std::max<int64_t>(0, until - now));
        }
        // The X connection, the record connection (other clients' warps) and
        // the signal pipe; a missing one is left out by a negative descriptor.
        pollfd pfd[3] = {{xcb_get_file_descriptor(m_c), POLLIN, 0},
                         {m_input.record ? xcb_get_file_descriptor(m_input.record) : -1, POLLIN, 0},
                         {m_signal_fd, POLLIN, 0}};
        const int ready = poll(pfd, 3, timeout);
        looked = ready >= 0;
        m_quiet_until = ready == 0 ? monotonic_us() + kQuietUs : -1;
        readable = pfd[0].revents != 0;
        if (pfd[1].revents != 0) drain_record();
        if (m_signal_fd >= 0 && pfd[2].revents != 0 && take_signal()) {
            Event ev;
            ev.type = Event::Type::terminate;
            m_events.push_back(ev);
        }
    }
}

// One handler per event type; errors of unchecked requests are dropped.
void X11Desktop::process(const xcb_generic_event_t* ev)
{
    note_display_event(ev);
    switch (event_type(ev)) {
    case 0: {
#ifndef NDEBUG
        if (std::getenv("ZANDREL_TRACE_X11")) {
            auto* e = reinterpret_cast<const xcb_generic_error_t*>(ev);
            std::fprintf(stderr, "zandrel: X error %u on request %u.%u (dropped)\n", e->error_code,
                         e->major_code, e->minor_code);
        }
#endif
        break;
    }
    case XCB_EXPOSE: on_expose(reinterpret_cast<const xcb_expose_event_t*>(ev)); break;
    case XCB_BUTTON_PRESS:
        on_button(reinterpret_cast<const xcb_button_press_event_t*>(ev), true);
        break;
    case XCB_BUTTON_RELEASE:
        on_button(reinterpret_cast<const xcb_button_press_event_t*>(ev), false);
        break;
    case XCB_MOTION_NOTIFY:
        on_motion(reinterpret_cast<const xcb_motion_notify_event_t*>(ev));
        break;
    case XCB_KEY_PRESS: on_key(reinterpret_cast<const xcb_key_press_event_t*>(ev), true); break;
    case XCB_KEY_RELEASE: on_key(reinterpret_cast<const xcb_key_press_event_t*>(ev), false); break;
    case XCB_FOCUS_IN: on_focus(reinterpret_cast<const xcb_focus_in_event_t*>(ev), true); break;
    case XCB_FOCUS_OUT: on_focus(reinterpret_cast<const xcb_focus_in_event_t*>(ev), false); break;
    case XCB_CLIENT_MESSAGE:
        on_client_message(reinterpret_cast<const xcb_client_message_event_t*>(ev));
        break;
    case XCB_PROPERTY_NOTIFY:
        on_property(reinterpret_cast<const xcb_property_notify_event_t*>(ev));
        break;
    case XCB_CONFIGURE_NOTIFY:
        on_configure(reinterpret_cast<const xcb_configure_notify_event_t*>(ev));
        break;
    case XCB_REPARENT_NOTIFY:
        on_reparent(reinterpret_cast<const xcb_reparent_notify_event_t*>(ev));
        break;
    case XCB_MAP_NOTIFY: on_map(reinterpret_cast<const xcb_map_notify_event_t*>(ev)); break;
    case XCB_DESTROY_NOTIFY:
        on_destroy(reinterpret_cast<const xcb_destroy_notify_event_t*>(ev));
        break;
    case XCB_MAPPING_NOTIFY: {
        // XCB's keysym table wants a mutable event; this one is a copy of ours.
        xcb_mapping_notify_event_t copy;
        std::memcpy(&copy, ev, sizeof copy);
        on_mapping(&copy);
        break;
    }
    default: break;
    }
}

}  // namespace winsys::x11
