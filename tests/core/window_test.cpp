// Windows of other programs as the core sees them, timers, and painting only
// what changed.
#include "core_fixture.h"
#include "winsys/internal.h"

namespace {

using namespace ct;

TEST(Foreign, AHandleOutlivesItsWindowAndIsNotGivenToAnother)
{
    Core c;
    c.start();
    NativeId w = c.desk.add_window("Clock", Rect{400, 100, 500, 200});
    // The search is given another case than the title and still has to match; the last check shows
    // that a mere prefix, "Clo", does not.
    HWND h = FindWindow(nullptr, "CLOCK");
    ASSERT_NE(h, 0);
    EXPECT_TRUE(IsWindow(h));
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 400);
    EXPECT_EQ(r.bottom, 200);

    c.desk.destroy_window(w);
    EXPECT_FALSE(IsWindow(h));
    RECT kept{1, 2, 3, 4};
    GetWindowRect(h, &kept);  // a window that has gone leaves the rectangle as it was
    EXPECT_EQ(kept.left, 1);
    EXPECT_EQ(kept.bottom, 4);
    char title[40] = "unchanged";
    EXPECT_EQ(GetWindowText(h, title, sizeof title), 0);

    NativeId again = c.desk.add_window("Clock", Rect{400, 100, 500, 200});
    HWND h2 = FindWindow(nullptr, "Clock");
    // Title and rectangle equal the first window's, so only the handle tells the two apart: a
    // caller still holding the old one can't reach the newcomer by mistake.
    EXPECT_NE(h2, h);
    EXPECT_EQ(winsys::native_of(h2), again);
    EXPECT_FALSE(IsWindow(0));
    EXPECT_EQ(FindWindow(nullptr, "Clo"), 0);
}

std::vector<int64_t> s_ticks;

void on_tick(HWND hwnd, UINT, UINT id, DWORD)
{
    s_ticks.push_back(winsys::desktop().now_ms());
    // Setting the same window and id replaces the running timer, and the new period counts from
    // this tick: 200 + 250 = 450, then 700.
    if (s_ticks.size() == 2) SetTimer(hwnd, id, 250, on_tick);  // restarts, slower
    if (s_ticks.size() == 4) KillTimer(hwnd, id);
}

TEST(Timers, TickEveryPeriodUntilKilledAndRestartWhenSetAgain)
{
    s_ticks.clear();
    Core c;
    c.start([] {
        HWND dlg = CreateDialog(winsys::kAppInstance, MAKEINTRESOURCE(1000), 0, recording_proc);
        SetTimer(dlg, 7, 100, on_tick);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
        return 0;
    });
    // Runs well past the fourth tick, so a timer that survived KillTimer would add 950 and fail
    // the comparison.
    c.session().advance(2000);
    EXPECT_EQ(s_ticks, (std::vector<int64_t>{100, 200, 450, 700}));
}

TEST(Painting, NothingIsPaintedAgainUnlessSomethingChanged)
{
    Core c;
    c.start();
    // Clears the painting left over from start, which would otherwise count as pending below.
    winsys::paint_all();
    HWND top = 0;
    EXPECT_FALSE(winsys::core::paint_pending(&top));
    SetDlgItemText(c.dlg, 260, "-None-");  // the text it already has
    // Likewise, the button is already unchecked and item 201 already disabled.
    CheckDlgButton(c.dlg, 203, 0);
    EnableWindow(c.item(201), FALSE);
    EXPECT_FALSE(winsys::core::paint_pending(&top));
    SetDlgItemText(c.dlg, 260, "Clock");
    EXPECT_TRUE(winsys::core::paint_pending(&top));
    EXPECT_EQ(top, c.dlg);
}

}  // namespace
