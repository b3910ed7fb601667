// Zandrel on GNOME Shell with its extension off, where it runs on X11 and
// attaches an XWayland window: the pointer that comes in from the Wayland side
// once and stops is seen at once, in move mode and in hide mode.
#include "gnome/gnome_fixture.h"

namespace {

using namespace gt;

// Where the target starts: clear of every corner, of the top bar and of the
// place where mutter puts a new window.
inline constexpr Point kHome{400, 250};

class XWayland : public GnomeTest {
protected:
    void SetUp() override
    {
        GnomeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(shell().set_extension(false));
    }
    void TearDown() override
    {
        GnomeTest::TearDown();
        EXPECT_TRUE(shell().set_extension(true));
    }

    // Zandrel attached to `name` at start, its dialog folded away.
    testing::AssertionResult attach(const std::string& name, bool hide)
    {
        start_zandrel(hide ? std::vector<std::string>{name, "/QUORRIN"}
                           : std::vector<std::string>{name});
        if (eventually([&] { return shell().frame("Zandrel -> " + name).minimized; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "not attached and folded: " << log();
    }
};

// Each entry is one motion from the top bar to the target's centre, and each
// time the target's visible frame (GTK draws its own, shadow around it) lands
// on the next corner, the top ones below the top bar, where mutter keeps X11
// windows.
TEST_F(XWayland, OneMotionIntoTheTargetDodgesItToEachCorner)
{
    const std::string name = title("Gtk x11 corners");
    const Frame start = start_gtk(name, kHome, Backend::x11);
    ASSERT_TRUE(start.found);
    ASSERT_TRUE(attach(name, false));
    const int bar = shell().panel().bottom;
    const int w = start.rect.width(), h = start.rect.height();
    Rect from = start.rect;
    for (const Rect& corner :
         {at({0, bar}, start.rect), at({0, kScreenH - h}, start.rect),
          at({kScreenW - w, kScreenH - h}, start.rect), at({kScreenW - w, bar}, start.rect)}) {
        shell().pointer_to(center(from));
        EXPECT_TRUE(eventually([&] { return shell().frame(name).rect == corner; }))
            << testing::PrintToString(shell().frame(name).rect) << " instead of "
            << testing::PrintToString(corner);
        park();
        from = corner;
    }
}

// In hide mode one motion into the target hides it.
TEST_F(XWayland, OneMotionIntoTheTargetHidesIt)
{
    const std::string name = title("Gtk x11 hide");
    const Frame start = start_gtk(name, kHome, Backend::x11);
    ASSERT_TRUE(start.found);
    ASSERT_TRUE(attach(name, true));
    shell().pointer_to(center(start.rect));
    EXPECT_TRUE(eventually([&] { return !shell().frame(name).found; }));
}

}  // namespace
