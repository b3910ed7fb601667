// Our own top-levels on the simulated desktop: geometry, show states, icons,
// and the input events that the test side turns into for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winsys/sim/sim_desktop.h"

namespace winsys::sim {
namespace {

using T = Event::Type;

// What the core would read: the event's type, window and position (button
// events), key (key events) and modifiers.
struct Seen {
    T type;
    NativeId window;
    Point pos{};
    VKey key = VKey::none;
    unsigned modifiers = 0;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "{type " << int(s.type) << ", window " << s.window << ", pos " << s.pos.x << ","
              << s.pos.y << ", key " << int(s.key) << ", mods " << s.modifiers << "}";
}

// Without a session the desktop hands out what is queued and never waits.
std::vector<Seen> drain(SimDesktop& d)
{
    std::vector<Seen> seen;
    Event e;
    while (d.wait(d.now_ms(), e)) {
        bool pointer = e.type == T::mouse_move || e.type == T::button_down ||
                       e.type == T::button_up || e.type == T::double_click;
        if (pointer) {
            EXPECT_EQ(e.button, e.type == T::mouse_move ? 0 : 1);
        }
        seen.push_back({e.type, e.window, pointer ? e.pos : Point{}, e.key, e.modifiers});
    }
    return seen;
}

// A foreign Target and our dialog (client 120 x 80, outer corner at 300,100, so
// its client area starts at 303,121) with our icon window beside it.
class Ours : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = d.add_window("Target", {20, 20, 220, 170});
        TopLevelSpec dlg;
        dlg.caption = "Zandrel";
        dlg.position = {300, 100};
        dlg.client_width = 120;
        dlg.client_height = 80;
        dialog = d.create_toplevel(dlg);
        TopLevelSpec ico;
        ico.kind = TopLevelKind::icon_parent;
        ico.caption = "Zandrel";
        icon = d.create_toplevel(ico);
    }

    void show_dialog()
    {
        d.show(dialog, ShowState::normal);
        d.activate(dialog);
        drain(d);
    }

    SimDesktop d;
    NativeId target = 0, dialog = 0, icon = 0;
    const Point client{303, 121};
};

TEST_F(Ours, TopLevelGeometryAndShowStates)
{
    const Rect outer{300, 100, 300 + 120 + 2 * kBorder, 100 + 80 + 2 * kBorder + kCaption};
    EXPECT_EQ(d.outer_rect(dialog), outer);
    EXPECT_EQ(d.client_origin(dialog), client);
    EXPECT_EQ(d.our_windows(), (std::vector<NativeId>{dialog, icon}));
    EXPECT_EQ(d.state(dialog)->shown, ShowState::hidden);
    EXPECT_EQ(d.window_at({350, 150}), 0u) << "hidden at first";

    d.show(dialog, ShowState::normal);
    EXPECT_EQ(d.state(dialog)->shown, ShowState::normal);
    EXPECT_EQ(d.active_window(), 0u) << "showing does not activate";
    EXPECT_EQ(d.stacking().back(), dialog);
    EXPECT_EQ(d.window_at({350, 150}), dialog);
    EXPECT_EQ(d.window_at({350, 105}), dialog) << "title bar";
    d.set_caption(dialog, "Zandrel - Target");
    EXPECT_EQ(d.title(dialog), "Zandrel - Target");
    EXPECT_EQ(d.find_toplevel("Zandrel - Target"), 0u);

    // Minimised it keeps its rectangle but shows, and is hit, only as its icon.
    d.show(icon, ShowState::minimized);
    const int icon_top = 480 - 8 - 16 - 64;
    EXPECT_EQ(d.placement(icon), Placement::minimized);
    EXPECT_EQ(d.window_at({8, icon_top}), icon);
    EXPECT_EQ(d.window_at({71, icon_top + 63}), icon);
    EXPECT_EQ(d.window_at({40, icon_top + 70}), icon) << "its caption under the picture";
    EXPECT_EQ(d.window_at({7, icon_top}), 0u);
    d.show(dialog, ShowState::minimized);
    EXPECT_EQ(d.outer_rect(dialog), outer);
    EXPECT_EQ(d.window_at({350, 150}), 0u);
    EXPECT_EQ(d.window_at({8 + 80 + 10, icon_top + 10}), dialog) << "icons line up";

    d.show(dialog, ShowState::hidden);
    EXPECT_FALSE(d.state(dialog)->visible);
    EXPECT_EQ(d.window_at({40, icon_top + 10}), icon);
    d.destroy_toplevel(dialog);
    EXPECT_EQ(d.our_windows(), (std::vector<NativeId>{icon}));
    EXPECT_FALSE(d.exists(dialog));
}

