// The X11 desktop's private state and the helpers its files share: the
// connection, the atoms, what the window manager offers, the records of
// foreign windows and of our own top-levels, and what the tick reads of the
// pointer and the keyboard.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "winsys/desktop.h"
#include "winsys/x11/outer.h"
#include "winsys/x11/monitors.h"

namespace winsys::x11 {

// --- XCB resources ------------------------------------------------------------------

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A reply, an error or an event as XCB hands it over: malloc'd, ours to free.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = Reply<xcb_generic_error_t>;
using EventPtr = Reply<xcb_generic_event_t>;

// Whether an event with sequence number `event` came after request `request`:
// an event generated before the server handled a request carries a lower one.
inline bool not_older(uint32_t event, uint32_t request)
{
    return static_cast<int32_t>(event - request) >= 0;
}

// The pointer coming into or going out of a window. XWayland moves its
// pointer without a device event when the pointer enters one of its windows
// from the compositor's side: a crossing event is all that says so.
constexpr uint32_t kCrossingEventMask = XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
// The events we select on the root, and on other programs' windows that we
// watch (their structure and property changes, and the pointer's crossings).
constexpr uint32_t kRootEventMask =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | kCrossingEventMask;
constexpr uint32_t kForeignEventMask =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | kCrossingEventMask;

// ICCCM window states (WM_STATE and WM_CHANGE_STATE).
constexpr uint32_t kWithdrawnState = 0;
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;
// How long, at most, a window mapped to start iconic is still starting under
// a window manager that shows it first: what that does with it meanwhile is
// its own doing, not the user's.
constexpr int64_t kIconicStartMs = 1000;

// The atoms that EWMH's set does not hold.
struct Atoms {
    xcb_atom_t wm_state = 0;
    xcb_atom_t wm_change_state = 0;
    xcb_atom_t wm_delete_window = 0;
    xcb_atom_t wm_client_leader = 0;
    xcb_atom_t compound_text = 0;
    xcb_atom_t gtk_frame_extents = 0;
    xcb_atom_t clock = 0;  // a property of our own that we touch to learn the server time
    xcb_atom_t home = 0;   // _ZANDREL_HOME: where a window we hold goes back to
};

// What the running window manager says it supports.
struct WmSupport {
    bool ewmh = false;  // _NET_SUPPORTING_WM_CHECK names a live window manager
    bool moveresize = false;
    bool wm_state = false;
    bool active_window = false;
    bool client_list = false;
    bool client_list_stacking = false;
    bool state_hidden = false;  // it marks minimised windows _NET_WM_STATE_HIDDEN
    // _NET_WM_ACTION_MINIMIZE: it can show a window minimised. A tiling window
    // manager (i3) lists no such action: it shows every window it manages.
    bool minimize = false;
    // mutter (GNOME Shell, and its forks) shows every window it is asked to
    // map, one that asks to start iconic included, and only then takes a
    // request to iconify it.
    bool shows_iconic_starts = false;
    xcb_window_t check = 0;  // the window manager's _NET_SUPPORTING_WM_CHECK window
};

// How client pixels are laid out in a ZPixmap of the root depth.
struct PixelFormat {
    uint8_t depth = 24;
    uint8_t bits_per_pixel = 32;
    uint8_t scanline_pad = 32;
    bool msb_first = false;
    uint32_t red_mask = 0xFF0000, green_mask = 0x00FF00, blue_mask = 0x0000FF;
};

// --- Records ---------------------------------------------------------------------------

// What the window manager has written about a window's state.
struct WindowStates {
    bool has_wm_state = false;
    uint32_t wm_state = kWithdrawnState;
    bool hidden = false;  // _NET_WM_STATE_HIDDEN
    bool maximized_vert = false;
    bool maximized_horz = false;
    bool above = false;
};

// A window of another program that we have met. Top-levels are client windows
// (the ones a window manager gave WM_STATE, or root children without one);
// everything below a client is a child window.
struct Foreign {
    bool alive = true;
    bool toplevel = true;
    xcb_window_t parent = 0;  // the X parent as last seen
    // Top-levels: the root's child that holds it (the window itself without a
    // window manager) and that frame's outer rectangle, kept current from its
    // ConfigureNotify; frame 0: find it again. Owned by cache.cpp.
    xcb_window_t frame = 0;
    Rect frame_rect;
    uint32_t frame_sequence = 0;  // the request whose reply gave frame_rect
    // What the window manager wrote of its state, until a PropertyNotify says
    // it changed; nullopt: read it again.
    std::optional<WindowStates> states;
    uint32_t states_sequence = 0;
    // Child windows: the rectangle on the screen until it or a window above it
    // changes; nullopt: read it again.
    std::optional<Rect> child_rect;
    uint32_t child_sequence = 0;
    // Top-levels: the invisible margins the client draws around itself
    // (_GTK_FRAME_EXTENTS), read when met and again after it changes.
    Extents shadow;
    bool shadow_stale = false;
    // Top-levels: the invisible border the window manager keeps around the
    // frame it draws (mutter, muffin and marco keep one to resize by), or,
    // negative, the decoration it draws outside the frame window (KWin 6
    // under XWayland), from the client's place in the frame and
    // _NET_FRAME_EXTENTS; read again after a new frame, a frame of another
    // size, a client configured anew or new extents. Owned by cache.cpp.
    Extents invisible;
    bool invisible_stale = true;
    // Hidden by us: unmapped, in our save-set, reported at `kept`.
    bool hidden = false;
    bool hidden_mapped = false;   // it was on screen when we hid it (so we map it again)
    uint32_t unmap_sequence = 0;  // our request that unmapped it
    // It mapped itself again while hidden: the next tick unmaps it again.
    bool rehide = false;
    bool reshowing = false;     // mapped again, waiting for the window manager to take it
    bool reshow_ready = false;  // the window manager has it: Normal, and mapped
    bool reshow_normal = false;  // WM_STATE was Normal when last read
    bool reshow_mapped = false;  // the server has mapped it since we showed it
    int64_t reshow_deadline = 0;
    Rect kept;
    bool kept_above = false;
    // What we last asked of its always-on-top state; the window manager's own
    // answer may still be on its way when the window is hidden.
    std::optional<bool> above_wish;
    // Always-on-top asked for again after a re-show: a window manager that is
    // still taking the window over may write its state over our request.
    int above_retries = 0;
    int64_t above_deadline = 0;
};

// One of our own top-levels.
struct Ours {
    TopLevelKind kind = TopLevelKind::dialog;
    bool has_close = true;
    xcb_window_t leader = 0;  // the group's leader (the program's icon window)
    int width = 1, height = 1;
    std::string caption;
    ShowState shown = ShowState::hidden;
    bool mapped = false;  // we asked for it to be mapped and have not unmapped it since
    xcb_window_t parent = 0;
    xcb_window_t frame = 0;  // 0: find again
    bool origin_valid = false;
    Point origin;
    bool focused = false;
    // What the window manager last said about it.
    bool seen_iconic = false;  // WM_STATE has been Iconic since it was last shown
    // WM_STATE has been Normal since it was last shown normally: until then an
    // Iconic state is the window manager taking the window in, not a minimise.
    bool seen_normal = false;
    // The server has mapped it (MapNotify) since we last unmapped it: only then
    // is a Normal state the window shown, not the window manager taking it in.
    bool viewable = false;
    // WM_STATE was Normal when it was last read.
    bool last_normal = false;
    // A window mapped to start iconic under a window manager that shows it
    // first is starting until this time, or until the window manager answers
    // the second request to iconify it: a Normal state meanwhile is its start,
    // not the user's restore. 0: not starting.
    int64_t starting_until = 0;
    bool iconify_asked = false;  // that second request (WM_CHANGE_STATE) has been made
    // The sequence numbers of the window manager's writes of WM_STATE that no
    // read has accounted for yet, oldest first.
    std::deque<uint32_t> state_writes;
    bool maximized = false;
    // The icon: pictures for the window manager, pixels for our own icon window.
    xcb_pixmap_t icon_pixmap = 0;
    xcb_pixmap_t icon_mask = 0;
    int icon_width = 0, icon_height = 0;
    std::vector<uint32_t> icon;
    xcb_window_t icon_window = 0;  // without a window manager: the window that shows the icon
};

// What the tick reads of the pointer and the keyboard, and what keeps it
// current without asking: XInput 2 raw events on the root (devices and XTest
// move the pointer and press keys) and a RECORD context on a connection of its
// own that sees other clients' pointer warps, which make no raw event. While
// nothing has happened since they were last asked, the pointer and the keymap
// are answered from here. Without the extensions both are asked every tick.
struct InputWatch {
    bool opened = false;                 // the watch has been set up (at the first question)
    uint8_t xi_opcode = 0;               // XInput's major opcode; 0: no raw events (XI < 2.1)
    bool xi_touch = false;               // XI 2.2: raw touch events too
    bool raw_motion = false;             // raw motion is selected now
    xcb_connection_t* record = nullptr;  // RECORD's data connection
    uint32_t record_sequence = 0;        // its EnableContext request
    bool record_started = false;         // StartOfData has come: warps are seen
    bool pointer_stale = true;
    Point pointer;
    bool keys_stale = true;
    bool keymap_pending = false;  // a QueryKeymap sent with the pointer, not read yet
    xcb_query_keymap_cookie_t keymap_cookie{};
    std::array<uint8_t, 32> keys{};
    bool pointer_watched() const { return xi_opcode && record_started; }
    bool keys_watched() const { return xi_opcode != 0; }
};

// The rectangle a window covers with its X border, from its corner outside the
// border, its size inside it and the border's width: a frame's is the outer
// rectangle of the client it holds. The one place that sum is made.
inline Rect outer_of(int x, int y, int width, int height, int border)
{
    return Rect{x, y, x + width + 2 * border, y + height + 2 * border};
}
inline Rect outer_of(const xcb_get_geometry_reply_t& g)
{
    return outer_of(g.x, g.y, g.width, g.height, g.border_width);
}

// The monitors and their work areas as last read, kept until an event says
// they may have changed (monitors.cpp).
struct Displays {
    bool ready = false;           // the extensions are known and their events selected
    bool stale = false;           // an event says the monitors or struts may have changed
    uint8_t randr_event = 0;      // RandR's first event code; 0 without RandR
    bool randr_monitors = false;  // RandR 1.5: monitors of its own
    bool xinerama = false;
    // What the next refresh reads again.
    bool heads_stale = false;
    bool clients_stale = false;            // the window manager's list of clients
    std::vector<xcb_window_t> to_examine;  // windows whose map state and struts may be new
    std::vector<Rect> heads;
    size_t primary = 0;
    Rect root;
    std::unordered_set<xcb_window_t> watched;        // windows of others, events selected
    std::unordered_map<xcb_window_t, Strut> struts;  // those of them that reserve edges
    std::vector<Monitor> monitors;
};

// The 32-bit items of a property (none when it is missing or of another format).
inline std::span<const uint32_t> values32(const xcb_get_property_reply_t* r)
{
    if (!r || r->format != 32) return {};
    auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    return {v, static_cast<size_t>(xcb_get_property_value_length(r)) / 4};
}

// The two name properties of a window, asked for together.
struct NameCookies {
    xcb_get_property_cookie_t net{};  // _NET_WM_NAME
    xcb_get_property_cookie_t wm{};   // WM_NAME
};

// An event that a step waits for: its type, the window it is about (the
// configured window, the window whose property changed) and, for properties,
// the atom; it must have been generated after request `after_sequence`.
struct EventMatch {
    uint8_t type = 0;
    xcb_window_t window = 0;
    xcb_atom_t atom = 0;
    uint32_t after_sequence = 0;
};

// --- The desktop -------------------------------------------------------------------------

class X11Desktop : public Desktop {
public:
    X11Desktop(xcb_connection_t* c, int screen_number, std::string display);
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;
    void set_signal_fd(int fd) { m_signal_fd = fd; }
    // The sequence number of a request that does nothing, sent now: the
    // difference between two of them, less one, is what was sent in between.
    uint32_t probe_sequence();

