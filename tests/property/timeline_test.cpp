// Random timelines on the simulated desktop: cursor moves, CTRL and F7, windows
// created, destroyed, minimised and maximised, the two modes, the always-on-top
// box, Unattach, both closes, a signal to end and a crash, in any order. After
// every step:
//   - the tracker is in one of its five states;
//   - every handle the program holds names the window it was given for, or
//     none once that window has gone;
//   - while a foreign top-level is attached, it carries its home rectangle
//     (where it was at attach) held by the main dialog;
//   - after Unattach or a close, the target is shown, and in move mode back at
//     its home rectangle; after a crash, the next start puts it back there.
// RapidCheck shrinks a failing timeline and prints how to replay it
// (RC_PARAMS="reproduce=...").
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "program/zandrel_fixture.h"

namespace {

using namespace zt;
using winsys::Placement;

enum class Kind {
    cursor_at,     // a point anywhere on the screen
    cursor_into,   // the middle of a window
    cursor_title,  // a window's title bar
    ctrl_down,
    ctrl_up,
    f7,  // held for one tick
    tick,
    create,
    destroy,
    minimise,
    maximise,
    normal,
    move_mode,
    hide_mode,
    on_top_box,
    unattach,
    close_dialog,
    close_icon,
    terminate,
    crash,
};

const char* name_of(Kind k)
{
    static const char* const names[] = {"cursor_at",    "cursor_into", "cursor_title", "ctrl_down",
                                        "ctrl_up",      "f7",          "tick",         "create",
                                        "destroy",      "minimise",    "maximise",     "normal",
                                        "move_mode",    "hide_mode",   "on_top_box",   "unattach",
                                        "close_dialog", "close_icon",  "terminate",    "crash"};
    return names[static_cast<int>(k)];
}

struct Step {
    Kind kind = Kind::tick;
    int a = 0;  // which window, where, how long, which answer
    int b = 0;
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << name_of(s.kind) << "(" << s.a << "," << s.b << ")";
}

}  // namespace

namespace rc {

template <>
struct Arbitrary<Step> {
    static Gen<Step> arbitrary()
    {
        return gen::build<Step>(
            gen::set(&Step::kind,
                     gen::weightedElement<Kind>({
                         {6, Kind::cursor_at}, {10, Kind::cursor_into}, {4, Kind::cursor_title},
                         {2, Kind::ctrl_down}, {2, Kind::ctrl_up},      {5, Kind::f7},
                         {12, Kind::tick},     {2, Kind::create},       {2, Kind::destroy},
                         {1, Kind::minimise},  {1, Kind::maximise},     {1, Kind::normal},
                         {2, Kind::move_mode}, {2, Kind::hide_mode},    {1, Kind::on_top_box},
                         {2, Kind::unattach},  {1, Kind::close_dialog}, {1, Kind::close_icon},
                         {1, Kind::terminate}, {1, Kind::crash},
                     })),
            gen::set(&Step::a, gen::inRange(0, 1000)), gen::set(&Step::b, gen::inRange(0, 1000)));
    }
};

}  // namespace rc

namespace {

// What the timeline knows of the target, independently of the program.
struct Held {
    HWND handle = 0;
    NativeId native = 0;
    bool foreign_toplevel = false;
    Rect home;  // its outer rectangle when it was attached
};

class Timeline {
public:
    Timeline()
    {
        add(Rect{400, 150, 500, 230});
        add(Rect{360, 300, 600, 460});
        z.desk.add_child(m_windows.back(), "Pane", Rect{10, 10, 90, 60});
        add(Rect{120, 380, 300, 470});
        z.start();
    }

