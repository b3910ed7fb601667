// Monitors: the monitor that holds a point or the most of a window, each
// monitor's rectangle and work area, the primary one's work area, and
// WM_DISPLAYCHANGE to our top-levels when the desktop says they changed.
#include <algorithm>
#include <limits>

#include "winsys/internal.h"

using namespace winsys;

namespace {

// Monitor handles are the monitors' places in the desktop's list, from here up.
constexpr HMONITOR kFirstMonitor = 0x8000;
constexpr size_t kMaxMonitors = 0x7FF0;

HMONITOR handle_at(size_t i) { return static_cast<HMONITOR>(kFirstMonitor + i); }

size_t primary_index(const std::vector<Monitor>& monitors)
{
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary) return i;
    return 0;
}

using core::to_rect;

// The square of the distance between two rectangles (0 when they overlap).
int64_t distance2(Rect a, Rect b)
{
    const int64_t dx = std::max<int64_t>({0, b.left - (a.right - 1), a.left - (b.right - 1)});
    const int64_t dy = std::max<int64_t>({0, b.top - (a.bottom - 1), a.top - (b.bottom - 1)});
    return dx * dx + dy * dy;
}

int64_t overlap(Rect a, Rect b)
{
    const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// When no monitor holds what was asked about: none, the primary, or the one
// nearest to `r`.
HMONITOR fallback(const std::vector<Monitor>& monitors, Rect r, DWORD dwFlags)
{
    if (dwFlags == MONITOR_DEFAULTTOPRIMARY) return handle_at(primary_index(monitors));
    if (dwFlags != MONITOR_DEFAULTTONEAREST) return 0;  // MONITOR_DEFAULTTONULL
    size_t nearest = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t d = distance2(monitors[i].rect, r);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return handle_at(nearest);
}

}  // namespace

namespace winsys::core {

std::vector<Monitor> monitors()
{
    std::vector<Monitor> list = desk().monitors();
    if (list.size() > kMaxMonitors) list.resize(kMaxMonitors);
    if (list.empty()) {
        const Rect screen = desk().screen_rect();
        list.push_back(Monitor{screen, screen, true});
    }
    // Exactly one primary: the first one marked so, else the first.
    const size_t primary = primary_index(list);
    for (size_t i = 0; i < list.size(); ++i) list[i].primary = i == primary;
    return list;
}

Monitor primary_monitor()
{
    const std::vector<Monitor> list = monitors();
    return list[primary_index(list)];
}

// The monitors or their work areas changed: every top-level of ours hears of
// it, with the primary monitor's size.
void on_display_change()
{
    const Rect primary = primary_monitor().rect;
    const LPARAM size =
        MAKELPARAM(static_cast<WORD>(primary.width()), static_cast<WORD>(primary.height()));
    for (HWND h : our_top_levels()) post(h, WM_DISPLAYCHANGE, 0, size);
}

}  // namespace winsys::core

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    const std::vector<Monitor> list = core::monitors();
    const Point p{pt.x, pt.y};
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].rect.contains(p)) return handle_at(i);
    return fallback(list, Rect{p.x, p.y, p.x + 1, p.y + 1}, dwFlags);
}

// The monitor that shows the largest part of the window (the first of equals).
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags)
{
    const std::vector<Monitor> list = core::monitors();
    if (hwnd == GetDesktopWindow()) return handle_at(primary_index(list));
    // No window is nearer to one monitor than to another.
    if (!IsWindow(hwnd)) {
        return fallback(list, Rect{},
                        dwFlags == MONITOR_DEFAULTTONULL ? dwFlags : MONITOR_DEFAULTTOPRIMARY);
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    const Rect window{r.left, r.top, std::max<int>(r.right, r.left + 1),
                      std::max<int>(r.bottom, r.top + 1)};
    size_t best = 0;
    int64_t most = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const int64_t area = overlap(list[i].rect, window);
        if (area > most) {
            most = area;
            best = i;
        }
    }
    return most > 0 ? handle_at(best) : fallback(list, window, dwFlags);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi)
{
    if (!lpmi || lpmi->cbSize < sizeof(MONITORINFO) || hMonitor < kFirstMonitor) return FALSE;
    const std::vector<Monitor> list = core::monitors();
    const size_t i = hMonitor - kFirstMonitor;
    if (i >= list.size()) return FALSE;
    lpmi->rcMonitor = to_rect(list[i].rect);
    lpmi->rcWork = to_rect(list[i].work);
    lpmi->dwFlags = list[i].primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL SystemParametersInfo(UINT uiAction, UINT /*uiParam*/, void* pvParam, UINT /*fWinIni*/)
{
    if (uiAction != SPI_GETWORKAREA || !pvParam) return FALSE;
    *static_cast<RECT*>(pvParam) = to_rect(core::primary_monitor().work);
    return TRUE;
}
