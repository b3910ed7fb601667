// The real zandrel binary on a real X server, with no window manager and with
// openbox: starting it, finding its dialog, its icon and its question box,
// clicking its controls with the pointer, and reading what it did to the
// target through the independent oracle.
#pragma once

#include <memory>
#include <sstream>

#include "x11/x11_fixture.h"

namespace xt {

// A control of the main dialog, in dialog units (2 pixels each at scale 1) of
// its client area.
struct Control {
    int x, y, width, height;
};
inline constexpr Control kUnattach{94, 123, 39, 16};
inline constexpr Control kClose{8, 123, 26, 17};
inline constexpr Control kMinimize{37, 123, 25, 16};

inline constexpr int kScreenW = 640, kScreenH = 480;
// Without a window manager our own icon is 64 x 64 at the bottom-left, 8
// pixels in, and its menu of three 20-pixel items opens above it.
inline constexpr Point kOwnIcon{8 + 32, kScreenH - 8 - 32};
inline int own_icon_menu_item_y(int item) { return kScreenH - 8 - 64 - 64 + 2 + 10 + 20 * item; }

inline Point center(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Calls `condition` every 20 ms for `ms` and says whether it held every time.
inline bool holds_for(const std::function<bool()>& condition, int ms)
{
    return !eventually([&] { return !condition(); }, ms);
}

// Moves the pointer off the target with `away` and gives three ticks the time
// to see it there: a move-mode target stays put meanwhile.
inline testing::AssertionResult stays_put_after(XServer& x, xcb_window_t target,
                                                const std::function<void()>& away)
{
    const Rect before = x.seen(target).outer;
    away();
    Rect now = before;
    if (holds_for([&] { return (now = x.seen(target).outer) == before; }, 300))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the target went from " << testing::PrintToString(before)
                                       << " to " << testing::PrintToString(now);
}

class ZandrelTest : public testing::TestWithParam<Wm> {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<XServer>(GetParam());
        XT_REQUIRE_SERVER(*m_server);
    }

    XServer& x() { return *m_server; }

    Process& start_zandrel(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{ZANDREL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        m_log = x().home() + "/zandrel-" + std::to_string(++m_runs) + ".log";
        return x().spawn(argv, m_log);
    }
    std::string log() const { return read_file(m_log); }

    // A real client (in a UTF-8 locale) whose WM_CLASS instance is `instance`;
    // returns its client window once it shows.
    xcb_window_t start_client(const std::vector<std::string>& argv, const std::string& instance,
                              Process** process = nullptr)
    {
        Process& p = x().spawn(argv, "/dev/null", {"LC_ALL=C.UTF-8"});
        if (process) *process = &p;
        xcb_window_t w = 0;
        if (!eventually([&] { return (w = x().find_client_of_class(instance)) != 0; }, 10000))
            return 0;
        return x().wait_shown(w) ? w : 0;
    }
    xcb_window_t start_xclock(const std::string& geometry)
    {
        return start_client({"xclock", "-geometry", geometry}, "xclock");
    }
    // An xterm titled `title` (it writes the title as COMPOUND_TEXT).
    xcb_window_t start_xterm(const std::string& title, const std::string& geometry,
                             Process** process = nullptr)
    {
        return start_client({"xterm", "-u8", "-name", "zxterm", "-T", title, "-geometry", geometry},
                            "zxterm", process);
    }

    // The main dialog's caption names the target, in WM_NAME and _NET_WM_NAME
    // alike (read from the server as bytes, so any script compares exactly).
    bool attached_to(const std::string& title)
    {
        const xcb_window_t dialog = x().zandrel_dialog();
        const std::string caption = "Zandrel -> " + title;
        return dialog && x().property_string(dialog, XCB_ATOM_WM_NAME) == caption &&
               x().property_string(dialog, x().atom("_NET_WM_NAME")) == caption;
    }
    std::string caption()
    {
        const xcb_window_t dialog = x().zandrel_dialog();
        return dialog ? x().property_string(dialog, x().atom("_NET_WM_NAME")) : "(no dialog)";
    }

    // The main dialog, once it shows, placed at the bottom left of the screen,
    // clear of the targets the tests make on the right and of the top-left
    // corner where a target dodges first; 0 when it does not show or cannot be
    // placed there.
    xcb_window_t shown_dialog()
    {
        xcb_window_t dialog = 0;
        if (!eventually(
                [&] { return (dialog = x().zandrel_dialog()) && x().seen(dialog).viewable; }))
            return 0;
        // A dialog taller than the screen keeps its top on it.
        const int height = x().seen(dialog).outer.height();
        return x().place(dialog, 0, std::max(0, x().screen_height() - height)) ? dialog : 0;
    }
    bool dialog_viewable()
    {
        const xcb_window_t dialog = x().zandrel_dialog();
        return dialog && x().seen(dialog).viewable;
    }

    void pointer_to(Point p) { x().pointer_to(p.x, p.y); }
    // The pointer off the target, to this suite's place away from everything.
    testing::AssertionResult step_off(xcb_window_t target)
    {
        return stays_put_after(x(), target, [&] { x().pointer_to(600, 20); });
    }
    void click_at(Point p)
    {
        pointer_to(p);
        x().xdotool({"click", "1"});
    }
    // A click in the middle of a control of a dialog of ours (the main dialog
    // unless another is named), at the scale it is drawn at.
    void click(const Control& c, xcb_window_t dialog = 0)
    {
        const Rect client = x().seen(dialog ? dialog : x().zandrel_dialog()).client;
        const int s = m_scale;
        click_at({client.left + s * (2 * c.x + c.width), client.top + s * (2 * c.y + c.height)});
    }

    // F7 with the pointer on the window's title bar, or without a window
    // manager on its X border (inside, a real client's child window is what
    // lies under the pointer), or in its middle when it has neither; true once
    // the caption names `title`.
    bool pick(xcb_window_t w, const std::string& title)
    {
        return pick_until(w, [&] { return attached_to(title); });
    }
    // The same, true once `attached` holds.
    bool pick_until(xcb_window_t w, const std::function<bool()>& attached)
    {
        const Seen s = x().seen(w);
        const bool edge = s.client.top > s.outer.top;
        const Point at_bar{center(s.outer).x,
                           edge ? (s.outer.top + s.client.top) / 2 : center(s.outer).y};
        pointer_to(at_bar);
        x().xdotool({"keydown", "F7"});
        const bool done = eventually(attached);
        x().xdotool({"keyup", "F7"});
        return done;
    }

    // The window manager's icon of ours (WM_STATE Iconic), 0 when none shows.
    xcb_window_t wm_icon()
    {
        const std::string ids = x().tool({"xdotool", "search", "--classname", "zandrel"});
        std::istringstream in(ids);
        for (unsigned long id; in >> id;) {
            const std::string state = x().tool({"xprop", "-id", std::to_string(id), "WM_STATE"});
            if (state.find("Iconic") != std::string::npos) return static_cast<xcb_window_t>(id);
        }
        return 0;
    }
    // Folded away: the dialog hidden and the icon showing.
    bool folded()
    {
        if (dialog_viewable()) return false;
        if (x().has_wm()) return wm_icon() != 0;
        // Our own icon is then the one window of ours that shows.
        return !x().tool({"xdotool", "search", "--onlyvisible", "--classname", "zandrel"}).empty();
    }
    // Not folded, as where the window manager has no minimised state: the
    // dialog shows and no other window of ours does.
    bool unfolded()
    {
        const xcb_window_t dialog = x().zandrel_dialog();
        return dialog && x().seen(dialog).viewable &&
               x().tool({"xdotool", "search", "--onlyvisible", "--classname", "zandrel"}) ==
                   std::to_string(dialog) + "\n";
    }
    // Closes the program from its icon: the window manager's close, or our own
    // icon's menu.
    void close_from_icon()
    {
        if (x().has_wm()) {
            x().request_close(wm_icon());
            return;
        }
        click_at(kOwnIcon);
        eventually([&] { return own_menu_open(); });
        click_at({kOwnIcon.x, own_icon_menu_item_y(2)});
    }
    bool own_menu_open()
    {
        return !x().tool({"xdotool", "search", "--onlyvisible", "--name", "^Zandrel menu$"})
                    .empty();
    }

    // The always-on-top question, once it shows, and its two buttons.
    xcb_window_t question()
    {
        xcb_window_t box = 0;
        eventually([&] {
            box = x().find_client("Alwyas On Top Disable");
            return box && x().seen(box).viewable;
        });
        return box;
    }
    void answer(xcb_window_t box, bool yes)
    {
        const Rect client = x().seen(box).client;
        click_at({center(client).x + (yes ? -44 : 44), client.bottom - 30});
    }
    bool above(xcb_window_t w)
    {
        return x().net_wm_state(w).find("_NET_WM_STATE_ABOVE") != std::string::npos;
    }

    std::unique_ptr<XServer> m_server;
    std::string m_log;
    int m_runs = 0;
    int m_scale = 1;  // of zandrel's windows: 2 * m_scale pixels per dialog unit
};

}  // namespace xt
