// The scale of our windows on a real X server: read from Xft.dpi in the
// root's RESOURCE_MANAGER (what xrdb sets), and the real zandrel at 192 dpi
// with its dialog, About box, own icon and icon menu twice their size and
// clicked where they show.
#include "winsys/x11/scale.h"

#include "x11/zandrel_fixture.h"

namespace {

using namespace xt;
using winsys::x11::scale_from_resources;

inline constexpr Control kQuorrin{53, 106, 35, 10};  // the hide mode's radio button
inline constexpr Control kAbout{66, 123, 25, 16};
inline constexpr Control kAboutOk{67, 157, 25, 16};  // in the About box

TEST(ScaleFromResources, RoundsXftDpiOver96AndFallsBackToOne)
{
    const struct {
        const char* resources;
        int scale;
    } rows[] = {
        {"", 1},
        {"Xft.dpi:\t96\n", 1},
        {"Xft.dpi:\t192\n", 2},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},  // as xrdb sorts them
        {"Xft.dpi: 192", 2},                                         // no tab, no newline
        {"Xft.dpi:\t144\n", 2},                                      // 1.5 rounds up
        {"Xft.dpi:\t143\n", 1},
        {"Xft.dpi:\t288.0\n", 3},
        {"Xft.dpi:\t120\r\n", 1},
        {"Xft.dpi:\t48\n", 1},  // never below 1
        {"Xft.dpi:\t0\n", 1},
        {"Xft.dpi:\t-192\n", 1},
        {"Xft.dpi:\tlarge\n", 1},
        {"Xft.dpi:\t192dpi\n", 1},
        {"Xft.dpi:\t1e300\n", winsys::x11::kMaxScale},  // never beyond what can be drawn
        {"Xft.dpi:\tinf\n", 1},
        {"Xft.dpi:\tnan\n", 1},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2},  // the last one counts
        {"*dpi:\t192\nXterm.dpi:\t192\nXft.dpix:\t192\n", 1},
        {"Xft.dpi\t192\n", 1},  // no colon
    };
    for (const auto& row : rows) {
        EXPECT_EQ(scale_from_resources(row.resources), row.scale) << '"' << row.resources << '"';
    }
}

// The same program on a 1280 x 1024 screen whose resources say 192 dpi, as a
// person sets them with `xrdb -merge` (the text xrdb writes, set by hand).
class HiDpi : public ZandrelTest {
protected:
    void SetUp() override
    {
        Screens screens;
        screens.width = 1280;
        screens.height = 1024;
        m_server = std::make_unique<XServer>(GetParam(), screens);
        XT_REQUIRE_SERVER(*m_server);
        const std::string resources = "Xft.dpi:\t192\n";
        x().set_property(x().root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                         resources.data(), resources.size());
        m_scale = 2;
    }
};

// Hide mode chosen with its radio button, Unattach, the About box and its OK
// button, and Minimize, each clicked with the pointer at its scaled place.
TEST_P(HiDpi, TheDialogIsTwiceItsSizeAndItsControlsWorkWhereTheyShow)
{
    start_zandrel({});
    const xcb_window_t dialog = shown_dialog();
    ASSERT_NE(dialog, 0u) << log();
    // 143 x 159 dialog units at 4 pixels each.
    EXPECT_EQ(x().seen(dialog).client.width(), 572);
    EXPECT_EQ(x().seen(dialog).client.height(), 636);
    const xcb_window_t target = x().create_window("Hidden Target", 900, 300, 120, 90);
    ASSERT_TRUE(pick(target, "Hidden Target")) << caption();
    click(kQuorrin);
    EXPECT_TRUE(step_off(target));
    pointer_to(center(x().seen(target).outer));
    ASSERT_TRUE(eventually([&] { return !x().seen(target).viewable; }));
    click(kUnattach);
    EXPECT_TRUE(eventually([&] { return x().seen(target).viewable; }));
    EXPECT_TRUE(eventually([&] { return caption() == "Quorrin"; })) << caption();

    // The About box is 162 x 179 units. It opens over the dialog, partly below
    // the screen's edge: placed where all of it shows, its OK button ends it.
    click(kAbout);
    xcb_window_t about = 0;
    ASSERT_TRUE(
        eventually([&] { return (about = x().find_client("About")) && x().seen(about).viewable; }));
    EXPECT_EQ(x().seen(about).client.width(), 648);
    EXPECT_EQ(x().seen(about).client.height(), 716);
    ASSERT_TRUE(x().place(about, 600, 40));
    click(kAboutOk, about);
    EXPECT_TRUE(eventually([&] { return !x().seen(about).viewable; }));

    click(kMinimize);
    EXPECT_TRUE(eventually([&] { return folded(); }));
}

INSTANTIATE_TEST_SUITE_P(X11, HiDpi, testing::ValuesIn(window_managers()), xt::wm_name);

// Without a window manager our own icon is 128 x 128 pixels, 16 in from the
// bottom-left corner, its menu of three 40-pixel items opens above it, and a
// double click may move as far as the scale allows.
using HiDpiOwnIcon = HiDpi;

TEST_P(HiDpiOwnIcon, TheIconAndItsMenuAreTwiceTheirSizeAndAnsweredWhereTheyShow)
{
    start_zandrel({});
    ASSERT_NE(shown_dialog(), 0u) << log();
    click(kMinimize);
    ASSERT_TRUE(eventually([&] { return folded(); }));
    const std::string ids =
        x().tool({"xdotool", "search", "--onlyvisible", "--classname", "zandrel"});
    const auto icon = static_cast<xcb_window_t>(std::stoul(ids));
    EXPECT_EQ(x().seen(icon).outer, (Rect{16, 1024 - 16 - 128, 16 + 128, 1024 - 16}));

    click_at({80, 944});
    ASSERT_TRUE(eventually([&] { return own_menu_open(); }));
    const std::string menu =
        x().tool({"xdotool", "search", "--onlyvisible", "--name", "^Zandrel menu$"});
    EXPECT_EQ(x().seen(static_cast<xcb_window_t>(std::stoul(menu))).outer,
              (Rect{16, 880 - 128, 16 + 192, 880}));
    // Restore is the first item: 4 pixels of frame, then 40 pixels per item.
    click_at({60, 880 - 128 + 4 + 38});
    EXPECT_TRUE(eventually([&] { return dialog_viewable(); }));
    EXPECT_FALSE(own_menu_open());

    // A double click on the icon restores too, its second press up to 8
    // pixels from the first (4 at scale 1).
    click(kMinimize);
    ASSERT_TRUE(eventually([&] { return folded(); }));
    x().xdotool({"mousemove", "80", "944", "click", "1", "mousemove", "87", "937", "click", "1"});
    EXPECT_TRUE(eventually([&] { return dialog_viewable(); }));
}

INSTANTIATE_TEST_SUITE_P(X11, HiDpiOwnIcon, testing::Values(Wm::none), xt::wm_name);

}  // namespace