    // --- Desktop ------------------------------------------------------------------
    Rect screen_rect() override;
    std::vector<Monitor> monitors() override;
    int scale() override;
    Point cursor_pos() override;
    bool key_down(Key key) override;
    NativeId window_at(Point p) override;
    bool exists(NativeId w) override;
    std::optional<Rect> outer_rect(NativeId w) override;
    std::optional<std::string> title(NativeId w) override;
    std::optional<Placement> placement(NativeId w) override;
    NativeId find_toplevel(std::string_view title) override;
    NativeId parent(NativeId w) override;
    bool move(NativeId w, Rect outer) override;
    bool set_visible(NativeId w, bool visible) override;
    NativeId activate(NativeId w) override;
    NativeId active_window() override;
    bool set_topmost(NativeId w, bool topmost) override;
    bool remember_home(NativeId w, Rect outer, NativeId owner) override;
    void forget_home(NativeId w) override;
    std::vector<Homecoming> restore_orphans() override;
    int64_t now_ms() override;
    bool wait(int64_t deadline_ms, Event& out) override;
    NativeId create_toplevel(const TopLevelSpec& spec) override;
    void destroy_toplevel(NativeId w) override;
    void set_caption(NativeId w, std::string_view caption) override;
    void show(NativeId w, ShowState state) override;
    bool can_minimize() override;
    Point client_origin(NativeId w) override;
    void present(NativeId w, const uint32_t* argb, int width, int height, int stride,
                 Rect dirty) override;

private:
    // --- connection.cpp: the connection, events and the wait ---------------------------
    void intern_atoms();
    void read_scale(xcb_get_property_cookie_t resources);
    [[noreturn]] void connection_lost();
    // The reply to a request, from its cookie and XCB's reply function for it:
    // `auto g = reply(xcb_get_geometry_reply, cookie);`. Empty when the server
    // sent an error instead (absorbed: for a foreign window, it is gone); a
    // missing reply without an error means the connection broke.
    template <class T, class Cookie>
    Reply<T> reply(T* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie)
    {
        xcb_generic_error_t* e = nullptr;
        Reply<T> r(read(m_c, cookie, &e));
        const Error error(e);
        if (!r && !error) connection_lost();
        return r;
    }
    bool request_failed(xcb_void_cookie_t cookie);  // a checked request's error, absorbed
    void flush();
    // The next event from XCB (read from the socket only with `read`), taken
    // into the caches at once; nullptr when there is none.
    xcb_generic_event_t* take_event(bool read);
    // Moves the events XCB has already read into the backlog (no system call),
    // and with `read_socket` those the server has sent since (no request).
    void pull_events(bool read_socket);
    bool quiet() const;  // a poll has just found nothing to read
    // Waits up to `timeout_ms` for an event that `match` accepts, passing over
    // the first `skip` of them, and keeping every event read meanwhile in the
    // backlog for wait(). The match is copied out.
    bool await_event(const EventMatch& match, int timeout_ms, xcb_generic_event_t* copy,
                     int skip = 0);
    void process(const xcb_generic_event_t* ev);
    void on_expose(const xcb_expose_event_t* ev);
    void on_button(const xcb_button_press_event_t* ev, bool press);
    void on_motion(const xcb_motion_notify_event_t* ev);
    void on_key(const xcb_key_press_event_t* ev, bool press);
    void on_focus(const xcb_focus_in_event_t* ev, bool in);
    void on_client_message(const xcb_client_message_event_t* ev);
    void on_property(const xcb_property_notify_event_t* ev);
    void on_configure(const xcb_configure_notify_event_t* ev);
    void on_reparent(const xcb_reparent_notify_event_t* ev);
    void on_map(const xcb_map_notify_event_t* ev);
    void on_destroy(const xcb_destroy_notify_event_t* ev);
    void on_mapping(xcb_mapping_notify_event_t* ev);
    void queue_event(Event e) { m_events.push_back(e); }
    // The earliest internal deadline (a window that the window manager has not
    // taken back yet); -1 for none.
    int64_t internal_deadline() const;

