// What the KWin script reads through names that differ between KWin 5.27 and
// Plasma 6, seen through the program on the KWin it runs on: the maximised
// state (its signals, and the mode Plasma 6 can be asked for), a frame that
// others change, and the virtual desktops a window is on. The work area of
// each output, the outputs, the timers and the bus calls are used by every
// test of the suite.
#include "kwin/kwin_fixture.h"

namespace {

using namespace kt;

inline constexpr Point kHome{300, 200};

class PlasmaApi : public ct::SessionTest<Kwin> {
protected:
    void SetUp() override
    {
        if (!Kwin::installed()) GTEST_SKIP() << "kwin_wayland is not installed";
        ASSERT_TRUE(kwin().ok()) << kwin().failure();
        m_hands = std::make_unique<Hands>(kwin());
        park();
    }
    void TearDown() override
    {
        m_zandrel.kill_group();
        m_targets.clear();
        m_hands.reset();
    }

    const Kwin& kwin() { return Kwin::get(); }
    Frame start_gtk(const std::string& title, Point at)
    {
        m_targets.push_back(
            kwin().start({"/usr/bin/python3", ZANDREL_SOURCE_DIR "/tests/gnome/target.py", title,
                          "300", "200", keylog(title)},
                         keylog(title) + ".log", {"GDK_BACKEND=wayland"}));
        if (!eventually([&] { return kwin().frame(title).found; }, 15000)) return Frame{};
        if (!kwin().place(title, at)) return Frame{};
        return kwin().frame(title);
    }
    // The pointer at `p`, once KWin has it there (a new device's first motion may be lost).
    void pointer_to(Point p)
    {
        eventually([&] {
            m_hands->move(p);
            return kwin().ask("return [workspace.cursorPos.x, workspace.cursorPos.y];") ==
                   "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
        });
    }
    void park() { pointer_to({2 * kScreenW - 20, kScreenH - 20}); }
    // Runs `body` on the window titled `name` (as `c`) in a one-shot script.
    std::string on(const std::string& name, const std::string& body)
    {
        return kwin().ask("var c = byTitle(" + Kwin::js_string(name) + "); if (!c) return 0; " +
                          body + " return 1;");
    }
    bool stays(const std::string& name, const Rect& r)
    {
        return holds_for([&] { return kwin().frame(name).rect == r; }, 500);
    }

    std::unique_ptr<Hands> m_hands;

private:
    std::vector<Process> m_targets;
};

// Maximised by others while attached, the target stays where it is when the
// pointer enters; restored, it dodges again.
TEST_F(PlasmaApi, AMaximisedTargetIsNotDodgedUntilRestored)
{
    const std::string name = title("Gtk max");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    ASSERT_EQ(on(name, "c.setMaximize(true, true);"), "1");
    Rect maximised;
    ASSERT_TRUE(eventually([&] { return (maximised = kwin().frame(name).rect).width() > 1000; }));
    pointer_to(center(maximised));
    EXPECT_TRUE(stays(name, maximised));
    park();
    ASSERT_EQ(on(name, "c.setMaximize(false, false);"), "1");
    ASSERT_TRUE(eventually([&] { return kwin().frame(name).rect == start.rect; }));
    pointer_to(center(start.rect));
    EXPECT_TRUE(eventually([&] { return kwin().frame(name).rect == xt::at(0, 0, start.rect); }))
        << testing::PrintToString(kwin().frame(name).rect);
}

// Moved by others, the target dodges when the pointer enters it where it is
// now, and not where it was.
TEST_F(PlasmaApi, ATargetMovedByOthersDodgesWhereItIsNow)
{
    const std::string name = title("Gtk moved");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    ASSERT_TRUE(kwin().place(name, {700, 350}));
    const Rect moved = kwin().frame(name).rect;
    pointer_to({kHome.x + 10, kHome.y + 10});
    EXPECT_TRUE(stays(name, moved));
    pointer_to(center(moved));
    EXPECT_TRUE(eventually([&] { return kwin().frame(name).rect == xt::at(0, 0, start.rect); }))
        << testing::PrintToString(kwin().frame(name).rect);
}

// F7 over a window that is on another virtual desktop picks nothing; back on
// the current one, the window is picked.
TEST_F(PlasmaApi, F7PicksNoWindowOfAnotherDesktop)
{
    start_zandrel({});
    ASSERT_TRUE(eventually([&] {
        const Frame f = kwin().frame("Zandrel");
        return f.found && !f.minimized;
    })) << log();
    ASSERT_TRUE(kwin().place("Zandrel", {kScreenW - 320, kScreenH - 400}));
    const std::string name = title("Gtk desktop");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    // Plasma 6 lists a window's desktops as objects; 5.27 numbers one.
    const std::string elsewhere =
        kwin().version() >= 6
            ? "if (workspace.desktops.length < 2) workspace.createDesktop(1, 'Two');"
              " c.desktops = [workspace.desktops[1]];"
            : "if (workspace.desktops < 2) workspace.desktops = 2; c.desktop = 2;";
    const std::string here = kwin().version() >= 6 ? "c.desktops = [workspace.currentDesktop];"
                                                   : "c.desktop = workspace.currentDesktop;";
    ASSERT_EQ(on(name, elsewhere), "1");
    const Point title_bar{center(start.rect).x, start.rect.top + 15};
    pointer_to(title_bar);
    m_hands->key(kKeyF7, true);
    EXPECT_TRUE(holds_for([&] { return !attached_to(name); }, 500));
    m_hands->key(kKeyF7, false);
    ASSERT_EQ(on(name, here), "1");
    park();
    pointer_to(title_bar);
    m_hands->key(kKeyF7, true);
    EXPECT_TRUE(eventually([&] { return attached_to(name); })) << log();
    m_hands->key(kKeyF7, false);
}

}  // namespace
