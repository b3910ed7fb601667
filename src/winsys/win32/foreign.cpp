// The Win32 desktop's view of any window: the screen and its monitors, the
// pointer and the keys, the window under a point, titles, rectangles, and the
// moves, hides and stacking changes made to other programs' windows. A call
// that waits for another thread's window (SetWindowPos, ShowWindow) is made
// from a thread of ours and waited for a moment only, so that a program that
// stopped answering never holds up ours.
#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "winsys/win32/win32_impl.h"

namespace winsys::win32 {

std::wstring widen(std::string_view utf8)
{
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    }
    return out;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                            nullptr, nullptr);
    }
    return out;
}

// --- The screen, the pointer, the keys -------------------------------------------------------

Rect Win32Desktop::screen_rect()
{
    // The primary monitor's rectangle, as the whole screen of a classic desktop.
    return Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace {

BOOL CALLBACK add_monitor(HMONITOR m, HDC, LPRECT, LPARAM out)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(m, &info)) return TRUE;
    auto* list = reinterpret_cast<std::vector<Monitor>*>(out);
    list->push_back(Monitor{rect_of(info.rcMonitor), rect_of(info.rcWork),
                            (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

}  // namespace

std::vector<Monitor> Win32Desktop::monitors()
{
    std::vector<Monitor> list;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
    // Exactly one primary, and never none at all.
    if (list.empty()) list.push_back(Monitor{screen_rect(), screen_rect(), true});
    auto primary =
        std::find_if(list.begin(), list.end(), [](const Monitor& m) { return m.primary; });
    if (primary == list.end()) list.front().primary = true;
    return list;
}

// round(dpi / 96) of the primary monitor, read once: a change of scale reaches
// the program as a display change, and our windows keep the scale they were
// made at.
int Win32Desktop::scale()
{
    if (m_scale_read) return m_scale;
    m_scale_read = true;
    m_scale = 1;
    if (m_dpi_for_monitor) {
        UINT x = 0, y = 0;
        HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (SUCCEEDED(m_dpi_for_monitor(primary, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x > 0) {
            m_scale = std::max(1, static_cast<int>(std::lround(x / 96.0)));
        }
    }
    return m_scale;
}

Point Win32Desktop::cursor_pos()
{
    POINT p{};
    GetCursorPos(&p);
    return Point{p.x, p.y};
}

// The global state: GetKeyState answers only for this thread's own queue.
bool Win32Desktop::key_down(Key key)
{
    const int vk = key == Key::f7 ? VK_F7 : key == Key::control ? VK_CONTROL : VK_SHIFT;
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

int64_t Win32Desktop::now_ms() { return static_cast<int64_t>(GetTickCount64()); }

// --- Any window -----------------------------------------------------------------------------

bool Win32Desktop::is_ours(HWND w)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid == GetCurrentProcessId();
}

bool Win32Desktop::same_thread(HWND w)
{
    return GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId();
}

NativeId Win32Desktop::window_at(Point p)
{
    HWND w = WindowFromPoint(POINT{p.x, p.y});
    if (!w) return 0;
    // Our own windows as their top-level: the core finds its controls itself.
    if (is_ours(w)) {
        HWND root = GetAncestor(w, GA_ROOT);
        return ours(root) ? id_of(root) : 0;
    }
    // The desktop window itself is the bare desktop.
    if (w == GetDesktopWindow() || w == GetShellWindow()) return 0;
    return id_of(w);
}

bool Win32Desktop::exists(NativeId w) { return w != 0 && IsWindow(hwnd_of(w)); }

std::optional<RECT> Win32Desktop::visible_frame(HWND w)
{
    if (!m_dwm_attribute || !IsWindowVisible(w) || IsIconic(w)) return std::nullopt;
    RECT r{};
    const HRESULT result = m_dwm_attribute(w, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r);
    // Where DWM does not know the attribute at all (wine), it is not asked again.
    if (result == E_NOTIMPL) m_dwm_attribute = nullptr;
    if (FAILED(result)) return std::nullopt;
    if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
    return r;
}

RECT Win32Desktop::invisible_borders(HWND w)
{
    if (!m_dwm_attribute) return RECT{};
    RECT window{};
    if (GetAncestor(w, GA_PARENT) != GetDesktopWindow() || !GetWindowRect(w, &window)) {
        return RECT{};
    }
    if (auto frame = visible_frame(w)) {
        const RECT b{frame->left - window.left, frame->top - window.top,
                     window.right - frame->right, window.bottom - frame->bottom};
        // DWM's frame lies inside the window rectangle; anything else is not a border.
        if (b.left >= 0 && b.top >= 0 && b.right >= 0 && b.bottom >= 0) {
            m_borders[w] = b;
            return b;
        }
        return RECT{};
    }
    auto it = m_borders.find(w);
    return it == m_borders.end() ? RECT{} : it->second;
}

// The visible rectangle: the window rectangle less DWM's invisible resize
// borders, which Windows 10 and 11 count in GetWindowRect.
std::optional<Rect> Win32Desktop::outer_rect(NativeId id)
{
    HWND w = hwnd_of(id);
    RECT r{};
    if (!id || !GetWindowRect(w, &r)) return std::nullopt;
    const RECT b = invisible_borders(w);
    return Rect{r.left + b.left, r.top + b.top, r.right - b.right, r.bottom - b.bottom};
}

std::optional<std::string> Win32Desktop::title(NativeId id)
{
    HWND w = hwnd_of(id);
    if (!exists(id)) return std::nullopt;
    // For another program's window GetWindowTextW reads the text the system
    // keeps, without sending it a message that could wait on a hung program.
    const int length = GetWindowTextLengthW(w);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    const int n = GetWindowTextW(w, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(n, 0)));
    if (!IsWindow(w)) return std::nullopt;
    return narrow(text);
}

std::optional<Placement> Win32Desktop::placement(NativeId id)
{
    HWND w = hwnd_of(id);
    if (!exists(id)) return std::nullopt;
    if (IsIconic(w)) return Placement::minimized;
    if (IsZoomed(w)) return Placement::maximized;
    return Placement::normal;
}

namespace {

struct Search {
    Win32Desktop* desktop;
    std::wstring title;
    HWND found = nullptr;
};

}  // namespace

// EnumWindows goes from the top of the stacking order down: the first match is
// the topmost.
NativeId Win32Desktop::find_toplevel(std::string_view wanted)
{
    Search s{this, widen(wanted)};
    if (s.title.empty()) return 0;
    auto visit = [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) return TRUE;
        const int length = GetWindowTextLengthW(w);
        if (length != static_cast<int>(s->title.size())) return TRUE;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const int n = GetWindowTextW(w, text.data(), length + 1);
        if (n != length) return TRUE;
        if (CompareStringOrdinal(text.data(), n, s->title.data(), static_cast<int>(s->title.size()),
                                 TRUE) == CSTR_EQUAL) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    };
    EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
    return id_of(s.found);
}

NativeId Win32Desktop::parent(NativeId id)
{
    HWND w = hwnd_of(id);
    if (!exists(id)) return 0;
    HWND p = GetAncestor(w, GA_PARENT);
    // A top-level's parent is the desktop window (or, for a message-only
    // window, the message window): none, for the core.
    if (!p || p == GetDesktopWindow() || !(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) return 0;
    return id_of(p);
}

// --- Changing other programs' windows ----------------------------------------------

namespace {

// One change(), shared by the caller and its thread: whichever lets go last
// deletes it.
struct Change {
    std::function<BOOL()> call;
    BOOL result = FALSE;
    LONG holders = 2;
};

void let_go(Change* c)
{
    if (InterlockedDecrement(&c->holders) == 0) delete c;
}

DWORD WINAPI run_change(void* arg)
{
    auto* c = static_cast<Change*>(arg);
    c->result = c->call();
    let_go(c);
    return 0;
}

}  // namespace

bool Win32Desktop::change(HWND w, std::function<BOOL()> call, std::function<BOOL()> async)
{
    auto waiting = m_waiting.find(w);
    if (waiting != m_waiting.end()) {
        if (WaitForSingleObject(waiting->second, 0) == WAIT_TIMEOUT) return async() != FALSE;
        CloseHandle(waiting->second);
        m_waiting.erase(waiting);
    }
    auto* c = new Change{std::move(call)};
    HANDLE thread = CreateThread(nullptr, 0, run_change, c, 0, nullptr);
    if (!thread) {
        delete c;
        return async() != FALSE;
    }
    if (WaitForSingleObject(thread, kBoundedMs) == WAIT_TIMEOUT) {
        m_waiting[w] = thread;
        let_go(c);
        return true;
    }
    CloseHandle(thread);
    const bool done = c->result != FALSE;
    let_go(c);
    return done;
}

Placing Win32Desktop::placing(HWND w, Rect outer)
{
    // Placed so that the visible frame lands exactly on `outer`.
    const RECT b = invisible_borders(w);
    return Placing{w,
                   outer.left - b.left,
                   outer.top - b.top,
                   outer.width() + b.left + b.right,
                   outer.height() + b.top + b.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
}

bool Win32Desktop::move(NativeId id, Rect outer)
{
    HWND w = hwnd_of(id);
    if (!exists(id) || outer.empty()) return false;
    const Placing p = placing(w, outer);
    // Fails with access denied on a window of a program with a higher
    // integrity level (an elevated one): the window stays where it is.
    auto place = [p](UINT more) {
        return SetWindowPos(p.window, nullptr, p.x, p.y, p.cx, p.cy, p.flags | more);
    };
    if (same_thread(w)) return place(0) != FALSE;
    return change(
        w, [place] { return place(0); }, [place] { return place(SWP_ASYNCWINDOWPOS); });
}

bool Win32Desktop::set_visible(NativeId id, bool visible)
{
    HWND w = hwnd_of(id);
    if (!exists(id)) return false;
    if (visible == (IsWindowVisible(w) != FALSE)) return true;
    const int command = visible ? SW_SHOWNA : SW_HIDE;
    // ShowWindow returns whether the window was visible before, not whether
    // it worked; ShowWindowAsync whether the request was posted.
    if (same_thread(w)) {
        ShowWindow(w, command);
        return true;
    }
    return change(
        w,
        [w, command] {
            ShowWindow(w, command);
            return TRUE;
        },
        [w, command] { return ShowWindowAsync(w, command); });
}

// The foreground window is the nearest to another program's active window.
// Windows lets a program take the foreground only while it has it itself (or
// was just given input); otherwise the target's task-bar button flashes and
// the foreground stays as it was.
NativeId Win32Desktop::activate(NativeId id)
{
    HWND before = GetForegroundWindow();
    HWND w = hwnd_of(id);
    if (!exists(id)) return id_of(before);
    if (before != w) SetForegroundWindow(w);
    return id_of(before);
}

NativeId Win32Desktop::active_window() { return id_of(GetForegroundWindow()); }

bool Win32Desktop::set_topmost(NativeId id, bool topmost)
{
    HWND w = hwnd_of(id);
    if (!exists(id)) return false;
    auto stack = [w, topmost](UINT more) {
        return SetWindowPos(w, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                            SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | more);
    };
    if (same_thread(w)) return stack(0) != FALSE;
    return change(
        w, [stack] { return stack(0); }, [stack] { return stack(SWP_ASYNCWINDOWPOS); });
}

}  // namespace winsys::win32