    // --- monitors.cpp: the monitors and their work areas --------------------------------
    void start_displays();
    void read_heads();
    std::vector<xcb_window_t> read_candidates();
    void examine(const std::vector<xcb_window_t>& windows);
    void refresh_displays();
    void note_display_event(const xcb_generic_event_t* ev);

    // --- wm.cpp: the window manager ----------------------------------------------------
    void detect_wm();
    // A client message to the window manager about `window`; returns its sequence number.
    uint32_t send_root_message(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data);
    xcb_timestamp_t server_time();
    // nullopt: the window is gone. `sequence`: the request whose reply it is.
    std::optional<WindowStates> read_states(xcb_window_t w, uint32_t* sequence = nullptr);
    void request_above(xcb_window_t w, bool above);
    xcb_window_t focused_toplevel();

    // --- foreign.cpp: other programs' windows -------------------------------------------
    // The record of a foreign window, made (with its events selected) when first met.
    Foreign* meet(xcb_window_t w);
    Foreign* known(xcb_window_t w);
    xcb_window_t frame_of(xcb_window_t w);  // the root's child that holds w; 0 if gone
    // A top-level's outer rectangle: where it was kept while hidden, else its
    // frame less what of it shows nothing.
    std::optional<Rect> toplevel_outer(Foreign& f, xcb_window_t w);
    Extents shadow_of(Foreign& f, xcb_window_t w);
    // What of a top-level's frame (found already) shows nothing: its invisible
    // border and its shadow.
    Extents unseen_of(Foreign& f, xcb_window_t w);
    // Moves a top-level's outer rectangle to `outer` through its frame.
    bool move_foreign(Foreign& f, xcb_window_t w, Rect outer);
    // Waits, a bounded time, until the frame found for a top-level holds it;
    // false when it does not, or when the window has gone.
    bool await_frame_laid_out(Foreign& f, xcb_window_t w);
    int extents_limit() const;
    std::optional<Rect> read_frame_rect(xcb_window_t frame);
    std::optional<Rect> child_rect(xcb_window_t w, uint32_t* sequence = nullptr);
    bool move_toplevel(xcb_window_t w, xcb_window_t frame, Rect want, Point outside = {});
    bool hide(Foreign& f, xcb_window_t w);
    bool unhide(Foreign& f, xcb_window_t w);
    void finish_reshow(Foreign& f, xcb_window_t w);
    void rehide_remapped();  // unmaps again the hidden windows that mapped themselves
    void finish_reshows();
    // Before the connection closes: gives windows just shown again the time to
    // be managed, put back and made always on top again.
    void settle_reshows();
    xcb_window_t toplevel_of(xcb_window_t w);

