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
// time the target goes to another corner: first the top left, as far as
// mutter lets an X11 window go there (below the top bar).
TEST_F(XWayland, OneMotionIntoTheTargetDodgesItEachTime)
{
    const std::string name = title("xterm x11 corners");
    const Frame start = start_xterm(name, kHome);
    ASSERT_TRUE(start.found);
    ASSERT_TRUE(attach(name, false));
    Rect from = start.rect;
    for (int entry = 0; entry < 4; ++entry) {
        shell().pointer_to(center(from));
        Rect now = from;
        EXPECT_TRUE(eventually([&] { return (now = shell().frame(name).rect) != from; }))
            << "entry " << entry << " left it at " << testing::PrintToString(from);
        if (entry == 0) {
            EXPECT_EQ(now.top, shell().panel().bottom);
        }
        EXPECT_EQ(now.width(), start.rect.width()) << entry;
        park();
        from = now;
    }
}

// In hide mode one motion into the target hides it.
TEST_F(XWayland, OneMotionIntoTheTargetHidesIt)
{
    const std::string name = title("xterm x11 hide");
    const Frame start = start_xterm(name, kHome);
    ASSERT_TRUE(start.found);
    ASSERT_TRUE(attach(name, true));
    shell().pointer_to(center(start.rect));
    EXPECT_TRUE(eventually([&] { return !shell().frame(name).found; }));
}

}  // namespace
