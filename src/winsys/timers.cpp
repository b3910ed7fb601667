// Timers: a small fixed table of periodic deadlines. The loop asks for the next
// deadline to wait for, and takes one due timer at a time as a WM_TIMER, at
// most one pending per timer however late the loop is.
#include <array>

#include "winsys/internal.h"

namespace winsys::core {

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    int64_t period = 0;
    int64_t due = 0;
    TIMERPROC proc = nullptr;
    bool used = false;
};

// A fixed table: the tick path never allocates.
std::array<Timer, 32>& timers_table()
{
    static std::array<Timer, 32> s_timers;
    return s_timers;
}

static std::array<Timer, 32>& timers() { return timers_table(); }

std::optional<int64_t> next_timer_deadline()
{
    std::optional<int64_t> next;
    for (const Timer& t : timers()) {
        if (t.used && (!next || t.due < *next)) next = t.due;
    }
    return next;
}

bool take_due_timer(MSG* msg, int64_t now)
{
    Timer* earliest = nullptr;
    for (Timer& t : timers()) {
        if (t.used && t.due <= now && (!earliest || t.due < earliest->due)) earliest = &t;
    }
    if (!earliest) return false;
    // The next deadline keeps the period's rhythm; a loop that fell behind by
    // more than a period skips the lost ticks instead of delivering a burst.
    earliest->due += earliest->period;
    if (earliest->due <= now) earliest->due = now + earliest->period;
    msg->hwnd = earliest->hwnd;
    msg->message = WM_TIMER;
    msg->wParam = earliest->id;
    msg->lParam = 0;
    msg->time = static_cast<DWORD>(now);
    return true;
}

TIMERPROC timer_proc(HWND hwnd, UINT id)
{
    for (const Timer& t : timers()) {
        if (t.used && t.hwnd == hwnd && t.id == id) return t.proc;
    }
    return nullptr;
}

void kill_timers_of(HWND hwnd)
{
    for (Timer& t : timers()) {
        if (t.used && t.hwnd == hwnd) t = Timer{};
    }
}

void reset_timers() { timers().fill(Timer{}); }

}  // namespace winsys::core

using namespace winsys;

UINT SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc)
{
    if (hwnd && !core::ours(hwnd)) return 0;
    const int64_t period = uTimeout == 0 ? 1 : uTimeout;
    const int64_t now = core::desk().now_ms();
    core::Timer* free_slot = nullptr;
    for (core::Timer& t : core::timers_table()) {
        if (t.used && t.hwnd == hwnd && t.id == idTimer) {
            // Setting a running timer again restarts it with the new period.
            t.period = period;
            t.due = now + period;
            t.proc = tmprc;
            return idTimer ? idTimer : 1;
        }
        if (!t.used && !free_slot) free_slot = &t;
    }
    if (!free_slot) return 0;
    *free_slot = core::Timer{hwnd, idTimer, period, now + period, tmprc, true};
    return idTimer ? idTimer : 1;
}

BOOL KillTimer(HWND hwnd, UINT idTimer)
{
    for (core::Timer& t : core::timers_table()) {
        if (t.used && t.hwnd == hwnd && t.id == idTimer) {
            t = core::Timer{};
            return TRUE;
        }
    }
    return FALSE;
}
