// The pointer and the keys as the tick reads them, kept current by events so
// that a tick asks the server nothing while nothing has changed.
//
// What moves the pointer, and what it gives us:
//   a device, XTest           XInput 2 raw motion on the root (also during grabs)
//   another client's warp     no raw event: WarpPointer and XIWarpPointer requests
//                             seen through a RECORD context of our own
//   the screen changing size  ConfigureNotify on the root
//   XWayland, as the pointer  no raw event and no request: EnterNotify and
//     comes in from the       LeaveNotify on the root (the pointer leaves it
//     compositor's side       for one of its children) and on the frames and
//                             clients we watch
// Raw events carry no absolute position, so the tick after one of them asks
// for the pointer once. While the pointer is known to be stale, raw motion is
// not selected: a moving mouse wakes us once per tick, not once per report.
// F7, CTRL and Shift going down or up give raw key events (grabs or not); the
// keymap is then asked for once, as it is at the first question after start,
// so that keys held before we started count.
// Without XInput 2.1, or without RECORD, the pointer (and without XInput the
// keymap) is asked for at every tick, as a polling client does.
// FIXME: XWayland knows the pointer only over its own windows. Once it has
// gone onto a Wayland window or the bare desktop, the position read is the
// last one over an X window: a target hidden there shows again only when the
// pointer next comes over an X window.
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>

#include "winsys/x11/x11_desktop.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

// --- The protocol ----------------------------------------------------------------------------
// The four requests the watch makes of XInput 2 and RECORD, written here from
// the two protocol specifications: libxcb-xinput and libxcb-record would add
// their whole size to the program's resident memory for them.

namespace {

xcb_extension_t s_xinput{"XInputExtension", 0};
xcb_extension_t s_record{"RECORD", 0};

constexpr uint8_t kXISelectEvents = 46;
constexpr uint8_t kXIQueryVersion = 47;
constexpr uint8_t kXIWarpPointer = 41;
constexpr uint16_t kAllMasterDevices = 1;
// Raw event types, and their bits in an XI2 event mask.
constexpr uint16_t kRawKeyPress = 13;
constexpr uint16_t kRawKeyRelease = 14;
constexpr uint16_t kRawMotion = 17;
constexpr uint16_t kRawTouchBegin = 22;
constexpr uint16_t kRawTouchUpdate = 23;
constexpr uint16_t kRawTouchEnd = 24;
constexpr uint32_t bit(uint16_t type) { return 1u << type; }

constexpr uint8_t kRecordCreateContext = 1;
constexpr uint8_t kRecordEnableContext = 5;
constexpr uint32_t kAllClients = 3;
// The categories of RECORD's replies.
constexpr uint8_t kFromClient = 1;
constexpr uint8_t kStartOfData = 4;
constexpr uint8_t kEndOfData = 5;

// Every request starts with the extension's opcode, its own and its length,
// which XCB fills in.
struct RequestHead {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t length = 0;
};

struct XIQueryVersionRequest {
    RequestHead head;
    uint16_t major_version;
    uint16_t minor_version;
};
struct XIQueryVersionReply {
    uint8_t response_type;
    uint8_t pad0;
    uint16_t sequence;
    uint32_t length;
    uint16_t major_version;
    uint16_t minor_version;
    uint8_t pad1[20];
};
// With one event mask of one 32-bit word.
struct XISelectEventsRequest {
    RequestHead head;
    uint32_t window;
    uint16_t num_masks = 1;
    uint16_t pad = 0;
    uint16_t deviceid;
    uint16_t mask_len = 1;
    uint32_t mask;
};
// RECORD's Range: what of the protocol a context records.
struct RecordRange {
    uint8_t core_requests[2];
    uint8_t core_replies[2];
    uint8_t ext_requests_major[2];
    uint16_t ext_requests_minor[2];
    uint8_t ext_replies_major[2];
    uint16_t ext_replies_minor[2];
    uint8_t delivered_events[2];
    uint8_t device_events[2];
    uint8_t errors[2];
    uint8_t client_started;
    uint8_t client_died;
};
static_assert(sizeof(RecordRange) == 24);
// With one client specification and two ranges.
struct RecordCreateContextRequest {
    RequestHead head;
    uint32_t context;
    uint8_t element_header = 0;
    uint8_t pad[3] = {};
    uint32_t num_client_specs = 1;
    uint32_t num_ranges = 2;
    uint32_t clients = kAllClients;
    RecordRange ranges[2] = {};
};
struct RecordEnableContextRequest {
    RequestHead head;
    uint32_t context;
};
struct RecordEnableContextReply {
    uint8_t response_type;
    uint8_t category;
    uint16_t sequence;
    uint32_t length;  // of the recorded data that follows, in 4-byte units
    uint8_t rest[24];
};

static_assert(sizeof(XIQueryVersionRequest) == 8 && sizeof(XIQueryVersionReply) == 32);
static_assert(sizeof(XISelectEventsRequest) == 20);
static_assert(sizeof(RecordCreateContextRequest) == 72 && sizeof(RecordEnableContextRequest) == 8);
static_assert(sizeof(RecordEnableContextReply) == 32);

// The reply to a QueryVersion, read as XCB's generated reply functions read theirs.
struct XIQueryVersionCookie {
    unsigned sequence;
};
XIQueryVersionReply* xi_query_version_reply(xcb_connection_t* c, XIQueryVersionCookie cookie,
                                            xcb_generic_error_t** error)
{
    return static_cast<XIQueryVersionReply*>(xcb_wait_for_reply(c, cookie.sequence, error));
}

template <class Request>
unsigned send(xcb_connection_t* c, xcb_extension_t* ext, uint8_t opcode, bool has_reply,
              Request& request)
{
    const xcb_protocol_request_t kind{1, ext, opcode, static_cast<uint8_t>(has_reply ? 0 : 1)};
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    return xcb_send_request(c, has_reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &kind);
}

}  // namespace

