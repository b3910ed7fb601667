// The simulated desktop's private state, shared by its model (sim_desktop.cpp),
// its input and clock (sim_input.cpp) and its renderer (sim_render.cpp).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "winsys/sim/sim_desktop.h"

namespace winsys {
class Surface;
}

namespace winsys::sim {

// One simulated window: a foreign top-level, a foreign child, or a top-level of ours.
struct SimWindow {
    NativeId id = 0;
    std::string title;
    // Top-levels: the normal outer rectangle in screen coordinates (a maximised
    // window shows the screen instead). Children: the rectangle relative to the
    // parent's client area.
    Rect rect;
    bool visible = true;
    Placement placement = Placement::normal;
    bool topmost = false;
    bool ours = false;
    NativeId parent = 0;
    std::vector<NativeId> children;  // later entries lie above earlier ones
    int vanish_countdown = -1;       // desktop calls left before it vanishes; -1 never
    bool kept_in_place = false;      // moves of it change nothing (a tiled window)
    int icon_slot = 0;               // ours: where its icon shows while minimised

    // Foreign top-levels: the record that remember_home() keeps.
    std::optional<SimDesktop::Home> home;

    // Ours only.
    TopLevelKind kind = TopLevelKind::dialog;
    bool has_close = true;
    NativeId group = 0;
    int icon_width = 0;
    int icon_height = 0;
    std::vector<uint32_t> icon;  // ARGB, copied at creation
    int client_width = 0;        // size of `client`
    int client_height = 0;
    std::vector<uint32_t> client;  // presented client pixels, opaque ARGB
};

// Size and placement of the picture that a minimised window of ours shows.
constexpr int kIconSize = 64;
constexpr int kIconMargin = 8;               // from the screen's left and bottom edges
constexpr int kIconLabel = 16;               // band under the picture for the caption
constexpr int kIconSlot = 80;                // distance between two icons side by side
constexpr uint32_t kUnpainted = 0xFFFFFFFF;  // client pixels before the first present

// Everything the simulated desktop knows, with the helpers its files share.
struct SimState {
    int width = 640;
    int height = 480;
    int scale = 1;                  // of our own windows
    bool can_minimize = true;       // false: a window manager with no minimised state
    std::vector<Monitor> monitors;  // empty: the screen alone
    NativeId next_id = 0x1000;
    std::map<NativeId, SimWindow> windows;
    std::vector<NativeId> stack;      // every top-level, bottom to top; the topmost band last
    std::vector<NativeId> our_order;  // ours in creation order
    NativeId active = 0;
    std::vector<NativeId> activations;

    Point cursor;
    std::set<Key> keys;
    NativeId grab = 0;  // window of ours that got the button press, until release
    std::deque<Event> events;

    int64_t now = 0;
    int64_t limit = 0;
    std::function<void()> idle_hook;

    // --- Lookup and geometry (none of these count as naming a window) ---------
    SimWindow* find(NativeId w);
    const SimWindow* find(NativeId w) const;
    NativeId toplevel_of(NativeId w) const;
    Rect screen() const { return {0, 0, width, height}; }
    // Outer rectangle in screen coordinates, as placed now (maximised: the screen).
    Rect outer_of(const SimWindow& w) const;
    // Client area in screen coordinates: inside the frame for a top-level, the
    // whole rectangle for a child.
    Rect client_of(const SimWindow& w) const;
    // Where a minimised window of ours shows its picture (and, below, its caption).
    Rect icon_picture(const SimWindow& w) const;
    Rect icon_area(const SimWindow& w) const;  // picture and caption band
    // A top-level that is drawn and can be hit as a window (not an icon).
    bool shows_as_window(const SimWindow& w) const
    {
        return w.visible && w.placement != Placement::minimized;
    }
    bool shows_as_icon(const SimWindow& w) const
    {
        return w.ours && w.visible && w.placement == Placement::minimized;
    }
    NativeId hit(Point p) const;
    // Our window whose client area is under `p`, or 0.
    NativeId our_client_at(Point p) const;

    // --- Changes --------------------------------------------------------------------
    NativeId new_id() { return next_id++; }
    // Call after changing a window's visibility or placement: a window of ours
    // that has just become an icon takes the first free place in the row.
    void place_icon(SimWindow& w, bool was_icon);
    void raise(NativeId top);  // to the top of its band
    void remove(NativeId w);   // with its children
    NativeId activate(NativeId w);
    void set_active(NativeId w);  // queues focus events for ours
    void lost_visibility(NativeId w);
    void queue(Event e) { events.push_back(e); }
    void queue_pointer(Event::Type type, NativeId ours, Point screen_pos);
    void move_cursor(Point p);
    // Counts a desktop call that names `w`, destroying it first when its count is up.
    void touch(NativeId w);

    // --- Rendering (sim_render.cpp) -------------------------------------------------
    // The whole screen as it looks now.
    std::unique_ptr<Surface> render();
};

struct SimDesktop::Impl : SimState {};

// An event of `type` for `window` with every other field empty.
inline Event make_event(Event::Type type, NativeId window)
{
    Event e;
    e.type = type;
    e.window = window;
    return e;
}

}  // namespace winsys::sim
