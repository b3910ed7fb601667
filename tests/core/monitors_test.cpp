// The monitor services on a simulated desktop with two monitors of different
// sizes side by side and panels on both: which monitor holds a point or a
// window, what each reports, the desktop window's rectangle, the work area,
// and WM_DISPLAYCHANGE when the layout changes.
#include "core_fixture.h"

namespace {

using namespace ct;
using winsys::Monitor;

// The two heads of an L-shaped desktop: 960 x 540 at the left, 640 x 512 at
// the right; the right one is primary. A top panel 30 high on the left one,
// a dock 40 wide along the right one's right edge.
const Monitor kLeft{Rect{0, 0, 960, 540}, Rect{0, 30, 960, 540}, false};
const Monitor kRight{Rect{960, 0, 1600, 512}, Rect{960, 0, 1560, 512}, true};

Rect rect_of(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// The rectangle and work area GetMonitorInfo reports, and whether it is primary.
std::optional<Monitor> info(HMONITOR h)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfo(h, &mi)) return std::nullopt;
    return Monitor{rect_of(mi.rcMonitor), rect_of(mi.rcWork),
                   (mi.dwFlags & MONITORINFOF_PRIMARY) != 0};
}

// The core started on the L-shaped desktop, running `body` (by default the
// main dialog template).
struct TwoHeads {
    Core c{1600, 540};
    explicit TwoHeads(std::function<int()> body = {})
    {
        c.desk.set_monitors({kLeft, kRight});
        c.start(std::move(body));
    }
};

TEST(Monitors, WhichMonitorHoldsAPoint)
{
    TwoHeads t;
    const HMONITOR left = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    const HMONITOR right = MonitorFromPoint(POINT{1599, 511}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(left, 0);
    ASSERT_NE(right, 0);
    EXPECT_NE(left, right);
    EXPECT_EQ(info(left), kLeft);
    EXPECT_EQ(info(right), kRight);

    // Below the right head, where no monitor shows: by the flags.
    const struct {
        POINT pt;
        DWORD flags;
        HMONITOR want;
    } rows[] = {
        {{959, 539}, MONITOR_DEFAULTTONULL, left},
        {{960, 0}, MONITOR_DEFAULTTONULL, right},
        {{1300, 530}, MONITOR_DEFAULTTONULL, 0},
        {{1300, 530}, MONITOR_DEFAULTTOPRIMARY, right},
        {{1300, 530}, MONITOR_DEFAULTTONEAREST, right},
        {{990, 520}, MONITOR_DEFAULTTONEAREST, right},  // 9 below the right, 31 off the left
        {{965, 539}, MONITOR_DEFAULTTONEAREST, left},   // 28 below the right, 6 off the left
        {{-50, 100}, MONITOR_DEFAULTTONEAREST, left},
        {{-50, 100}, MONITOR_DEFAULTTOPRIMARY, right},
        {{-50, 100}, 7, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MonitorFromPoint(row.pt, row.flags), row.want)
            << row.pt.x << "," << row.pt.y << " flags " << row.flags;
    }
}

TEST(Monitors, WhichMonitorShowsTheMostOfAWindow)
{
    TwoHeads t;
    const HMONITOR left = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
    const HMONITOR right = MonitorFromPoint(POINT{960, 0}, MONITOR_DEFAULTTONULL);
    const struct {
        const char* name;
        Rect outer;
        DWORD flags;
        HMONITOR want;
    } rows[] = {
        {"on the left", {100, 100, 300, 200}, MONITOR_DEFAULTTONULL, left},
        {"more on the right", {900, 100, 1100, 200}, MONITOR_DEFAULTTONULL, right},
        {"more on the left", {800, 100, 1000, 200}, MONITOR_DEFAULTTONULL, left},
        {"under the right head", {1200, 520, 1300, 540}, MONITOR_DEFAULTTONULL, 0},
        {"under the right head, nearest", {1200, 520, 1300, 540}, MONITOR_DEFAULTTONEAREST, right},
        {"off the screen, primary", {-300, 0, -100, 100}, MONITOR_DEFAULTTOPRIMARY, right},
        {"off the screen, nearest", {-300, 0, -100, 100}, MONITOR_DEFAULTTONEAREST, left},
    };
    for (const auto& row : rows) {
        const NativeId w = t.c.desk.add_window(row.name, row.outer);
        const HWND h = FindWindow(nullptr, row.name);
        EXPECT_EQ(MonitorFromWindow(h, row.flags), row.want) << row.name;
        t.c.desk.destroy_window(w);
        // A window that has gone holds no monitor: none, or else the primary.
        EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), 0) << row.name;
        EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), right) << row.name;
    }
    EXPECT_EQ(MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTONULL), right);
}