TEST_F(Ours, ClickActivatesAndSendsButtonsInClientCoordinates)
{
    d.show(dialog, ShowState::normal);
    d.activate(target);
    d.click({313, 131});
    EXPECT_EQ(drain(d), (std::vector<Seen>{{T::mouse_move, dialog, {10, 10}},
                                           {T::focus_in, dialog},
                                           {T::button_down, dialog, {10, 10}},
                                           {T::button_up, dialog, {10, 10}}}));
    EXPECT_EQ(d.active_window(), dialog);
    EXPECT_EQ(d.activations(), (std::vector<NativeId>{target, dialog}));
    d.click({314, 131});  // into the active window: no new activation
    EXPECT_EQ(d.activations().size(), 2u);

    d.activate(target);
    d.click({100, 100});  // on a foreign window: the cursor moves, nothing is queued
    EXPECT_EQ(drain(d), (std::vector<Seen>{{T::mouse_move, dialog, {11, 10}},
                                           {T::button_down, dialog, {11, 10}},
                                           {T::button_up, dialog, {11, 10}},
                                           {T::focus_out, dialog}}));
    EXPECT_EQ(d.cursor_pos(), (Point{100, 100}));
}

TEST_F(Ours, ReleaseGoesToTheWindowThatGotThePress)
{
    show_dialog();
    d.mouse_down({313, 131});
    d.set_cursor({250, 90});  // outside, still grabbed
    d.mouse_up({250, 90});
    d.set_cursor({260, 95});  // released: a move outside reaches nobody
    EXPECT_EQ(drain(d), (std::vector<Seen>{{T::mouse_move, dialog, {10, 10}},
                                           {T::button_down, dialog, {10, 10}},
                                           {T::mouse_move, dialog, {-53, -31}},
                                           {T::button_up, dialog, {-53, -31}}}));
}

TEST_F(Ours, CursorMovesReachOurClientAreaOnly)
{
    show_dialog();
    d.set_cursor({313, 131});
    d.set_cursor({313, 131});  // unchanged: no event
    d.set_cursor({313, 110});  // title bar
    d.set_cursor({100, 100});  // foreign window
    d.set_cursor({422, 200});  // last client pixel
    d.press(Key::control);
    d.set_cursor({303, 121});
    EXPECT_EQ(drain(d),
              (std::vector<Seen>{{T::mouse_move, dialog, {10, 10}},
                                 {T::mouse_move, dialog, {119, 79}},
                                 {T::mouse_move, dialog, {0, 0}, VKey::none, kModControl}}));
}

TEST_F(Ours, DoubleClickOnClientAreaAndOnIcon)
{
    show_dialog();
    d.set_cursor({320, 140});
    drain(d);
    d.double_click({320, 140});
    EXPECT_EQ(drain(d), (std::vector<Seen>{{T::button_down, dialog, {17, 19}},
                                           {T::button_up, dialog, {17, 19}},
                                           {T::double_click, dialog, {17, 19}},
                                           {T::button_up, dialog, {17, 19}}}));
    d.show(icon, ShowState::minimized);
    d.double_click({40, 420});
    d.double_click({600, 20});  // the bare desktop
    EXPECT_EQ(drain(d), (std::vector<Seen>{{T::restore_request, icon}}));
}

TEST_F(Ours, KeysAndRequests)
{
    show_dialog();
    d.press(Key::f7);
    d.press(Key::control);
    d.release(Key::control);
    EXPECT_TRUE(d.key_down(Key::f7));
    EXPECT_FALSE(d.key_down(Key::control));
    EXPECT_FALSE(d.key_down(Key::shift));
    d.type(VKey::tab, kModShift);
    d.request_maximize(icon);
    d.request_close(dialog);
    d.request_restore(icon);
    d.request_close(target);  // not ours: the window manager talks to its own client
    d.activate(target);
    d.type(VKey::enter);  // the active window is not ours
    EXPECT_EQ(drain(d), (std::vector<Seen>{{T::key_down, dialog, {}, VKey::tab, kModShift},
                                           {T::key_up, dialog, {}, VKey::tab, kModShift},
                                           {T::maximize_request, icon},
                                           {T::close_request, dialog},
                                           {T::restore_request, icon},
                                           {T::focus_out, dialog}}));
}

TEST_F(Ours, FocusEventsFollowTheActiveWindow)
{
    d.show(dialog, ShowState::normal);
    d.show(icon, ShowState::minimized);
    d.activate(dialog);
    d.activate(icon);
    d.activate(icon);  // already active: nothing to say
    d.activate(target);
    d.activate(dialog);
    d.show(dialog, ShowState::hidden);  // hiding the active window takes its focus
    EXPECT_EQ(drain(d), (std::vector<Seen>{{T::focus_in, dialog},
                                           {T::focus_out, dialog},
                                           {T::focus_in, icon},
                                           {T::focus_out, icon},
                                           {T::focus_in, dialog},
                                           {T::focus_out, dialog}}));
    EXPECT_EQ(d.active_window(), 0u);
}

}  // namespace
}  // namespace winsys::sim
