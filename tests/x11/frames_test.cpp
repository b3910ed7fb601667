// The real zandrel binary with targets whose frames are not what they seem:
// windows that draw their own frame inside an invisible shadow
// (_GTK_FRAME_EXTENTS), GTK's under xfwm4 with its compositor on and under
// mutter, and one of ours with no window manager and under openbox; frames
// with an invisible resize border around what they draw (mutter, muffin,
// marco); and a window that writes absurd _NET_FRAME_EXTENTS on itself.
#include <cstdio>
#include <cstring>

#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;

class FramesTest : public ZandrelTest {
protected:
    // With zandrel attached in move mode, the pointer enters the target
    // (`where` is its outer rectangle as the test sees it) four times: it lands
    // exactly in the top-left, bottom-left, bottom-right and top-right corners
    // in turn. `before_each` runs before each entry. Returns the last corner.
    Rect round_the_corners(
        const Rect& start, const std::function<Rect()>& where,
        const std::function<void()>& before_each = [] {})
    {
        const int w = start.width(), h = start.height();
        const Rect corners[] = {at(0, 0, start), at(0, kScreenH - h, start),
                                at(kScreenW - w, kScreenH - h, start), at(kScreenW - w, 0, start)};
        Rect from = start;
        for (const Rect& corner : corners) {
            before_each();
            pointer_to(center(from));
            EXPECT_TRUE(eventually([&] { return where() == corner; }))
                << testing::PrintToString(where()) << " instead of "
                << testing::PrintToString(corner);
            from = corner;
        }
        return from;
    }
};

class DrawnFrames : public FramesTest {
protected:
    // A window that draws its own frame, titled `title`, at x, y; 0 when it
    // does not show. GTK gives its header-bar windows a shadow only where the
    // window manager says it knows _GTK_FRAME_EXTENTS (xfwm4 does, openbox
    // does not): there the GTK dialog of `zenity --info`, elsewhere a window
    // of ours that sets the property and asks for no decoration as GTK does.
    xcb_window_t start_drawn(const std::string& title, int x_pos, int y_pos)
    {
        // zenity 4 (GTK 4) draws no shadow under mutter 48: a window of our own
        // then, which mutter 48 handles as it would zenity's.
        if (GetParam() == Wm::xfwm4_compositing || GetParam() == Wm::mutter) {
            if (const xcb_window_t w = start_zenity(title, x_pos, y_pos)) return w;
        }
        return x().create_window(title, x_pos, y_pos, 200, 150, 0, [&](xcb_window_t w) {
            const uint32_t no_decoration[] = {2, 0, 0, 0, 0};
            const xcb_atom_t motif = x().atom("_MOTIF_WM_HINTS");
            x().set_property(w, motif, motif, 32, no_decoration, 5);
            const uint32_t shadow[] = {10, 20, 5, 15};
            x().set_property(w, x().atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, shadow, 4);
        });
    }
    // The GTK dialog of `zenity --info` with client-side decorations, placed
    // at x, y; 0 when it does not show.
    xcb_window_t start_zenity(const std::string& title, int x_pos, int y_pos)
    {
        Process& zenity = x().spawn(
            {"zenity", "--info", "--title", title, "--text", "Drawn by itself"}, "/dev/null",
            {"LC_ALL=C.UTF-8", "GTK_CSD=1", "GDK_BACKEND=x11", "GDK_SCALE=1", "NO_AT_BRIDGE=1"});
        xcb_window_t w = 0;
        if (!eventually([&] { return (w = x().find_client_of_class("zenity")) != 0; }, 10000))
            return 0;
        if (!x().wait_shown(w) || !eventually([&] { return margins(w).has_value(); })) {
            // Gone before another window takes its title.
            zenity.kill_group();
            eventually([&] { return x().find_client_of_class("zenity") == 0; });
            return 0;
        }
        return x().place(w, x_pos, y_pos) ? w : 0;
    }
    // _GTK_FRAME_EXTENTS as xprop reads it: left, right, top, bottom.
    std::optional<std::array<int, 4>> margins(xcb_window_t w)
    {
        const std::string out = x().tool({"xprop", "-id", hex(w), "_GTK_FRAME_EXTENTS"});
        std::array<int, 4> m{};
        if (std::sscanf(out.c_str(), "_GTK_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &m[0], &m[1],
                        &m[2], &m[3]) != 4)
            return std::nullopt;
        return m;
    }
    // What shows of the window: its outer rectangle less the shadow.
    Rect visible(xcb_window_t w)
    {
        const Rect outer = x().seen(w).outer;
        const auto m = margins(w).value_or(std::array<int, 4>{});
        return Rect{outer.left + m[0], outer.top + m[2], outer.right - m[1], outer.bottom - m[3]};
    }
};

