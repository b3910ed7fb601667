// The desktop interface: everything the window-system core asks of a platform.
// One implementation talks to a real X server, another simulates a desktop in
// memory for tests. The core owns handles, messages, dialogs and painting; a
// desktop only knows native windows, the pointer, the keyboard and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsys {

// Screen pixels. Right and bottom are exclusive, as in a classic RECT.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

// One monitor of the desktop: its rectangle on the screen, and its work area
// (the rectangle less the panels and docks that keep windows off its edges;
// the rectangle itself when there are none).
struct Monitor {
    Rect rect;
    Rect work;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

// A native window of the platform: an X window id, or a simulated window's id.
// 0 is no window.
using NativeId = uint64_t;

enum class Placement { normal, minimized, maximized };

// Keys the core asks about. The desktop answers for the global keyboard state,
// whatever window has the focus.
enum class Key { f7, control, shift };

// How one of our own top-levels is shown.
enum class ShowState { hidden, normal, minimized };

// What kind of top-level of ours a window is; a desktop may decorate or place
// them differently.
enum class TopLevelKind {
    dialog,        // a fixed-size dialog window with a caption
    modal_dialog,  // a dialog that blocks its owner while it is open
    icon_parent,   // a window that is only ever shown minimised, as the program's icon
};

// Keyboard keys delivered to our own windows, in the core's virtual-key codes.
// The desktop translates its native key events to these.
enum class VKey : uint16_t {
    none = 0,
    back = 0x08,
    tab = 0x09,
    enter = 0x0D,
    shift = 0x10,
    control = 0x11,
    escape = 0x1B,
    space = 0x20,
    left = 0x25,
    up = 0x26,
    right = 0x27,
    down = 0x28,
    f7 = 0x76,
    // Letters and digits use their upper-case ASCII codes.
};

// The picture of an icon: ARGB pixels (alpha in the high byte), rows top to bottom.
struct IconPixels {
    int width = 0;
    int height = 0;
    const uint32_t* argb = nullptr;
};

struct TopLevelSpec {
    TopLevelKind kind = TopLevelKind::dialog;
    std::string caption;
    Point position;        // wanted outer top-left corner on the screen
    int client_width = 0;  // client area in pixels
    int client_height = 0;
    bool has_close = true;  // the frame offers a close button / system-menu Close
    NativeId group = 0;     // the program's icon window, to group our windows
    IconPixels icon;        // for icon_parent windows; may be empty
};

// Input and notifications for our own top-levels, as the desktop delivers them.
struct Event {
    enum class Type {
        none,
        mouse_move,        // pos
        button_down,       // pos, button (1 = left)
        button_up,         // pos, button
        double_click,      // pos, button
        key_down,          // key, shift and control state in modifiers
        key_up,            // key
        focus_in,          // the window became the active one
        focus_out,         // the window stopped being the active one
        close_request,     // the user asked the window manager to close it
        restore_request,   // the user restored the minimised window (icon)
        maximize_request,  // the user maximised the minimised window (icon)
        minimize_request,  // the user minimised the window
        expose,            // pixels must be presented again: area in client coordinates
        terminate,         // the process was asked to end (a signal): no window in particular
        display_change,    // monitors or work areas changed: no window in particular
    };
    Type type = Type::none;
    NativeId window = 0;
    Point pos;  // client coordinates of `window`
    int button = 0;
    VKey key = VKey::none;
    unsigned modifiers = 0;  // bit 0 shift, bit 1 control
    Rect area;
};

constexpr unsigned kModShift = 1;
constexpr unsigned kModControl = 2;

class Desktop {
public:
    virtual ~Desktop() = default;

    // --- The screen, the pointer, the keyboard ---------------------------------
    virtual Rect screen_rect() = 0;
    // The monitors, never none: exactly one of them is primary. Read when the
    // program asks (at attach) and after a display_change, never per tick.
    virtual std::vector<Monitor> monitors() = 0;
    // The integer scale of our own windows' pixels: 1 at 96 dpi, 2 at 192 dpi.
    virtual int scale() = 0;
    virtual Point cursor_pos() = 0;
    virtual bool key_down(Key key) = 0;

