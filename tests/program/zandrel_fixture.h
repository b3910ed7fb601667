// A running Zandrel on a simulated desktop, and the assertions the scenarios
// speak in: the target's rectangle and visibility, captions and control texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WMAINDLG.h"
#include "ZANDREL.h"
#include "winsys/core.h"
#include "winsys/sim/session.h"
#include "winsys/sim/sim_desktop.h"

extern const winsys::res::Module zandrel_resources;

namespace zt {

using winsys::Key;
using winsys::NativeId;
using winsys::Point;
using winsys::Rect;
using winsys::VKey;

constexpr int kTick = 100;

class Zandrel {
public:
    explicit Zandrel(int width = 640, int height = 480) : desk(width, height) {}

    winsys::sim::SimDesktop desk;

    // Starts the program with `cmdline`; foreign windows added before are there
    // at start.
    void start(const std::string& cmdline = "")
    {
        m_cmdline = cmdline;
        // A session that has ended hands the desktop back (its idle hook goes
        // with it) before the next one takes it.
        m_session.reset();
        m_session = std::make_unique<winsys::sim::Session>(desk, [this] {
            winsys::open(desk, zandrel_resources);
            std::vector<char> line(m_cmdline.begin(), m_cmdline.end());
            line.push_back('\0');
            const int code = WinMain(winsys::kAppInstance, 0, line.data(), SW_SHOWNORMAL);
            winsys::close();
            return code;
        });
    }

    ~Zandrel() { m_session.reset(); }

    // The process dies outright: the program stops where it is, with no close
    // handling, and the desktop takes its windows away.
    void crash()
    {
        m_session.reset();
        desk.drop_ours();
    }

    winsys::sim::Session& session() { return *m_session; }
    bool running() const { return m_session && m_session->running(); }

    void ticks(int n = 1) { m_session->advance(int64_t{kTick} * n); }
    void settle() { m_session->settle(); }

    HWND dlg() const { return hDlgMain; }
    HWND icon() const { return hMainWindow; }

    std::string text(int id) const
    {
        char buf[512];
        GetDlgItemText(hDlgMain, id, buf, sizeof buf);
        return buf;
    }

    static std::string caption(HWND hwnd)
    {
        char buf[512];
        GetWindowText(hwnd, buf, sizeof buf);
        return buf;
    }

    bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(hDlgMain, id)) != 0; }
    bool checked(int id) const { return IsDlgButtonChecked(hDlgMain, id) != 0; }

    // The screen rectangle of one of our windows or controls.
    static Rect screen_rect(HWND hwnd)
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return Rect{r.left, r.top, r.right, r.bottom};
    }

    static Point centre(Rect r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Clicks a control of a dialog of ours where a person would: its middle.
    void click(HWND dialog, int id)
    {
        desk.click(centre(screen_rect(GetDlgItem(dialog, id))));
        settle();
    }
    void click(int id) { click(hDlgMain, id); }

    void type(VKey key, unsigned mods = 0)
    {
        desk.type(key, mods);
        settle();
    }

    // A point on a foreign window's title bar.
    Point title_bar(NativeId w) const
    {
        Rect r = desk.state(w)->outer;
        return Point{r.left + 40, r.top + winsys::sim::kBorder + winsys::sim::kCaption / 2};
    }

    // F7 pressed over a point for one tick, then released.
    void pick_at(Point p)
    {
        desk.set_cursor(p);
        desk.press(Key::f7);
        ticks();
        desk.release(Key::f7);
    }

    Rect outer(NativeId w) const { return desk.state(w)->outer; }
    bool visible(NativeId w) const { return desk.state(w)->visible; }
    bool topmost(NativeId w) const { return desk.state(w)->topmost; }

    // The newest top-level of ours other than the two the program starts with:
    // an open About box or message box.
    HWND newest_box() const
    {
        std::vector<NativeId> ours = desk.our_windows();
        for (auto it = ours.rbegin(); it != ours.rend(); ++it) {
            HWND h = winsys::handle_of(*it);
            if (h && h != hDlgMain && h != hMainWindow) return h;
        }
        return 0;
    }

private:
    std::string m_cmdline;
    std::unique_ptr<winsys::sim::Session> m_session;
};

}  // namespace zt

// Outer rectangles compare as one value, and print as one.
namespace winsys {
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "{" << r.left << "," << r.top << " " << r.width() << "x" << r.height() << "}";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
}  // namespace winsys
