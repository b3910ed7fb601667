// What the X11 desktop keeps current from events, on a real X server: a tick
// asks nothing while nothing changes; every way the pointer moves (a device,
// XTest, another client's warp) and the F7 and CTRL keys (held before the
// start, pressed during another client's grab) are seen at the next tick; a
// target's outer rectangle, placement and existence follow what other clients
// and the window manager do to it, the window manager's own replacement too.
#include <xcb/xinput.h>

#include "x11/desktop_fixture.h"

namespace {

using winsys::Key;
using winsys::Placement;
using xt::DesktopTest;
using xt::eventually;
using xt::Point;
using xt::Rect;
using xt::Wm;

class Events : public DesktopTest {
protected:
    // What the tracker reads at a tick while it watches a target, and F7 as
    // it reads it while it waits for a pick.
    void tick(xcb_window_t target)
    {
        pump();
        desk().cursor_pos();
        desk().key_down(Key::f7);
        desk().key_down(Key::control);
        desk().exists(target);
        desk().outer_rect(target);
        desk().placement(target);
    }
    uint32_t ticks_cost(xcb_window_t target, int ticks)
    {
        return requests([&] {
            for (int i = 0; i < ticks; ++i) tick(target);
        });
    }
    // A tick that asks nothing comes (once what changed has been read).
    bool settles(xcb_window_t target)
    {
        return eventually([&] { return ticks_cost(target, 1) == 0; });
    }
    // Where the pointer is, as xdotool reads it.
    Point oracle_pointer()
    {
        Point p;
        std::sscanf(x().tool({"xdotool", "getmouselocation"}).c_str(), "x:%d y:%d", &p.x, &p.y);
        return p;
    }
};

TEST_P(Events, AnIdleTickAsksTheServerNothing)
{
    const xcb_window_t w = x().create_window("Idle", 300, 200, 120, 90);
    ASSERT_TRUE(settles(w));
    EXPECT_EQ(ticks_cost(w, 20), 0u);
}

// The pointer moved by another client, each way it can: the next tick reads
// where it is, and the ticks after that ask nothing again.
class InputEvents : public Events {};

TEST_P(InputEvents, EveryWayThePointerMovesIsSeenAtTheNextTick)
{
    const xcb_window_t w = x().create_window("Pointer", 300, 200, 120, 90);
    xcb_connection_t* c = x().c();
    std::free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    xcb_input_xi_get_client_pointer_reply_t* client_pointer = xcb_input_xi_get_client_pointer_reply(
        c, xcb_input_xi_get_client_pointer(c, XCB_NONE), nullptr);
    ASSERT_TRUE(client_pointer);
    const xcb_input_device_id_t pointer = client_pointer->deviceid;
    std::free(client_pointer);
    struct Row {
        const char* name;
        std::function<void()> move;
    };
    const Row rows[] = {
        {"WarpPointer", [&] { xcb_warp_pointer(c, XCB_NONE, x().root(), 0, 0, 0, 0, 123, 45); }},
        {"XIWarpPointer",
         [&] {
             xcb_input_xi_warp_pointer(c, XCB_NONE, x().root(), 0, 0, 0, 0, 321 << 16, 234 << 16,
                                       pointer);
         }},
        {"XTest relative motion",
         [&] {
             x().xdotool({"mousemove_relative", "--", "-17", "9"});
         }},
        {"xdotool mousemove", [&] { x().pointer_to(50, 400); }},
        {"a warp to where it already is", [&] { x().pointer_to(50, 400); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(settles(w));
        row.move();
        x().sync();
        const Point want = oracle_pointer();
        EXPECT_TRUE(pumped_until([&] { return desk().cursor_pos() == want; }))
            << testing::PrintToString(desk().cursor_pos()) << " instead of "
            << testing::PrintToString(want);
    }
    EXPECT_TRUE(settles(w));
}

// A device of a nested server (Xephyr's pointer, moved by the outer server's
// pointer over its window) gives raw motion and no warp.
TEST(EventsOfADevice, ADeviceMoveIsSeenAtTheNextTick)
{
    xt::XServer host(Wm::none);
    XT_REQUIRE_SERVER(host);
    if (xt::run_tool({"sh", "-c", "command -v Xephyr"}, "").empty()) {
        GTEST_SKIP() << "Xephyr is not installed";
    }
    const std::string nested = host.start_nested(320, 240);
    ASSERT_FALSE(nested.empty()) << "Xephyr did not start";
    std::string error;
    auto desk = winsys::x11::open_desktop(nested.c_str(), &error);
    ASSERT_TRUE(desk) << error << " on " << nested << "; Xephyr's log:\n"
                      << xt::read_file(host.home() + "/xephyr.log");
    auto seen_at = [&](Point want) {
        return eventually([&] {
            winsys::Event e;
            while (desk->wait(desk->now_ms(), e)) {
            }
            return desk->cursor_pos() == want;
        });
    };
    for (const Point p : {Point{50, 60}, Point{200, 100}, Point{201, 101}}) {
        host.pointer_to(p.x, p.y);
        EXPECT_TRUE(seen_at(p)) << testing::PrintToString(desk->cursor_pos()) << " instead of "
                                << testing::PrintToString(p);
    }
}

// Keys down before the desktop opens count at its first question; keys
// pressed while another client holds the keyboard are seen too.
TEST_P(InputEvents, KeysHeldBeforeTheStartAndDuringAGrabAreSeen)
{
    x().xdotool({"keydown", "Control_L"});
    {
        std::string error;
        auto late = winsys::x11::open_desktop(x().display().c_str(), &error);
        ASSERT_TRUE(late) << error;
        EXPECT_TRUE(late->key_down(Key::control));
    }
    x().xdotool({"keyup", "Control_L"});
    EXPECT_TRUE(pumped_until([&] { return !desk().key_down(Key::control); }));

    xcb_grab_keyboard_reply_t* grab =
        xcb_grab_keyboard_reply(x().c(),
                                xcb_grab_keyboard(x().c(), 1, x().root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    for (const auto& [keysym, key] :
         {std::pair{"F7", Key::f7}, std::pair{"Control_R", Key::control}}) {
        SCOPED_TRACE(keysym);
        x().xdotool({"keydown", keysym});
        EXPECT_TRUE(pumped_until([&] { return desk().key_down(key); }));
        x().xdotool({"keyup", keysym});
        EXPECT_TRUE(pumped_until([&] { return !desk().key_down(key); }));
    }
    xcb_ungrab_keyboard(x().c(), XCB_CURRENT_TIME);
    x().sync();
}

// Another client or the window manager changes the target: the next tick
// reads its new outer rectangle and placement, as xwininfo and xprop see them,
// and the ticks after that ask nothing again.
TEST_P(Events, ATargetFollowsWhatOthersDoToIt)
{
    const xcb_window_t w = x().create_window("Followed", 300, 200, 120, 90);
    const bool wm = x().has_wm();
    const xcb_window_t holder = wm ? 0 : x().create_window("Holder", 20, 250, 300, 200);
    auto resize = [&](int width, int height) {
        const Rect outer = x().seen(w).outer;
        if (wm) {
            x().to_root(w, "_NET_MOVERESIZE_WINDOW",
                        {XCB_GRAVITY_NORTH_WEST | 0xf00 | (2u << 12),
                         static_cast<uint32_t>(outer.left), static_cast<uint32_t>(outer.top),
                         static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
        } else {
            const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
            xcb_configure_window(x().c(), w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 size);
        }
        x().sync();
        eventually([&] { return x().seen(w).client.width() == width; });
    };
    auto maximize = [&](uint32_t action) {
        x().to_root(w, "_NET_WM_STATE",
                    {action, x().atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                     x().atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
        eventually([&] { return (x().seen(w).outer.left == 0) == (action == 1); });
    };
    struct Row {
        const char* name;
        bool needs_wm;
        std::function<void()> change;
        Placement placement;
        bool in_holder = false;  // without a window manager, put inside another client's window
        bool on_screen = true;   // xwininfo tells where it is
        bool replaces_wm = false;
    };
    const Row rows[] = {
        {"moved by another client", false, [&] { x().place(w, 40, 50); }, Placement::normal},
        {"resized by another client", false, [&] { resize(150, 70); }, Placement::normal},
        {"maximised", true, [&] { maximize(1); }, Placement::maximized},
        {"maximised no more", true, [&] { maximize(0); }, Placement::normal},
        {"minimised", true,
         [&] {
             x().to_root(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});
             eventually([&] { return !x().seen(w).viewable; });
         },
         Placement::minimized, false, false},
        {"shown again", true,
         [&] {
             x().to_root(w, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
             x().wait_shown(w);
         },
         Placement::normal},
        {"the window manager replaced", true,
         [&] {
             ASSERT_TRUE(x().restart_wm(true)) << x().failure();
             x().wait_shown(w);
         },
         Placement::normal, false, true, true},
        {"the window manager killed and started again", true,
         [&] {
             ASSERT_TRUE(x().restart_wm(false)) << x().failure();
             x().wait_shown(w);
         },
         Placement::normal},
        {"re-parented by another client", false,
         [&] {
             xcb_reparent_window(x().c(), w, holder, 30, 20);
             x().sync();
         },
         Placement::normal, true},
    };
    for (const Row& row : rows) {
        if ((row.needs_wm && !wm) || (row.in_holder && wm)) continue;
        // fluxbox has no way to be replaced in place; a mutter that replaces
        // a mutter is left without _NET_SUPPORTING_WM_CHECK (the one that
        // leaves deletes it after the new one has written it).
        if (row.replaces_wm && (GetParam() == Wm::fluxbox || GetParam() == Wm::mutter)) continue;
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(settles(w));
        row.change();
        // Inside another client's window, that window is its frame.
        Rect want;
        EXPECT_TRUE(pumped_until([&] {
            want = x().seen(row.in_holder ? holder : w).outer;
            return (!row.on_screen || desk().outer_rect(w) == want) &&
                   desk().placement(w) == row.placement;
        })) << testing::PrintToString(desk().outer_rect(w).value_or(Rect{}))
            << " instead of " << testing::PrintToString(want) << ", placement "
            << static_cast<int>(desk().placement(w).value_or(Placement::normal));
    }
    ASSERT_TRUE(settles(w));
    x().destroy_window(w);
    EXPECT_TRUE(pumped_until([&] { return !desk().exists(w); }));
    EXPECT_FALSE(desk().outer_rect(w).has_value());
}

// A child window as the target (F7 over a client area finds one): its
// rectangle on the screen follows what moves it, and idle ticks ask nothing.
TEST_P(Events, AChildTargetFollowsWhatMovesIt)
{
    const xcb_window_t w = x().create_window("Parent", 300, 200, 120, 90);
    const xcb_window_t child = x().create_child(w, 10, 10, 40, 30);
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"its top-level moved", [&] { x().place(w, 40, 50); }},
        {"moved inside its parent",
         [&] {
             const uint32_t at[] = {20, 25};
             xcb_configure_window(x().c(), child, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
             x().sync();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(settles(child));
        row.change();
        Rect want;
        EXPECT_TRUE(pumped_until([&] {
            want = x().seen(child).outer;
            return desk().outer_rect(child) == want;
        })) << testing::PrintToString(desk().outer_rect(child).value_or(Rect{}))
            << " instead of " << testing::PrintToString(want);
    }
    EXPECT_TRUE(settles(child));
}

INSTANTIATE_TEST_SUITE_P(X11, Events, testing::ValuesIn(xt::window_managers()), xt::wm_name);
INSTANTIATE_TEST_SUITE_P(Desktops, Events, testing::ValuesIn(xt::desktop_window_managers()),
                         xt::wm_name);
INSTANTIATE_TEST_SUITE_P(X11, InputEvents, testing::Values(Wm::none, Wm::openbox), xt::wm_name);

}  // namespace