// --- Setting up --------------------------------------------------------------------------------

// At the first question rather than at start, so that start-up waits for none of it.
void X11Desktop::open_input_watch()
{
    m_input.opened = true;
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(m_c, &s_xinput);
    if (!xi || !xi->present) return;
    XIQueryVersionRequest ask{{}, 2, 2};
    const unsigned sequence = send(m_c, &s_xinput, kXIQueryVersion, true, ask);
    auto version = reply(xi_query_version_reply, XIQueryVersionCookie{sequence});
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
    XISelectEventsRequest select{};
    select.window = m_root;
    select.num_masks = 1;
    select.deviceid = kAllMasterDevices;
    select.mask_len = 1;
    select.mask = bit(kRawKeyPress) | bit(kRawKeyRelease);
    if (motion) {
        select.mask |= bit(kRawMotion);
        // A touch screen moves the pointer too.
        if (m_input.xi_touch) {
            select.mask |= bit(kRawTouchBegin) | bit(kRawTouchUpdate) | bit(kRawTouchEnd);
        }
    }
    send(m_c, &s_xinput, kXISelectEvents, false, select);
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
    const xcb_query_extension_reply_t* record = xcb_get_extension_data(rc, &s_record);
    if (!record || !record->present) {
        xcb_disconnect(rc);
        return;
    }
    RecordCreateContextRequest create{};
    create.context = xcb_generate_id(rc);
    create.num_client_specs = 1;
    create.num_ranges = 2;
    create.clients = kAllClients;
    create.ranges[0].core_requests[0] = create.ranges[0].core_requests[1] = XCB_WARP_POINTER;
    create.ranges[1].ext_requests_major[0] = create.ranges[1].ext_requests_major[1] =
        m_input.xi_opcode;
    create.ranges[1].ext_requests_minor[0] = create.ranges[1].ext_requests_minor[1] =
        kXIWarpPointer;
    send(rc, &s_record, kRecordCreateContext, false, create);
    RecordEnableContextRequest enable{{}, create.context};
    m_input.record_sequence = send(rc, &s_record, kRecordEnableContext, true, enable);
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
        Reply<RecordEnableContextReply> r(static_cast<RecordEnableContextReply*>(data));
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
    case kRawMotion:
    case kRawTouchBegin:
    case kRawTouchUpdate:
    case kRawTouchEnd:
        m_input.pointer_stale = true;
        // Known to be stale: no more of these until the pointer has been asked.
        if (m_input.raw_motion) select_raw_events(false);
        break;
    case kRawKeyPress:
    case kRawKeyRelease: {
        // The keycode is the event's "detail", after its time.
        uint32_t detail = 0;
        std::memcpy(&detail, reinterpret_cast<const uint8_t*>(ev) + 16, sizeof detail);
        if (watched_keycode(static_cast<xcb_keycode_t>(detail))) m_input.keys_stale = true;
        break;
    }
    default: break;
    }
}

// The pointer has come into or gone out of a window: it may have moved
// without a raw event (XWayland places it so when the compositor hands it
// one of its windows).
void X11Desktop::saw_crossing() { m_input.pointer_stale = true; }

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
    auto pointer = reply(xcb_query_pointer_reply, cookie);
    if (!pointer) {
        m_input.pointer_stale = true;
        return;
    }
    m_input.pointer = Point{pointer->root_x, pointer->root_y};
}

// A tick starts by asking for the pointer: hidden windows that mapped
// themselves again since the last one are unmapped again here, once a tick.
Point X11Desktop::cursor_pos()
{
    if (!m_rehide.empty()) rehide_remapped();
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