    // --- Any window, foreign or ours ---------------------------------------------
    // The window under a screen point: over a title bar or frame the top-level
    // window; over a client area the deepest visible child under the point (the
    // top-level itself when it has none). Our own top-levels are returned as
    // themselves; the core finds its controls. 0 over the bare desktop.
    virtual NativeId window_at(Point p) = 0;
    virtual bool exists(NativeId w) = 0;
    // Outer rectangle (frame included) in screen coordinates, also while the
    // window is hidden; nullopt once the window has gone.
    virtual std::optional<Rect> outer_rect(NativeId w) = 0;
    virtual std::optional<std::string> title(NativeId w) = 0;  // UTF-8
    virtual std::optional<Placement> placement(NativeId w) = 0;
    // The top-level foreign window whose title is `title`, compared whole and
    // without regard to letter case; the topmost match in stacking order. 0 when
    // none matches.
    virtual NativeId find_toplevel(std::string_view title) = 0;
    // The native parent of a child window; 0 for a top-level.
    virtual NativeId parent(NativeId w) = 0;

    // Places the outer rectangle: screen coordinates for a top-level, the parent's
    // client coordinates for a child window. False when the window has gone.
    virtual bool move(NativeId w, Rect outer) = 0;
    virtual bool set_visible(NativeId w, bool visible) = 0;
    // Makes `w` the active window; returns the window that was active before (0 if none).
    virtual NativeId activate(NativeId w) = 0;
    virtual NativeId active_window() = 0;
    virtual bool set_topmost(NativeId w, bool topmost) = 0;

    // --- Putting windows back after the program has died ---------------------------
    // Records on a foreign top-level the outer rectangle it is to go back to,
    // held by `owner`, one of our own top-levels: while the owner lives the
    // record is ours; once it has gone without the record being dropped (the
    // process died), a later start puts the window back. A new record replaces
    // the old. False when the window has gone or is not a top-level.
    virtual bool remember_home(NativeId w, Rect outer, NativeId owner) = 0;
    virtual void forget_home(NativeId w) = 0;
    // Puts back every top-level whose record's owner has gone: at the recorded
    // outer rectangle, shown if it is hidden, the record dropped. Records that
    // make no sense (another program can write anything there) are left alone.
    struct Homecoming {
        NativeId window = 0;
        Rect outer;
    };
    virtual std::vector<Homecoming> restore_orphans() = 0;

    // --- Time --------------------------------------------------------------------
    // Milliseconds on a monotonic clock.
    virtual int64_t now_ms() = 0;
    // Waits until an event arrives or the clock reaches `deadline_ms` (a negative
    // deadline waits for an event alone). Returns true with `out` filled for an
    // event, false when the deadline passed first or the wait was woken early
    // (the caller then looks at its own work again and waits anew).
    virtual bool wait(int64_t deadline_ms, Event& out) = 0;

    // --- Our own top-levels --------------------------------------------------------
    virtual NativeId create_toplevel(const TopLevelSpec& spec) = 0;
    virtual void destroy_toplevel(NativeId w) = 0;
    virtual void set_caption(NativeId w, std::string_view caption) = 0;
    virtual void show(NativeId w, ShowState state) = 0;
    // Whether our top-levels can be shown minimised, as icons the user restores.
    // Not under a window manager that has no minimised state (a tiling one): a
    // window shown minimised there would show as an ordinary window, and nothing
    // would restore it.
    virtual bool can_minimize() { return true; }
    // Screen position of a window's client area's top-left corner: our own
    // top-levels and foreign windows alike (a child's coordinates count from
    // its parent's client origin).
    virtual Point client_origin(NativeId w) = 0;
    // Copies an area of the window's client pixels to the screen. `argb` points
    // at the whole client image (rows of `stride` bytes); only `dirty` changed.
    virtual void present(NativeId w, const uint32_t* argb, int width, int height, int stride,
                         Rect dirty) = 0;
};

}  // namespace winsys