    // --- cache.cpp: what events keep current about foreign windows -----------------------
    // Every event read from the server passes here once, first; what it says
    // about a foreign window's frame, rectangle, state or existence, or about
    // the pointer and the keys, is taken in at once. One handler per event type.
    void observe(const xcb_generic_event_t* ev);
    void saw_configure(const xcb_configure_notify_event_t* ev, uint32_t sequence);
    void saw_reparent(const xcb_reparent_notify_event_t* ev, uint32_t sequence);
    void saw_map(const xcb_map_notify_event_t* ev);
    void saw_destroy(const xcb_destroy_notify_event_t* ev, uint32_t sequence);
    void saw_property(const xcb_property_notify_event_t* ev, uint32_t sequence);
    void saw_generic(const xcb_ge_generic_event_t* ev);  // raw input: input_watch.cpp
    void saw_crossing();  // input_watch.cpp
    // The frame of a top-level (found and its events selected when unknown)
    // and its outer rectangle; nullopt once the window has gone.
    std::optional<Rect> frame_rect(Foreign& f, xcb_window_t w);
    xcb_window_t frame_for(Foreign& f, xcb_window_t w);  // 0 once the window has gone
    // The one place that forgets a frame: re-parented, re-mapped, gone.
    void drop_frame(Foreign& f);
    // The invisible border around a top-level's frame (found already), read
    // again when an event has said it may have changed.
    Extents invisible_of(Foreign& f, xcb_window_t w);
    std::optional<WindowStates> states(Foreign& f, xcb_window_t w);  // nullopt: gone
    // A child window's rectangle on the screen; nullopt once it has gone.
    std::optional<Rect> screen_rect_of_child(Foreign& f, xcb_window_t w);
    // What we want to hear of a window we watch for the cache: its structure
    // and the pointer's crossings, and for a window we have met its
    // properties too.
    void select_structure(xcb_window_t w);
    // The window, or a window above it, has moved, changed or gone: the
    // rectangles of the child windows below it are read again.
    void moved_above(xcb_window_t w, uint32_t sequence);
    // The client whose frame `frame` is; 0 for none we follow.
    xcb_window_t client_of_frame(xcb_window_t frame) const;