// Its visible edges land exactly in each corner in turn, the pointer in its
// shadow leaves it where it is, and on close the visible window is back where
// it was.
TEST_P(DrawnFrames, AHeaderBarWindowLandsExactlyInEachCorner)
{
    const xcb_window_t w = start_drawn("Drawn Frame", 300, 120);
    ASSERT_NE(w, 0u) << "the window did not show";
    const auto m = *margins(w);
    ASSERT_GT(m[0] + m[1] + m[2] + m[3], 0) << "no shadow";
    const Rect start = visible(w);
    x().pointer_to(620, 20);
    Process& zandrel = start_zandrel({"Drawn Frame"});
    ASSERT_TRUE(eventually([&] { return attached_to("Drawn Frame"); })) << log();
    ASSERT_TRUE(eventually([&] { return folded(); }));

    const Rect from = round_the_corners(start, [&] { return visible(w); });
    // In the left shadow, beside the visible edge.
    pointer_to({from.left - m[0] / 2, center(from).y});
    EXPECT_TRUE(holds_for([&] { return visible(w) == from; }, 400))
        << testing::PrintToString(visible(w));
    pointer_to(center(from));
    EXPECT_TRUE(eventually([&] { return visible(w) == at(0, 0, start); }))
        << testing::PrintToString(visible(w));

    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return visible(w) == start; }))
        << testing::PrintToString(visible(w));
}

INSTANTIATE_TEST_SUITE_P(X11, DrawnFrames, testing::ValuesIn([] {
                             std::vector<Wm> wms{Wm::none, Wm::openbox};
                             if (std::system("command -v xfwm4 >/dev/null 2>&1") == 0)
                                 wms.push_back(Wm::xfwm4_compositing);
                             if (installed("mutter")) wms.push_back(Wm::mutter);
                             return wms;
                         }()),
                         wm_name);

// The X rectangle, border included, of the root's child that holds `w` (its
// frame, or the window itself without a window manager), as xwininfo sees it
// walking up to it; no property of the window's enters it.
Rect frame_seen(XServer& x, xcb_window_t w)
{
    std::string id = hex(w);
    std::string info;
    auto field = [&](const char* label) {
        const size_t at = info.find(label);
        if (at == std::string::npos) return std::string();
        const size_t from = at + std::strlen(label);
        return info.substr(from, info.find_first_of(" \n", from) - from);
    };
    for (int depth = 0; depth < 8; ++depth) {
        info = x.tool({"xwininfo", "-children", "-id", id});
        const std::string parent = field("Parent window id: ");
        if (parent.empty() || parent == field("Root window id: ")) break;
        id = parent;
    }
    info = x.tool({"xwininfo", "-id", id});
    auto number = [&](const char* label) { return std::atoi(field(label).c_str()); };
    const int left = number("Absolute upper-left X:  "), top = number("Absolute upper-left Y:  ");
    const int border = 2 * number("Border width: ");
    return Rect{left, top, left + number("Width: ") + border, top + number("Height: ") + border};
}

class AbsurdFrameExtents : public FramesTest {};

// A client that writes absurd _NET_FRAME_EXTENTS on its own window (negative,
// larger than the screen) moves no corner: the target's outer rectangle is its
// frame's, it lands exactly in each corner, and close puts it back. The
// oracle reads the frame itself, since the property lies.
TEST_P(AbsurdFrameExtents, MoveNoCorner)
{
    const xcb_window_t target = x().create_window("Absurd Extents", 400, 200, 120, 90);
    const xcb_atom_t extents = x().atom("_NET_FRAME_EXTENTS");
    const uint32_t absurd[] = {0xFFFFFFD8u, 100000, 0xFFFFFFFFu, 5000};  // -40, ..., -1, ...
    auto lie = [&] { x().set_property(target, extents, XCB_ATOM_CARDINAL, 32, absurd, 4); };
    lie();
    const Rect start = frame_seen(x(), target);
    x().pointer_to(600, 20);
    Process& zandrel = start_zandrel({"Absurd Extents"});
    ASSERT_TRUE(eventually([&] { return attached_to("Absurd Extents"); })) << log();
    ASSERT_TRUE(eventually([&] { return folded(); }));

    // The lie told again before each entry, should the window manager have
    // written the truth meanwhile.
    round_the_corners(
        start, [&] { return frame_seen(x(), target); }, lie);
    zandrel.signal(SIGTERM);
    EXPECT_EQ(zandrel.wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return frame_seen(x(), target) == start; }))
        << testing::PrintToString(frame_seen(x(), target));
}