TEST(Monitors, TheDesktopWindowIsThePrimaryMonitorAndTheWorkAreaIsItsOwn)
{
    TwoHeads t;
    RECT r{};
    GetWindowRect(GetDesktopWindow(), &r);
    EXPECT_EQ(rect_of(r), kRight.rect);
    RECT work{};
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(rect_of(work), kRight.work);
    EXPECT_FALSE(SystemParametersInfo(0x0031, 0, &work, 0));

    // A handle that names no monitor, or a structure too small for the answer.
    const HMONITOR left = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi - 1;
    EXPECT_FALSE(GetMonitorInfo(left, &mi));
    mi.cbSize = sizeof mi;
    EXPECT_FALSE(GetMonitorInfo(0, &mi));
    EXPECT_FALSE(GetMonitorInfo(static_cast<HMONITOR>(left + 2), &mi));
    EXPECT_FALSE(GetMonitorInfo(left, nullptr));
}

// One monitor by default: the whole screen with no panels. A layout that marks
// no monitor primary, or several, has exactly one: the first marked, else the
// first.
TEST(Monitors, DefaultLayoutAndOnePrimary)
{
    const Monitor kBelow{Rect{0, 540, 100, 600}, Rect{0, 540, 100, 600}, true};
    const struct {
        const char* name;
        std::vector<Monitor> layout;
        Rect primary;
    } rows[] = {
        {"default", {}, {0, 0, 1600, 540}},
        {"none marked", {{kRight.rect, kRight.work, false}, kLeft}, kRight.rect},
        {"two marked", {kLeft, kRight, kBelow}, kRight.rect},
    };
    for (const auto& row : rows) {
        Core c{1600, 540};
        if (!row.layout.empty()) c.desk.set_monitors(row.layout);
        c.start();
        RECT r{};
        GetWindowRect(GetDesktopWindow(), &r);
        EXPECT_EQ(rect_of(r), row.primary) << row.name;
        int primaries = 0;
        for (POINT pt : {POINT{0, 0}, POINT{1000, 0}, POINT{50, 550}}) {
            const std::optional<Monitor> m = info(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST));
            ASSERT_TRUE(m) << row.name;
            if (m->primary) {
                ++primaries;
                EXPECT_EQ(m->rect, row.primary) << row.name;
            }
        }
        if (row.layout.size() > 1) {
            EXPECT_EQ(primaries, 1) << row.name;
        }
    }
}

// --- WM_DISPLAYCHANGE --------------------------------------------------------------

struct DisplayChange {
    HWND hwnd;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<DisplayChange> s_changes;

BOOL change_recorder(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DISPLAYCHANGE) s_changes.push_back(DisplayChange{hDlg, wParam, lParam});
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// Every top-level of ours hears of a change, once, with the primary monitor's
// size; setting the same layout again is no change.
TEST(Monitors, EveryTopLevelGetsDisplayChangeWhenTheLayoutChanges)
{
    s_changes.clear();
    HWND first = 0, second = 0;
    TwoHeads t([&] {
        first = CreateDialog(winsys::kAppInstance, MAKEINTRESOURCE(1000), 0, change_recorder);
        second = CreateDialog(winsys::kAppInstance, MAKEINTRESOURCE(1000), 0, change_recorder);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
        return 0;
    });
    t.c.settle();
    EXPECT_TRUE(s_changes.empty());

    t.c.desk.set_monitors({kLeft, kRight});
    t.c.settle();
    EXPECT_TRUE(s_changes.empty()) << "the same layout";

    // The right head goes; the left one becomes the primary, and its panel goes too.
    t.c.desk.set_monitors({Monitor{kLeft.rect, kLeft.rect, false}});
    t.c.settle();
    ASSERT_EQ(s_changes.size(), 2u);
    for (const DisplayChange& change : s_changes) {
        EXPECT_EQ(change.wParam, 0u);
        EXPECT_EQ(LOWORD(change.lParam), 960);
        EXPECT_EQ(HIWORD(change.lParam), 540);
    }
    EXPECT_EQ(s_changes[0].hwnd, first);
    EXPECT_EQ(s_changes[1].hwnd, second);
    RECT r{};
    GetWindowRect(GetDesktopWindow(), &r);
    EXPECT_EQ(rect_of(r), kLeft.rect);
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(rect_of(work), kLeft.rect);
}

// A question without an owner opens in the middle of the primary monitor, not
// of the whole screen, where it would straddle both heads.
TEST(Monitors, TheMessageBoxIsCentredOnThePrimaryMonitor)
{
    TwoHeads t([] { return MessageBox(0, "Really?", "Question", MB_YESNO); });
    std::vector<NativeId> ours = t.c.desk.our_windows();
    ASSERT_EQ(ours.size(), 1u);
    const Point middle = Core::centre(Core::screen_rect(winsys::handle_of(ours.back())));
    EXPECT_NEAR(middle.x, (kRight.rect.left + kRight.rect.right) / 2, 4);
    EXPECT_NEAR(middle.y, kRight.rect.height() / 2, 4 + winsys::sim::kCaption / 2);
}

}  // namespace