    // --- homes.cpp: putting windows back after Zandrel has died -----------------------
    bool put_back(xcb_window_t w, Rect outer);

    // --- lookup.cpp: windows at a point and by title --------------------------------------
    xcb_window_t client_in(xcb_window_t frame);  // the window with WM_STATE at or below it
    NativeId as_ours(xcb_window_t w);            // our top-level for w (or its icon); 0 if none
    bool is_ours(xcb_window_t w) const;
    // What shows at `p` below the root's child `top` (0: the desktop), and
    // whether `p` lies on what shows of a top-level.
    xcb_window_t beneath(xcb_window_t top, Point p);
    bool shows_at(xcb_window_t client, Point p);

    // --- title.cpp: window titles -------------------------------------------------------
    NameCookies name_requests(xcb_window_t w);
    std::optional<std::string> name_replies(const NameCookies& cookies);  // nullopt: gone

    // --- input.cpp: the keyboard, our windows' input -------------------------------------
    void load_keycodes();
    bool watched_keycode(xcb_keycode_t code) const;  // F7, a CTRL or a Shift key
    const std::array<uint8_t, 32>* keymap();
    VKey vkey_of(xcb_keycode_t code, uint16_t state);

    // --- input_watch.cpp: the pointer and the keys kept current by events ---------------
    void open_input_watch();
    void select_raw_events(bool motion);
    void open_record();
    void close_record();
    void drain_record();  // takes in what the record connection has read
    void end_tick();      // at the wait: without the watch, the next tick asks again
    void query_pointer();
    bool is_double_click(xcb_window_t w, int button, xcb_timestamp_t time, Point pos);

