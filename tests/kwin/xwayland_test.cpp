// Zandrel on KWin with its script switched off, where it runs on X11 and
// attaches an XWayland window: the pointer that comes in from the Wayland side
// once and stops is seen at once, and the corners are those of the frame KWin
// shows.
#include "kwin/kwin_fixture.h"

namespace {

using namespace kt;

// Where the target starts: clear of every corner and of the centre, where
// KWin puts a new window and our dialog.
inline constexpr Point kHome{300, 200};
// Where no window is: the second output's bottom right.
inline constexpr Point kAway{2 * kScreenW - 20, kScreenH - 20};

class XWayland : public ct::SessionTest<Kwin> {
protected:
    void SetUp() override
    {
        if (!Kwin::installed()) GTEST_SKIP() << "kwin_wayland is not installed";
        ASSERT_TRUE(kwin().ok()) << kwin().failure();
        m_hands = std::make_unique<Hands>(kwin());
        ASSERT_TRUE(script_enabled(false));
        pointer_to(kAway);
    }
    void TearDown() override
    {
        m_zandrel.kill_group();
        m_target = Process();
        EXPECT_TRUE(script_enabled(true));
        m_hands.reset();
    }

    const Kwin& kwin() { return Kwin::get(); }
    bool script_enabled(bool on)
    {
        std::ofstream(kwin().dir() + "/config/kwinrc")
            << "[Plugins]\nzandrelEnabled=" << (on ? "true" : "false") << "\n";
        kwin().call("org.kde.KWin", "/KWin", "org.kde.KWin", "reconfigure", nullptr, nullptr);
        return eventually([&] { return kwin().script_loaded() == on; });
    }

    // A GTK 3 window on XWayland, its frame placed at kHome.
    Frame start_x11_gtk(const std::string& name)
    {
        m_target = kwin().start({"/usr/bin/python3", ZANDREL_SOURCE_DIR "/tests/gnome/target.py",
                                 name, "300", "200", "/dev/null"},
                                "/dev/null", {"GDK_BACKEND=x11"});
        if (!eventually([&] { return kwin().frame(name).found; }, 15000)) return Frame{};
        if (!kwin().place(name, kHome)) return Frame{};
        return kwin().frame(name);
    }

    // One absolute motion to `p`, sent again only if KWin has not seen it (a
    // new device's first may be lost): the pointer comes and stays.
    void pointer_to(Point p)
    {
        const std::string there = "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
        eventually([&] {
            m_hands->move(p);
            return kwin().ask("return [workspace.cursorPos.x, workspace.cursorPos.y];") == there;
        });
    }

    std::unique_ptr<Hands> m_hands;
    Process m_target;
};

// Attached at start, folded away; each entry is one motion from where no
// window is to the target's centre, and each time the frame lands exactly on
// the next corner of the first output, title bar and all.
TEST_F(XWayland, OneMotionIntoTheTargetDodgesItToEachCornerOfItsFrame)
{
    const std::string name = title("Gtk x11 corners");
    const Frame start = start_x11_gtk(name);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return kwin().frame("Zandrel -> " + name).minimized; })) << log();
    const int w = start.rect.width(), h = start.rect.height();
    Rect from = start.rect;
    for (const Rect& corner :
         {at({0, 0}, start.rect), at({0, kScreenH - h}, start.rect),
          at({kScreenW - w, kScreenH - h}, start.rect), at({kScreenW - w, 0}, start.rect)}) {
        pointer_to(center(from));
        EXPECT_TRUE(eventually([&] { return kwin().frame(name).rect == corner; }))
            << testing::PrintToString(kwin().frame(name).rect) << " instead of "
            << testing::PrintToString(corner);
        pointer_to(kAway);
        from = corner;
    }
}

// In hide mode one motion into the target hides it. (It shows again only once
// the pointer is over an X11 window: XWayland keeps the last place it saw.)
TEST_F(XWayland, OneMotionIntoTheTargetHidesIt)
{
    const std::string name = title("Gtk x11 hide");
    const Frame start = start_x11_gtk(name);
    ASSERT_TRUE(start.found);
    start_zandrel({name, "/QUORRIN"});
    ASSERT_TRUE(eventually([&] { return kwin().frame("Zandrel -> " + name).minimized; })) << log();
    pointer_to(center(start.rect));
    EXPECT_TRUE(eventually([&] { return !kwin().frame(name).found; }));
}

}  // namespace
