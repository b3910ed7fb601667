// The pointer and the keys as the tick reads them, kept current by events so
// that a tick asks the server nothing while nothing has changed.
//
// What moves the pointer, and what it gives us:
//   a device, XTest           XInput 2 raw motion on the root (also during grabs)
//   another client's warp     no raw event: WarpPointer and XIWarpPointer requests
//                             seen through a RECORD context of our own
//   the screen changing size  ConfigureNotify on the root
// Raw events carry no absolute position, so the tick after one of them asks
// for the pointer once. While the pointer is known to be stale, raw motion is
// not selected: a moving mouse wakes us once per tick, not once per report.
// F7, CTRL and Shift going down or up give raw key events (grabs or not); the
// keymap is then asked for once, as it is at the first question after start,
// so that keys held before we started count.
// Without XInput 2.1, or without RECORD, the pointer (and without XInput the
// keymap) is asked for at every tick, as a polling client does.
#include <xcb/record.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "winsys/x11/x11_desktop.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// The categories of RECORD's replies (the protocol's numbers; XCB names none).
constexpr uint8_t kFromClient = 1;
constexpr uint8_t kStartOfData = 4;
constexpr uint8_t kEndOfData = 5;

}  // namespace

// --- Setting up --------------------------------------------------------------------------------

// At the first question rather than at start, so that start-up waits for none of it.
void X11Desktop::open_input_watch()
{
    m_input.opened = true;
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(m_c, &xcb_input_id);
    if (!xi || !xi->present) return;
    xcb_generic_error_t* e = nullptr;
    auto version = checked(
        xcb_input_xi_query_version_reply(m_c, xcb_input_xi_query_version(m_c, 2, 2), &e), &e);
    // Raw events reach a client during another client's grab from 2.1 on.
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        return;
    }
    m_input.xi_opcode = xi->major_opcode;
    m_input.xi_touch = version->major_version > 2 || version->minor_version >= 2;
    select_raw_events(true);
    open_record();
}

void X11Desktop::select_raw_events(bool motion)
{
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    if (motion) {
        mask.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
        // A touch screen moves the pointer too.
        if (m_input.xi_touch) {
            mask.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN |
                         XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_UPDATE |
                         XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_END;
        }
    }
    xcb_input_xi_select_events(m_c, m_root, 1, &mask.head);
    m_input.raw_motion = motion;
}

// RECORD wants a connection of its own for the recorded data. It records only
// the two warp requests, of every client; nothing else of anyone's passes
// through it, and the server's other requests run at full speed.
void X11Desktop::open_record()
{
    xcb_connection_t* rc = xcb_connect(m_display.empty() ? nullptr : m_display.c_str(), nullptr);
    if (xcb_connection_has_error(rc)) {
        xcb_disconnect(rc);
        return;
    }
    const xcb_query_extension_reply_t* record = xcb_get_extension_data(rc, &xcb_record_id);
    if (!record || !record->present) {
        xcb_disconnect(rc);
        return;
    }
    xcb_record_range_t ranges[2]{};
    ranges[0].core_requests.first = XCB_WARP_POINTER;
    ranges[0].core_requests.last = XCB_WARP_POINTER;
    ranges[1].ext_requests.major.first = m_input.xi_opcode;
    ranges[1].ext_requests.major.last = m_input.xi_opcode;
    ranges[1].ext_requests.minor.first = XCB_INPUT_XI_WARP_POINTER;
    ranges[1].ext_requests.minor.last = XCB_INPUT_XI_WARP_POINTER;
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    const xcb_record_context_t context = xcb_generate_id(rc);
    xcb_record_create_context(rc, context, 0, 1, 2, &clients, ranges);
    m_input.record_sequence = xcb_record_enable_context(rc, context).sequence;
    xcb_flush(rc);
    m_input.record = rc;
    m_input.record_started = false;
}

void X11Desktop::close_record()
{
    if (m_input.record) xcb_disconnect(m_input.record);
    m_input.record = nullptr;
    m_input.record_started = false;
}

// The record connection's replies: StartOfData once (from then on a warp
// cannot pass unseen), then one for each warp someone asked for.
void X11Desktop::drain_record()
{
    while (m_input.record) {
        void* data = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(m_input.record, m_input.record_sequence, &data, &error)) {
            if (xcb_connection_has_error(m_input.record)) close_record();
            return;
        }
        Error failed(error);
        Reply<xcb_record_enable_context_reply_t> r(
            static_cast<xcb_record_enable_context_reply_t*>(data));
        if (failed || !r || r->category == kEndOfData) {
            close_record();
            return;
        }
        if (r->category == kStartOfData) m_input.record_started = true;
        if (r->category == kFromClient) m_input.pointer_stale = true;
    }
}

// --- Raw events ----------------------------------------------------------------------------------

void X11Desktop::saw_generic(const xcb_ge_generic_event_t* ev)
{
    if (!m_input.xi_opcode || ev->extension != m_input.xi_opcode) return;
    switch (ev->event_type) {
    case XCB_INPUT_RAW_MOTION:
    case XCB_INPUT_RAW_TOUCH_BEGIN:
    case XCB_INPUT_RAW_TOUCH_UPDATE:
    case XCB_INPUT_RAW_TOUCH_END:
        m_input.pointer_stale = true;
        // Known to be stale: no more of these until the pointer has been asked.
        if (m_input.raw_motion) select_raw_events(false);
        break;
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const auto* key = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(ev);
        if (watched_keycode(static_cast<xcb_keycode_t>(key->detail))) m_input.keys_stale = true;
        break;
    }
    default: break;
    }
}

// --- What the tick reads -----------------------------------------------------------------------

// Raw motion is selected again before the pointer is asked: a move after the
// server has answered gives an event, a move before it is in the answer.
void X11Desktop::query_pointer()
{
    if (m_input.xi_opcode && !m_input.raw_motion) select_raw_events(true);
    auto cookie = xcb_query_pointer(m_c, m_root);
    if (m_input.keys_stale && !m_input.keymap_pending) {
        m_input.keymap_cookie = xcb_query_keymap(m_c);
        m_input.keymap_pending = true;
    }
    m_input.pointer_stale = false;
    xcb_generic_error_t* e = nullptr;
    auto pointer = checked(xcb_query_pointer_reply(m_c, cookie, &e), &e);
    if (!pointer) {
        m_input.pointer_stale = true;
        return;
    }
    m_input.pointer = Point{pointer->root_x, pointer->root_y};
}

Point X11Desktop::cursor_pos()
{
    if (!m_input.opened) open_input_watch();
    if (m_input.pointer_stale) query_pointer();
    return m_input.pointer;
}

// A keymap sent with the pointer is read (its reply is there by now), so that
// it is not asked again. Without the events, the next tick asks afresh.
void X11Desktop::end_tick()
{
    if (m_input.keymap_pending) keymap();
    if (!m_input.pointer_watched()) m_input.pointer_stale = true;
    if (!m_input.keys_watched()) m_input.keys_stale = true;
}

uint32_t X11Desktop::probe_sequence() { return xcb_no_operation(m_c).sequence; }

uint32_t request_probe(Desktop& desktop)
{
    auto* x11 = dynamic_cast<X11Desktop*>(&desktop);
    return x11 ? x11->probe_sequence() : 0;
}

}  // namespace winsys::x11