    void run(const Step& s)
    {
        const int before_mode = HideMove;
        const bool was_attached = executeMode != MODE_PICK && m_held.handle;
        bool let_go = false;  // Unattach or a close that puts the target back
        bool crashed = false;
        switch (s.kind) {
        case Kind::cursor_at: z.desk.set_cursor(Point{s.a % 640, s.b % 480}); break;
        case Kind::cursor_into:
        case Kind::cursor_title:
            if (auto w = window(s.a)) {
                const Rect r = z.desk.state(w)->outer;
                z.desk.set_cursor(s.kind == Kind::cursor_into
                                      ? Zandrel::centre(r)
                                      : Point{r.left + std::min(40, r.width() / 2), r.top + 12});
            }
            break;
        case Kind::ctrl_down: z.desk.press(Key::control); break;
        case Kind::ctrl_up: z.desk.release(Key::control); break;
        case Kind::f7:
            z.desk.press(Key::f7);
            z.ticks();
            z.desk.release(Key::f7);
            break;
        case Kind::tick: z.ticks(1 + s.a % 4); break;
        case Kind::create: {
            const int x = s.a % 560, y = s.b % 400;
            add(Rect{x, y, x + 40 + s.b % 160, y + 40 + s.a % 160});
            if (s.a % 3 == 0) z.desk.add_child(m_windows.back(), "Child", Rect{5, 5, 35, 25});
            break;
        }
        case Kind::destroy:
            if (auto w = window(s.a)) {
                z.desk.destroy_window(w);
                std::erase(m_windows, w);
                m_gone.push_back(w);
            }
            break;
        case Kind::minimise:
        case Kind::maximise:
        case Kind::normal:
            if (auto w = window(s.a)) {
                z.desk.set_placement(w, s.kind == Kind::minimise   ? Placement::minimized
                                        : s.kind == Kind::maximise ? Placement::maximized
                                                                   : Placement::normal);
            }
            break;
        case Kind::move_mode:
        case Kind::hide_mode: {
            const bool move = s.kind == Kind::move_mode;
            CheckDlgButton(hDlgMain, IDC_MOVEIT, move);
            CheckDlgButton(hDlgMain, IDC_QUORRIN, !move);
            command(move ? IDC_MOVEIT : IDC_QUORRIN);
            break;
        }
        case Kind::on_top_box:
            CheckDlgButton(hDlgMain, IDC_ONTOP, !IsDlgButtonChecked(hDlgMain, IDC_ONTOP));
            command(IDC_ONTOP);
            break;
        case Kind::unattach:
            // A disabled button cannot be pressed.
            if (!IsWindowEnabled(GetDlgItem(hDlgMain, IDC_UNATTACH))) break;
            command(IDC_UNATTACH);
            let_go = true;
            break;
        case Kind::close_dialog:
        case Kind::close_icon:
        case Kind::terminate:
            if (s.kind == Kind::close_dialog) PostMessage(hDlgMain, WM_CLOSE, 0, 0);
            if (s.kind == Kind::close_icon) z.desk.request_close(winsys::native_of(hMainWindow));
            if (s.kind == Kind::terminate) z.desk.request_terminate();
            z.settle();
            // The always-on-top question, if it is asked.
            if (HWND box = z.newest_box()) {
                PostMessage(box, WM_COMMAND, s.a % 2 ? IDYES : IDNO, 0);
                z.settle();
            }
            RC_ASSERT(!z.running());
            RC_ASSERT(z.session().exit_code() == 0);
            let_go = true;
            break;
        case Kind::crash:
            z.crash();
            crashed = true;
            break;
        }
        if (!z.running()) {
            z.start();
            if (crashed) check_put_back(before_mode, "the start after a crash");
            m_held = Held{};
        }
        if (let_go && was_attached) check_put_back(before_mode, name_of(s.kind));
        follow_target(s);
        check_always();
    }

private:
    void add(Rect r) { m_windows.push_back(z.desk.add_window("W", r)); }

    NativeId window(int a) const
    {
        return m_windows.empty() ? 0 : m_windows[static_cast<size_t>(a) % m_windows.size()];
    }

    void command(int id)
    {
        PostMessage(hDlgMain, WM_COMMAND, id, 0);
        z.settle();
    }

    // Put back: shown, and in move mode (and always after a crash) at home.
    void check_put_back(int mode, const char* when)
    {
        if (!m_held.foreign_toplevel && !m_held.native) return;
        const auto st = z.desk.state(m_held.native);
        if (!st || st->ours) return;
        const bool crash = std::string(when) == "the start after a crash";
        if (!m_held.foreign_toplevel && crash) return;  // children carry no record
        RC_ASSERT(st->visible);
        if (mode == 1 || crash) RC_ASSERT(st->normal == m_held.home);
        RC_ASSERT(!z.desk.home(m_held.native));
    }

    // A new attach (only F7 attaches here) is taken down with its rectangle at
    // that moment; an unattach or a dropped target ends it.
    void follow_target(const Step& s)
    {
        if (executeMode == MODE_PICK) {
            m_held = Held{};
            return;
        }
        if (fWndw == m_held.handle) return;
        RC_ASSERT(s.kind == Kind::f7);
        m_held = Held{};
        m_held.handle = fWndw;
        m_held.native = winsys::native_of(fWndw);
        const auto st = z.desk.state(m_held.native);
        if (!st) return;  // picked a control of ours, or gone at once
        if (st->ours) {
            m_held.native = 0;
            return;
        }
        m_held.foreign_toplevel = st->parent == 0;
        m_held.home = st->outer;
    }

    void check_always()
    {
        RC_ASSERT(executeMode >= MODE_PICK && executeMode <= MODE_DODGED);
        // A handle names the window it was given for while that lives, and
        // none once it has gone.
        for (HWND h : {fWndw, oldWnd}) {
            if (!h || !winsys::native_of(h)) continue;
            const NativeId native = winsys::native_of(h);
            const bool alive = z.desk.state(native).has_value();
            RC_ASSERT((IsWindow(h) != 0) == alive);
            if (alive) RC_ASSERT(winsys::handle_of(native) == h);
        }
        for (NativeId w : m_gone) {
            if (HWND h = winsys::handle_of(w)) RC_ASSERT(!IsWindow(h));
        }
        // The record on a foreign top-level while it is attached.
        if (m_held.foreign_toplevel && z.desk.state(m_held.native)) {
            const auto home = z.desk.home(m_held.native);
            RC_ASSERT(home.has_value());
            RC_ASSERT(home->outer == m_held.home);
            RC_ASSERT(home->owner == winsys::native_of(hDlgMain));
        }
    }

    Zandrel z;
    std::vector<NativeId> m_windows;  // foreign top-levels that exist
    std::vector<NativeId> m_gone;     // destroyed ones
    Held m_held;
};

RC_GTEST_PROP(Timeline, EveryStepKeepsTheInvariants, (const std::vector<Step>& steps))
{
    Timeline t;
    for (const Step& s : steps) t.run(s);
}

}  // namespace
