// Zandrel on a GNOME Shell with two monitors side by side, the first with the
// top bar: the corners of the target's own monitor (/MONITOR), and corners in
// the work area, clear of the top bar (/WORKAREA).
#define ZANDREL_GNOME_MONITORS \
    {                          \
        "1280x720", "1024x600" \
    }
#include "gnome/gnome_fixture.h"

namespace {

using namespace gt;

constexpr Rect kSecond{1280, 0, 1280 + 1024, 600};

class Monitors : public GnomeTest {
protected:
    // The corners of `area` for a frame of `size`'s size, in dodging order.
    static std::vector<Rect> corners_of(const Rect& area, const Rect& size)
    {
        const int w = size.width(), h = size.height();
        return {at({area.left, area.top}, size), at({area.left, area.bottom - h}, size),
                at({area.right - w, area.bottom - h}, size), at({area.right - w, area.top}, size)};
    }
};

// A target on the second monitor dodges to that monitor's corners.
TEST_F(Monitors, MonitorCornersAreThoseOfTheTargetsMonitor)
{
    const std::string name = title("Gtk monitor");
    const Frame start = start_gtk(name, {kSecond.left + 200, 150});
    ASSERT_TRUE(start.found);
    start_zandrel({name, "/MONITOR"});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    EXPECT_TRUE(dodges_through(name, start.rect, corners_of(kSecond, start.rect)));
}

// A target on the first monitor dodges to the corners of its work area: the
// top ones just below the top bar.
TEST_F(Monitors, WorkAreaCornersClearTheTopBar)
{
    const std::string name = title("Gtk workarea");
    const Frame start = start_gtk(name, {400, 250});
    ASSERT_TRUE(start.found);
    start_zandrel({name, "/WORKAREA"});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const Rect work{0, shell().panel().bottom, kScreenW, kScreenH};
    ASSERT_GT(work.top, 0);
    EXPECT_TRUE(dodges_through(name, start.rect, corners_of(work, start.rect)));
}

}  // namespace