    // --- toplevels.cpp: our own windows -------------------------------------------------
    Ours* ours(NativeId w);
    void set_text_property(xcb_window_t w, xcb_atom_t prop, std::string_view text);
    void set_captions(xcb_window_t w, std::string_view caption);
    void set_hints(xcb_window_t w, const Ours& o, bool iconic);
    void withdraw(xcb_window_t w, Ours& o);
    void read_our_state(xcb_window_t w, Ours& o);
    std::optional<Rect> our_outer_rect(xcb_window_t w, Ours& o);

    // --- pixels.cpp: presenting, icons, our own icon without a window manager -------------
    uint32_t pixel_of(uint32_t rgb) const;
    void put_pixels(xcb_drawable_t d, const uint32_t* argb, int stride, Rect area);
    void set_icon(xcb_window_t w, Ours& o, const IconPixels& icon);
    void show_icon_window(Ours& o);
    void hide_icon_window(Ours& o);
    void paint_icon_window(const Ours& o, Rect area);
    xcb_window_t icon_owner(xcb_window_t icon_window) const;

    // --- icon_menu.cpp: the small menu of our own icon without a window manager ---------
    void toggle_icon_menu(xcb_window_t owner, Rect icon);
    void hide_icon_menu();
    bool on_icon_menu_button(const xcb_button_press_event_t* ev, bool press);
    bool on_icon_menu_expose(const xcb_expose_event_t* ev);

    xcb_connection_t* m_c;
    xcb_window_t m_icon_menu = 0;        // the menu window, made on first use
    xcb_window_t m_icon_menu_owner = 0;  // whose icon it belongs to while it shows
    int m_signal_fd = -1;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_root = 0;
    xcb_ewmh_connection_t m_ewmh{};
    Atoms m_atoms;
    WmSupport m_wm;
    PixelFormat m_format;
    xcb_key_symbols_t* m_keysyms = nullptr;
    std::array<std::array<xcb_keycode_t, 4>, 3> m_keycodes{};  // per Key, 0-terminated
    xcb_window_t m_clock = 0;  // an unmapped window of ours, for server timestamps
    xcb_gcontext_t m_gc = 0;
    int m_scale = 1;  // of our own windows, from the resources at start

    std::unordered_map<xcb_window_t, Foreign> m_foreign;
    std::unordered_map<xcb_window_t, Ours> m_ours;
    std::vector<xcb_window_t> m_reshowing;
    Displays m_displays;
    std::vector<xcb_window_t> m_rehide;  // hidden windows that mapped themselves again

    std::deque<EventPtr> m_backlog;  // read from the server, not yet processed
    std::deque<Event> m_events;      // ready for wait()
    int64_t m_quiet_until = -1;      // until when (us) the last poll's "nothing" holds
    bool m_in_wait_actions = false;

    InputWatch m_input;
    std::string m_display;  // the display name, for the record connection
    std::unordered_map<xcb_window_t, xcb_window_t> m_frames;      // frame -> client (cache.cpp)
    std::unordered_multimap<xcb_window_t, xcb_window_t> m_above;  // window -> child below it

    // The last button press on one of our windows, for double clicks.
    xcb_window_t m_press_window = 0;
    int m_press_button = 0;
    xcb_timestamp_t m_press_time = 0;
    Point m_press_pos;

    std::vector<uint8_t> m_image;  // conversion buffer for present()
};

// ASCII letters compared without regard to case, the rest byte by byte.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// signals.cpp: SIGINT, SIGTERM and SIGHUP write to a pipe; its reading end is
// polled beside the connection. install_signal_pipe returns that end (-1 on
// failure); take_signal empties it and tells whether a signal came.
int install_signal_pipe();
bool take_signal();

}  // namespace winsys::x11
