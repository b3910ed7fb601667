// The X11 desktop in this process on a real X server, with no window manager
// and with openbox, read back through xwininfo and xprop: outer rectangles and
// exact moves, the window under a point, search by title, windows that have
// gone, hiding and showing, placement, the keymap and our own windows.
#include "x11/desktop_fixture.h"

namespace {

using winsys::Event;
using winsys::Key;
using winsys::NativeId;
using winsys::Placement;
using xt::at;
using xt::DesktopTest;
using xt::eventually;
using xt::Point;
using xt::Rect;
using xt::show_ours;
using xt::Wm;
using xt::XServer;

TEST_P(DesktopTest, OuterRectIsTheFrameAndMovesPlaceItExactly)
{
    const xcb_window_t w = x().create_window("Mover", 300, 200, 120, 90);
    const Rect start = x().seen(w).outer;
    EXPECT_EQ(desk().outer_rect(w).value_or(Rect{}), start);
    const int ow = start.width(), oh = start.height();
    struct Row {
        const char* name;
        Rect want;
    };
    const Row rows[] = {
        {"top-left corner", at(0, 0, start)},
        {"bottom-left corner", at(0, 480 - oh, start)},
        {"bottom-right corner", at(640 - ow, 480 - oh, start)},
        {"top-right corner", at(640 - ow, 0, start)},
        {"inside the screen", at(123, 45, start)},
        {"resized", Rect{50, 60, 50 + ow + 30, 60 + oh + 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(desk().move(w, row.want));
        EXPECT_EQ(x().seen(w).outer, row.want);
        EXPECT_EQ(desk().outer_rect(w).value_or(Rect{}), row.want);
        pump();
    }
}

TEST_P(DesktopTest, WindowAtGivesTheClientOnItsFrameAndTheDeepestChildInside)
{
    const xcb_window_t w = x().create_window("Nest", 300, 200, 120, 90);
    const xcb_window_t child = x().create_child(w, 10, 10, 40, 30);
    const xcb_window_t grandchild = x().create_child(child, 5, 5, 10, 10);
    x().sync();
    const xt::Seen s = x().seen(w);
    const Rect c = s.client;
    struct Row {
        const char* name;
        Point p;
        xcb_window_t want;
    };
    std::vector<Row> rows = {
        {"client area off the children", {c.left + 100, c.top + 80}, w},
        {"child", {c.left + 12, c.top + 12}, child},
        {"grandchild", {c.left + 17, c.top + 17}, grandchild},
        {"bare desktop", {5, 5}, 0},
    };
    if (c.top > s.outer.top + 4) {
        rows.push_back({"title bar", {(s.outer.left + s.outer.right) / 2, s.outer.top + 3}, w});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(desk().window_at(row.p), row.want);
    }
    EXPECT_EQ(desk().parent(w), 0u);
    EXPECT_EQ(desk().parent(child), w);
    EXPECT_EQ(desk().parent(grandchild), child);
    // A child's rectangle is on the screen; it moves in its parent's coordinates.
    EXPECT_EQ(desk().outer_rect(child).value_or(Rect{}),
              (Rect{c.left + 10, c.top + 10, c.left + 50, c.top + 40}));
    EXPECT_TRUE(desk().move(child, Rect{20, 15, 70, 45}));
    EXPECT_EQ(desk().outer_rect(child).value_or(Rect{}),
              (Rect{c.left + 20, c.top + 15, c.left + 70, c.top + 45}));
}

TEST_P(DesktopTest, FindToplevelMatchesTheWholeTitleTopmostFirst)
{
    const xcb_window_t older = x().create_window("Twin Title", 50, 50, 80, 60);
    const xcb_window_t newer = x().create_window("Twin Title", 200, 50, 80, 60);
    const xcb_window_t longer = x().create_window("Twin Title Longer", 350, 50, 80, 60);
    pump();
    EXPECT_EQ(desk().find_toplevel("twin TITLE"), newer);
    EXPECT_EQ(desk().find_toplevel("Twin"), 0u);
    EXPECT_EQ(desk().find_toplevel("twin title longer"), longer);

    // Activating the older one raises it above its twin.
    desk().activate(older);
    EXPECT_TRUE(pumped_until([&] { return desk().active_window() == older; }));
    EXPECT_TRUE(pumped_until([&] { return desk().find_toplevel("Twin Title") == older; }));

    // Our own windows are not found.
    const NativeId ours = show_ours(desk(), "Only Ours", {400, 300}, 100, 50);
    pump();
    ASSERT_TRUE(x().wait_shown(static_cast<xcb_window_t>(ours)));
    EXPECT_EQ(desk().find_toplevel("only ours"), 0u);
}

TEST_P(DesktopTest, AWindowThatHasGoneIsAbsentNeverAnError)
{
    const xcb_window_t w = x().create_window("Doomed", 300, 200, 120, 90);
    const xcb_window_t child = x().create_child(w, 10, 10, 40, 30);
    ASSERT_TRUE(desk().exists(w));
    ASSERT_TRUE(desk().exists(child));
    ASSERT_TRUE(desk().outer_rect(w).has_value());
    // Gone between two calls, before its DestroyNotify has been read: a call
    // that asks the server learns it, and what is kept from events follows.
    x().destroy_window(w);
    EXPECT_FALSE(desk().title(w).has_value());
    EXPECT_FALSE(desk().outer_rect(w).has_value());
    EXPECT_FALSE(desk().placement(w).has_value());
    EXPECT_FALSE(desk().move(w, Rect{0, 0, 100, 100}));
    EXPECT_FALSE(desk().set_visible(w, false));
    EXPECT_FALSE(desk().set_topmost(w, true));
    EXPECT_FALSE(desk().outer_rect(child).has_value());
    pump();
    EXPECT_FALSE(desk().exists(w));
    EXPECT_FALSE(desk().exists(child));
    EXPECT_FALSE(desk().exists(0x1FFFFF));  // never a window
    EXPECT_FALSE(desk().title(0x1FFFFF).has_value());
}

// The server gives a freed id to the next client, so a window can come to have
// the id of one that has gone.
TEST_P(DesktopTest, AnIdThatNamedNoWindowNamesTheWindowThatGetsIt)
{
    const xcb_window_t id = x().new_id();
    EXPECT_FALSE(desk().exists(id));
    x().create_window("Reborn", 300, 200, 120, 90, id);
    EXPECT_TRUE(desk().exists(id));
    EXPECT_EQ(desk().title(id), "Reborn");
}

TEST_P(DesktopTest, AHiddenWindowKeepsItsRectangleAndComesBackThere)
{
    const xcb_window_t w = x().create_window("Hideaway", 300, 200, 120, 90);
    const Rect start = x().seen(w).outer;
    ASSERT_TRUE(desk().set_topmost(w, true));
    pump();
    ASSERT_TRUE(desk().set_visible(w, false));
    ASSERT_TRUE(eventually([&] { return !x().seen(w).viewable; }));
    EXPECT_EQ(desk().outer_rect(w).value_or(Rect{}), start);
    EXPECT_EQ(desk().placement(w), Placement::normal);

    // A move while hidden is where it shows again.
    const Rect moved = at(20, 30, start);
    EXPECT_TRUE(desk().move(w, moved));
    EXPECT_EQ(desk().outer_rect(w).value_or(Rect{}), moved);
    ASSERT_TRUE(desk().set_visible(w, true));
    EXPECT_TRUE(pumped_until([&] { return x().shown_at(w, moved); }))
        << testing::PrintToString(x().seen(w).outer);
    if (x().has_wm()) {
        EXPECT_TRUE(pumped_until([&] {
            return x().tool({"xprop", "-id", xt::hex(w), "_NET_WM_STATE"}).find("ABOVE") !=
                   std::string::npos;
        }));
    }
}

// A window that draws its own frame keeps an invisible shadow around what it
// shows (_GTK_FRAME_EXTENTS: left, right, top, bottom) and asks the window
// manager for no decoration, as GTK's header-bar windows do. Its outer
// rectangle is the visible part: read, moved, kept while hidden and put back
// as that. The margins are read again when they change, and what no client
// could mean is not believed.
TEST_P(DesktopTest, AClientsOwnShadowIsNoPartOfItsOuterRect)
{
    const xcb_atom_t gtk_extents = x().atom("_GTK_FRAME_EXTENTS");
    auto set_margins = [&](xcb_window_t w, std::vector<uint32_t> v) {
        x().set_property(w, gtk_extents, XCB_ATOM_CARDINAL, 32, v.data(), v.size());
    };
    const xcb_window_t w = x().create_window("Shadowed", 300, 200, 140, 110, 0, [&](auto w) {
        const uint32_t no_decoration[] = {2, 0, 0, 0, 0};
        const xcb_atom_t motif = x().atom("_MOTIF_WM_HINTS");
        x().set_property(w, motif, motif, 32, no_decoration, 5);
        set_margins(w, {10, 20, 5, 15});
    });
    // The X rectangle that shows `visible` with margins l, r, t, b.
    auto x_rect = [](Rect visible, int l, int r, int t, int b) {
        return Rect{visible.left - l, visible.top - t, visible.right + r, visible.bottom + b};
    };
    const Rect start = x().seen(w).outer;
    const Rect visible{start.left + 10, start.top + 5, start.right - 20, start.bottom - 15};
    EXPECT_EQ(desk().outer_rect(w).value_or(Rect{}), visible);

    const Rect corners[] = {at(0, 0, visible),
                            at(640 - visible.width(), 480 - visible.height(), visible)};
    for (const Rect& corner : corners) {
        EXPECT_TRUE(desk().move(w, corner));
        EXPECT_EQ(x().seen(w).outer, x_rect(corner, 10, 20, 5, 15));
        EXPECT_EQ(desk().outer_rect(w).value_or(Rect{}), corner);
        pump();
    }
    // Hidden, it keeps its outer rectangle; shown again, it is there.
    ASSERT_TRUE(desk().set_visible(w, false));
    EXPECT_EQ(desk().outer_rect(w).value_or(Rect{}), corners[1]);
    ASSERT_TRUE(desk().set_visible(w, true));
    EXPECT_TRUE(pumped_until([&] { return x().shown_at(w, x_rect(corners[1], 10, 20, 5, 15)); }))
        << testing::PrintToString(x().seen(w).outer);
    // The window manager took it before it showed it; what it said then has
    // reached us once the server has answered a round trip of ours.
    x().sync();
    pump();
    const Rect now = x().seen(w).outer;

    // Each change after a good one, so that every row is a change.
    const std::vector<uint32_t> good{4, 6, 8, 2};
    struct Row {
        const char* name;
        std::vector<uint32_t> margins;  // empty: the property is removed
        Rect want;
    };
    const Row rows[] = {
        {"removed", {}, now},
        {"negative", {0xFFFFFFF6u, 5, 5, 5}, now},
        {"wider than the screen", {5000, 5, 5, 5}, now},
        {"too few values", {5, 5}, now},
        {"leaving nothing across",
         {70, 70, 5, 5},
         Rect{now.left, now.top + 5, now.right, now.bottom - 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set_margins(w, good);
        ASSERT_TRUE(pumped_until([&] {
            return desk().outer_rect(w) ==
                   Rect{now.left + 4, now.top + 8, now.right - 6, now.bottom - 2};
        }));
        if (row.margins.empty()) {
            xcb_delete_property(x().c(), w, gtk_extents);
            x().sync();
        } else {
            set_margins(w, row.margins);
        }
        EXPECT_TRUE(pumped_until([&] { return desk().outer_rect(w) == row.want; }))
            << testing::PrintToString(desk().outer_rect(w).value_or(Rect{}));
    }
}

TEST_P(DesktopTest, OurDialogIsPlacedNamedAndPresented)
{
    const NativeId id = show_ours(desk(), "Zandrel", {40, 50}, 200, 100);
    const auto w = static_cast<xcb_window_t>(id);
    pump();
    ASSERT_TRUE(x().wait_shown(w));
    const xt::Seen s = x().seen(w);
    EXPECT_EQ(s.outer.left, 40);
    EXPECT_EQ(s.outer.top, 50);
    EXPECT_EQ(s.client.width(), 200);
    EXPECT_TRUE(pumped_until([&] {
        const Point o = desk().client_origin(id);
        return o.x == s.client.left && o.y == s.client.top;
    }));
    EXPECT_EQ(x().property_string(w, XCB_ATOM_WM_CLASS), std::string("zandrel\0Zandrel\0", 16));

    desk().set_caption(id, "Zandrel -> Καλημέρα");
    pump();
    const std::string names = x().xprop_names(w);
    EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"Zandrel -> Καλημέρα\""), std::string::npos)
        << names;

    // A red square presented in the middle reaches the screen exactly there.
    std::vector<uint32_t> pixels(200 * 100, 0xFFC0C0C0);
    for (int y = 40; y < 60; ++y)
        for (int x0 = 90; x0 < 110; ++x0) pixels[size_t(y) * 200 + x0] = 0xFFFF0000;
    desk().present(id, pixels.data(), 200, 100, 200 * 4, Rect{0, 0, 200, 100});
    x().sync();
    auto pixel_at = [&](int px, int py) {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            x().c(), xcb_get_image(x().c(), XCB_IMAGE_FORMAT_Z_PIXMAP, w, px, py, 1, 1, ~0u),
            nullptr);
        uint32_t v = r ? *reinterpret_cast<const uint32_t*>(xcb_get_image_data(r)) & 0xFFFFFF : 0;
        std::free(r);
        return v;
    };
    EXPECT_TRUE(eventually([&] { return pixel_at(90, 40) == 0xFF0000u; }));
    EXPECT_EQ(pixel_at(89, 40), 0xC0C0C0u);
    EXPECT_EQ(pixel_at(109, 59), 0xFF0000u);
    EXPECT_EQ(pixel_at(110, 59), 0xC0C0C0u);

    // The window manager's close (WM_DELETE_WINDOW) arrives as a close request.
    x().request_close(w);
    EXPECT_TRUE(pumped_until([&] { return got(Event::Type::close_request, id); }));

    // Iconified by the window manager: a minimise request.
    if (x().has_wm()) {
        x().to_root(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});  // IconicState
        EXPECT_TRUE(pumped_until([&] { return got(Event::Type::minimize_request, id); }));

        // Shown minimised, it is never activated, since that would restore it.
        desk().show(id, winsys::ShowState::minimized);
        ASSERT_TRUE(pumped_until([&] { return !x().seen(w).viewable; }));
        desk().activate(id);
        EXPECT_FALSE(eventually(
            [&] {
                pump();
                return x().seen(w).viewable;
            },
            300));
    }
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopTest, testing::Values(Wm::none, Wm::openbox), xt::wm_name);

class DesktopOnOpenbox : public DesktopTest {};

TEST_P(DesktopOnOpenbox, PlacementFollowsTheWindowManager)
{
    const xcb_window_t w = x().create_window("Placed", 300, 200, 120, 90);
    EXPECT_EQ(desk().placement(w), Placement::normal);
    // Iconified as a client asks for it (ICCCM), maximised through _NET_WM_STATE.
    x().to_root(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});
    EXPECT_TRUE(eventually([&] { return desk().placement(w) == Placement::minimized; }));
    xcb_map_window(x().c(), w);
    xcb_flush(x().c());
    EXPECT_TRUE(eventually([&] { return desk().placement(w) == Placement::normal; }));
    x().to_root(w, "_NET_WM_STATE",
                {1, x().atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                 x().atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
    EXPECT_TRUE(eventually([&] { return desk().placement(w) == Placement::maximized; }));
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopOnOpenbox, testing::Values(Wm::openbox), xt::wm_name);

// Our icon under the window managers that start a window iconic as asked.
class OurIcon : public DesktopTest {
protected:
    uint32_t wm_state(xcb_window_t w)
    {
        const std::string s = x().property_string(w, x().atom("WM_STATE"));
        uint32_t state = 0;
        if (s.size() >= 4) std::memcpy(&state, s.data(), 4);
        return state;
    }
};

// The user restores the icon the moment the window manager has made it
// Iconic, before the desktop has read a word of it (as when the program is
// busy): the desktop then sees only the Normal state that followed, which is
// the user's restore, not a window manager that ignored the iconic start.
TEST_P(OurIcon, ARestoreBeforeTheIconicStateWasReadIsARestore)
{
    winsys::TopLevelSpec spec;
    spec.kind = winsys::TopLevelKind::icon_parent;
    spec.caption = "Icon";
    spec.client_width = 64;
    spec.client_height = 64;
    const NativeId id = desk().create_toplevel(spec);
    const auto w = static_cast<xcb_window_t>(id);
    desk().show(id, winsys::ShowState::minimized);
    ASSERT_TRUE(eventually([&] { return wm_state(w) == 3; }));  // IconicState
    x().to_root(w, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
    ASSERT_TRUE(eventually([&] { return wm_state(w) == 1; }));  // NormalState
    EXPECT_TRUE(pumped_until([&] { return got(Event::Type::restore_request, id); }));
}

INSTANTIATE_TEST_SUITE_P(X11, OurIcon, testing::ValuesIn([] {
                             std::vector<Wm> wms;
                             for (Wm wm : xt::window_managers())
                                 if (wm == Wm::openbox || wm == Wm::fluxbox || wm == Wm::icewm ||
                                     wm == Wm::xfwm4)
                                     wms.push_back(wm);
                             return wms;
                         }()),
                         xt::wm_name);

class DesktopKeys : public DesktopTest {};

// The global keymap, whatever window has the focus; the pointer on the root.
TEST_P(DesktopKeys, KeysAndPointerComeFromTheServer)
{
    struct Row {
        const char* keysym;
        Key key;
    };
    const Row rows[] = {
        {"F7", Key::f7},         {"Control_L", Key::control}, {"Control_R", Key::control},
        {"Shift_L", Key::shift}, {"Shift_R", Key::shift},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keysym);
        pump();
        EXPECT_FALSE(desk().key_down(row.key));
        x().xdotool({"keydown", row.keysym});
        pump();
        EXPECT_TRUE(desk().key_down(row.key));
        for (Key other : {Key::f7, Key::control, Key::shift}) {
            if (other != row.key) {
                EXPECT_FALSE(desk().key_down(other));
            }
        }
        x().xdotool({"keyup", row.keysym});
    }
    x().pointer_to(123, 45);
    pump();
    EXPECT_EQ(desk().cursor_pos(), (Point{123, 45}));
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopKeys, testing::Values(Wm::none), xt::wm_name);

// On a 16-bit server (as VNC servers often are) our ARGB pixels are converted
// to its 5-6-5 format: each colour lands exactly where it was presented.
TEST(X11Depth16, OurPixelsAreConvertedToTheServersFormat)
{
    XServer x(Wm::none, 16);
    XT_REQUIRE_SERVER(x);
    std::string error;
    auto desk = winsys::x11::open_desktop(x.display().c_str(), &error);
    ASSERT_TRUE(desk) << error;
    const NativeId id = show_ours(*desk, "Sixteen", {10, 10}, 40, 10);
    const auto w = static_cast<xcb_window_t>(id);
    ASSERT_TRUE(x.wait_shown(w));

    // Four bands of ten pixels: red, green, blue, the dialog's grey.
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFC0C0C0};
    const uint16_t expected[] = {0xF800, 0x07E0, 0x001F, 0xC618};
    std::vector<uint32_t> pixels(40 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x0 = 0; x0 < 40; ++x0) pixels[size_t(y) * 40 + x0] = colours[x0 / 10];
    desk->present(id, pixels.data(), 40, 10, 40 * 4, Rect{0, 0, 40, 10});
    x.sync();
    auto pixel_at = [&](int px, int py) {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            x.c(), xcb_get_image(x.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, w, px, py, 1, 1, ~0u), nullptr);
        const uint16_t v = r ? *reinterpret_cast<const uint16_t*>(xcb_get_image_data(r)) : 0;
        std::free(r);
        return v;
    };
    EXPECT_TRUE(eventually([&] { return pixel_at(0, 0) == expected[0]; })) << pixel_at(0, 0);
    for (int band = 0; band < 4; ++band) {
        EXPECT_EQ(pixel_at(band * 10, 0), expected[band]) << band;
        EXPECT_EQ(pixel_at(band * 10 + 9, 9), expected[band]) << band;
    }
}

}  // namespace
