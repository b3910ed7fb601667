// The simulated desktop: an in-memory screen with foreign windows, our own
// top-levels with their real pixels, a cursor, key states and a virtual clock.
// Tests build one, run the program on it through a Session (session.h), drive
// a timeline and check what happened to the windows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "winsys/desktop.h"

namespace winsys::sim {

// Frame of every simulated top-level, foreign or ours: a border on all sides and
// a caption band (the title bar) at the top, inside the outer rectangle.
constexpr int kBorder = 3;
constexpr int kCaption = 18;

class SimDesktop : public Desktop {
public:
    explicit SimDesktop(int width = 640, int height = 480);
    ~SimDesktop() override;

    // --- Building the desktop (test side) --------------------------------------
    // A foreign top-level with its outer rectangle in screen coordinates; placed on
    // top of the stacking order (of the topmost band when `topmost`). Visible, normal.
    NativeId add_window(const std::string& title, Rect outer, bool topmost = false);
    // A child window of `parent`; `rect` is relative to the parent's client area.
    NativeId add_child(NativeId parent, const std::string& title, Rect rect);
    void destroy_window(NativeId w);  // with its children
    void set_title(NativeId w, const std::string& title);
    void set_placement(NativeId w, Placement p);
    // Makes `w` vanish once it has been named in `calls` more desktop calls (a
    // window that goes away between two calls of one step). Only calls of the
    // Desktop interface that take `w` as an argument count (not window_at or
    // find_toplevel, not the test side); the window and its children go right
    // after the last counted call has run, so every later call sees them gone.
    // `calls` <= 0 destroys it at once.
    void vanish_after(NativeId w, int calls);
    // The window manager keeps `w` where it is, as a tiling one does with a
    // tiled window: a move of it is taken and changes nothing.
    void keep_in_place(NativeId w, bool kept);
    // The monitors, each with its work area (the monitor less the panels along
    // its edges): any layout within the screen. By default one monitor, the
    // whole screen, with no panels. The first marked primary is the primary,
    // else the first; an empty list means the default. Once the program has
    // windows of its own, a layout that differs from the one before queues a
    // display_change, as a real desktop does when monitors come, go or change,
    // or panels do; the layout a program starts on is no change.
    void set_monitors(std::vector<Monitor> monitors);
    // The scale of our own windows (1 unless set); the core reads it when it
    // opens, so set it before the program starts.
    void set_scale(int scale);
    // A window manager with no minimised state (a tiling one): our windows
    // cannot be shown minimised. Set before the program starts.
    void set_can_minimize(bool can);

    // --- Input (test side) -------------------------------------------------------
    // Over a client area of ours (or anywhere while a press on ours is held: the
    // implicit grab) a change of position queues a mouse_move in client coordinates.
    void set_cursor(Point p);
    void press(Key k);  // held until released: F7, CTRL, SHIFT
    void release(Key k);
    // Moves the cursor there and clicks the left button; over one of our windows'
    // client areas it activates that window (unless it is active already) and
    // queues the button events. A release goes to the window that got the press,
    // wherever the cursor is. Presses elsewhere only move the cursor.
    void click(Point screen);
    void mouse_down(Point screen);
    void mouse_up(Point screen);
    // On our client area: down, up, double_click, up. On the icon of a minimised
    // window of ours: a restore_request.
    void double_click(Point screen);
    // Queues a key press and release for the active window of ours (if any).
    void type(VKey key, unsigned modifiers = 0);
    // What a window manager sends when the user closes, restores or maximises one
    // of our top-levels (the icon for restore and maximise).
    void request_close(NativeId ours);
    void request_restore(NativeId ours);
    void request_maximize(NativeId ours);
    // What a signal to end the process turns into.
    void request_terminate();
    // What the desktop does when the program's process dies outright: every
    // top-level of ours goes at once; foreign windows stay as they are.
    void drop_ours();

    // The record that remember_home() keeps on a window, as another program
    // can read it and write anything into it.
    struct Home {
        Rect outer;
        NativeId owner = 0;
    };
    std::optional<Home> home(NativeId w) const;
    void set_home(NativeId w, std::optional<Home> home);

    // --- Reading the desktop (test side) -----------------------------------------
    struct WindowState {
        std::string title;
        Rect outer;  // screen coordinates (also for children)
        bool visible = true;
        Placement placement = Placement::normal;
        bool topmost = false;
        bool ours = false;
        ShowState shown = ShowState::hidden;  // ours only
        NativeId parent = 0;
        Rect icon;    // ours while minimised: where its icon and caption show
        Rect normal;  // top-levels: the outer rectangle it has when not maximised
    };
    std::optional<WindowState> state(NativeId w) const;
    // Our own top-levels in creation order (the ones not yet destroyed). A
    // minimised one shows as a 64 x 64 icon with its caption under it, in a row
    // from the bottom-left corner; each icon keeps its place while it shows.
    std::vector<NativeId> our_windows() const;
    // Every activate() call in order, with the top-level it activated. A call for
    // a hidden or gone window changes nothing, is not recorded and returns the
    // window that is active. Hiding or destroying the active window leaves none
    // active; our windows get focus_out / focus_in whenever that changes.
    const std::vector<NativeId>& activations() const;
    // The stacking order from bottom to top (visible top-levels, foreign and ours,
    // minimised ones included); the topmost band always lies above the normal one.
    std::vector<NativeId> stacking() const;
    // The whole screen as it looks now, written as a PNG file.
    bool write_png(const std::string& path);
    // One screen pixel as 0xRRGGBB, as write_png would show it.
    uint32_t screen_pixel(Point p);

    // --- Virtual time (used by Session) ------------------------------------------
    void set_time_limit(int64_t limit_ms);  // wait() never lets the clock pass it
    int64_t time_limit() const;
    bool has_events() const;
    // Called by wait() when the program has nothing to do before the limit; the
    // session parks the program thread there. Returns when there is more to do.
    // Without a hook a wait for a deadline simply moves the clock there, and a wait
    // for an event that is not queued aborts the process: it would hang.
    void set_idle_hook(std::function<void()> hook);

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
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace winsys::sim