INSTANTIATE_TEST_SUITE_P(X11, AbsurdFrameExtents, testing::Values(Wm::none, Wm::openbox), wm_name);

class InvisibleBorders : public FramesTest {};

// mutter, muffin and marco make each frame window wider than what they draw:
// a border to resize by, outside _NET_FRAME_EXTENTS, where the user sees what
// lies beneath. The pointer there is in no window: F7 picks what shows
// beneath, the target does not dodge and, in hide mode, shows again once the
// pointer is there; its visible frame (the oracle's outer rectangle) lands
// exactly in the corner.
TEST_P(InvisibleBorders, ThePointerInOneIsInNoWindow)
{
    // The target's left and bottom borders lie over "Beneath", its right one
    // over the bare desktop; both clear of zandrel's dialog at the bottom left.
    const xcb_window_t beneath = x().create_window("Beneath", 330, 60, 200, 300);
    ASSERT_TRUE(x().place(beneath, 330, 60));
    const xcb_window_t target = x().create_window("Bordered", 420, 100, 160, 120);
    ASSERT_TRUE(x().place(target, 420, 100));
    const Rect start = x().seen(target).outer;
    const Rect frame = frame_seen(x(), target);
    const int left = start.left - frame.left, right = frame.right - start.right;
    const int top = start.top - frame.top, bottom = frame.bottom - start.bottom;
    ASSERT_TRUE(left > 0 && right > 0 && bottom > 0 && top >= 0)
        << testing::PrintToString(frame) << " around " << testing::PrintToString(start);
    const Point middle = center(start);
    std::vector<Point> in_border{{start.left - left / 2 - 1, middle.y},
                                 {start.right + right / 2, middle.y},
                                 {middle.x, start.bottom + bottom / 2}};
    if (top > 1) in_border.push_back({middle.x, start.top - top / 2 - 1});

    Process& picker = start_zandrel({});
    ASSERT_NE(shown_dialog(), 0u) << log();
    pointer_to(in_border[0]);
    x().xdotool({"keydown", "F7"});
    EXPECT_TRUE(eventually([&] { return attached_to("Beneath"); })) << caption();
    x().xdotool({"keyup", "F7"});
    picker.signal(SIGTERM);
    EXPECT_EQ(picker.wait_exit(), 0) << log();

    x().pointer_to(620, 20);
    Process& mover = start_zandrel({"Bordered"});
    ASSERT_TRUE(eventually([&] { return attached_to("Bordered"); })) << log();
    for (const Point& p : in_border) {
        pointer_to(p);
        EXPECT_TRUE(holds_for([&] { return x().seen(target).outer == start; }, 400))
            << testing::PrintToString(p) << " " << testing::PrintToString(x().seen(target).outer);
    }
    pointer_to(middle);
    EXPECT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, start); }))
        << testing::PrintToString(x().seen(target).outer);
    mover.signal(SIGTERM);
    EXPECT_EQ(mover.wait_exit(), 0) << log();
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
        << testing::PrintToString(x().seen(target).outer);

    x().pointer_to(620, 20);
    Process& hider = start_zandrel({"Bordered", "/QUORRIN"});
    ASSERT_TRUE(eventually([&] { return attached_to("Bordered"); })) << log();
    for (const Point& p : in_border) {
        pointer_to(p);
        EXPECT_TRUE(holds_for([&] { return x().shown_at(target, start); }, 400))
            << testing::PrintToString(p);
        pointer_to(middle);
        EXPECT_TRUE(eventually([&] { return !x().seen(target).viewable; }))
            << testing::PrintToString(p);
        pointer_to(p);
        EXPECT_TRUE(eventually([&] { return x().shown_at(target, start); }))
            << testing::PrintToString(p) << " " << testing::PrintToString(x().seen(target).outer);
    }
    hider.signal(SIGTERM);
    EXPECT_EQ(hider.wait_exit(), 0) << log();
}

INSTANTIATE_TEST_SUITE_P(Desktops, InvisibleBorders, testing::ValuesIn([] {
                             std::vector<Wm> wms = desktop_window_managers();
                             std::erase(wms, Wm::kwin_x11);  // its frames have none
                             return wms;
                         }()),
                         wm_name);

}  // namespace
