// The real zandrel binary on a headless KWin under Wayland, with native
// Wayland targets: attaching by title and by F7, the four corners exact to the
// frame, the folded dialog, hiding as minimising, CTRL to work in the target,
// always on top, the work area, the second output, the target put back by the
// script when the program is killed, F7 given back to the applications, a
// stranger on our bus name refused; and, with the script off, the hint and X11.
#include "kwin/kwin_fixture.h"

namespace {

using namespace kt;

// Control centres of the main dialog, in its client pixels.
inline constexpr Point kUnattach{2 * 94 + 39, 2 * 123 + 16};

// Where the targets start: clear of every corner and of the centre, where
// KWin puts a new window and our dialog.
inline constexpr Point kHome{300, 200};

class Kde : public testing::Test {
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
        for (int key : m_held) m_hands->key(key, false);
        m_zandrel.kill_group();
        m_targets.clear();
        // A killed program's shortcuts and homes are the script's to drop:
        // wait until it has, so that the next test starts from nothing.
        eventually([&] { return !name_owned(); });
        m_hands.reset();
    }

    const Kwin& kwin() { return Kwin::get(); }
    std::string title(const std::string& what)
    {
        static int s_count = 0;
        return what + " " + std::to_string(++s_count);
    }
    std::string keylog(const std::string& title)
    {
        std::string name = title;
        std::replace(name.begin(), name.end(), ' ', '_');
        return kwin().dir() + "/" + name + ".keys";
    }

    // A GTK 3 window as a native Wayland client (or on XWayland), placed at `at`.
    Frame start_gtk(const std::string& title, Point at, bool wayland = true)
    {
        m_targets.push_back(kwin().start(
            {"/usr/bin/python3", ZANDREL_SOURCE_DIR "/tests/gnome/target.py", title, "300", "200",
             keylog(title)},
            keylog(title) + ".log", {wayland ? "GDK_BACKEND=wayland" : "GDK_BACKEND=x11"}));
        if (!eventually([&] { return kwin().frame(title).found; }, 15000)) return Frame{};
        if (!kwin().place(title, at)) return Frame{};
        return kwin().frame(title);
    }

    Process& start_zandrel(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{ZANDREL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        m_log = kwin().dir() + "/zandrel-" + std::to_string(++m_runs) + ".log";
        m_zandrel = kwin().start(argv, m_log);
        return m_zandrel;
    }
    std::string log() const { return read_file(m_log); }
    bool attached_to(const std::string& title)
    {
        return kwin().frame("Zandrel -> " + title).found;
    }
    bool name_owned()
    {
        auto r = kwin().call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", g_variant_new("(s)", "org.zandrel.KWin"), "(b)");
        gboolean has = FALSE;
        if (r) g_variant_get(r.get(), "(b)", &has);
        return has;
    }

    // The pointer at `p`, once KWin has it there. A new device's first
    // motion may be lost: it is sent again until it is seen.
    void pointer_to(Point p)
    {
        eventually([&] {
            m_hands->move(p);
            return kwin().ask("return [workspace.cursorPos.x, workspace.cursorPos.y];") ==
                   "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
        });
    }
    // The pointer where no window is: the second output's bottom right.
    void park() { pointer_to({2 * kScreenW - 20, kScreenH - 20}); }
    void hold(int key)
    {
        m_hands->key(key, true);
        m_held.push_back(key);
    }
    void release(int key)
    {
        m_hands->key(key, false);
        std::erase(m_held, key);
    }
    // F7 typed into the focused window, until the target's log shows it.
    bool f7_reaches(const std::string& name)
    {
        return eventually([&] {
            m_hands->key(kKeyF7, true);
            m_hands->key(kKeyF7, false);
            return read_file(keylog(name)).find("F7") != std::string::npos;
        });
    }

    testing::AssertionResult dodges_through(const std::string& name, Rect from,
                                            const std::vector<Rect>& corners)
    {
        for (const Rect& corner : corners) {
            pointer_to(center(from));
            if (!eventually([&] { return kwin().frame(name).rect == corner; })) {
                return testing::AssertionFailure()
                       << testing::PrintToString(kwin().frame(name).rect) << " instead of "
                       << testing::PrintToString(corner);
            }
            from = corner;
        }
        return testing::AssertionSuccess();
    }

    // F7 with the pointer on the target's title bar; true once attached.
    bool pick(const std::string& name, const Rect& frame)
    {
        pointer_to({center(frame).x, frame.top + 15});
        hold(kKeyF7);
        const bool attached = eventually([&] { return attached_to(name); });
        release(kKeyF7);
        return attached;
    }

    // The dialog, once it shows, moved off the targets.
    std::optional<Rect> shown_dialog()
    {
        Frame f;
        if (!eventually([&] { return (f = kwin().frame("Zandrel")).found && !f.minimized; }))
            return std::nullopt;
        if (!kwin().place("Zandrel", {kScreenW - 320, kScreenH - 400})) return std::nullopt;
        return kwin().frame("Zandrel").rect;
    }

    std::unique_ptr<Hands> m_hands;
    Process m_zandrel;

private:
    std::vector<Process> m_targets;
    std::vector<int> m_held;
    std::string m_log;
    int m_runs = 0;
};

// Attached by title at start; each time the pointer enters the target, its
// frame jumps exactly to the next corner of the primary output.
TEST_F(Kde, CommandLineAttachAndTheFourCornersExactToTheFrame)
{
    const std::string name = title("Gtk corners");
    const Frame start = start_gtk(name, kHome);
    ASSERT_TRUE(start.found);
    start_zandrel({name});
    ASSERT_TRUE(eventually([&] { return attached_to(name); })) << log();
    const int w = start.rect.width(), h = start.rect.height();
    EXPECT_TRUE(dodges_through(name, start.rect,
                               {at({0, 0}, start.rect), at({0, kScreenH - h}, start.rect),
                                at({kScreenW - w, kScreenH - h}, start.rect),
                                at({kScreenW - w, 0}, start.rect), at({0, 0}, start.rect)}));
    EXPECT_EQ(log(), "");
}

}  // namespace
