// Our own top-levels on Windows: one window class for all of them, the window
// procedure that turns their messages into the core's events, showing them
// (the icon window only ever minimised), presenting their pixels, and the
// wait for the next message or deadline.
#include <algorithm>
#include <cstring>

#include "winsys/win32/win32_desktop.h"
#include "winsys/win32/win32_impl.h"

namespace winsys::win32 {

namespace {

constexpr wchar_t kClassName[] = L"Zandrel";
constexpr wchar_t kWatchClassName[] = L"ZandrelDisplayWatch";

Win32Desktop* s_desktop = nullptr;  // the one desktop of the process

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (s_desktop) return s_desktop->on_message(w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

BOOL WINAPI on_console_event(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (s_desktop) s_desktop->request_terminate();
        // The system ends the process when a close, log-off or shut-down
        // handler returns: give the program's close handling time to run.
        if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) Sleep(4000);
        return TRUE;
    default: return FALSE;
    }
}

// The core's key codes are Windows' virtual-key codes.
VKey vkey_of(WPARAM vk)
{
    switch (vk) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_ESCAPE:
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_F7: return static_cast<VKey>(vk);
    default: break;
    }
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<VKey>(vk);
    return VKey::none;
}

unsigned modifiers()
{
    return ((GetKeyState(VK_SHIFT) & 0x8000) ? kModShift : 0) |
           ((GetKeyState(VK_CONTROL) & 0x8000) ? kModControl : 0);
}

Point point_of(LPARAM lp)
{
    return Point{static_cast<int16_t>(LOWORD(lp)), static_cast<int16_t>(HIWORD(lp))};
}

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

Event event_of(Event::Type type, HWND w = nullptr)
{
    Event e;
    e.type = type;
    e.window = id_of(w);
    return e;
}

}  // namespace

// --- The desktop itself -------------------------------------------------------------------------

Win32Desktop::Win32Desktop()
{
    s_desktop = this;
    m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (HMODULE dwm = LoadLibraryW(L"dwmapi.dll")) {
        m_dwm_attribute = reinterpret_cast<decltype(m_dwm_attribute)>(
            reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetWindowAttribute")));
    }
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        m_dpi_for_monitor = reinterpret_cast<decltype(m_dpi_for_monitor)>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = nullptr;  // every pixel is ours to present
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    wc.style = 0;
    wc.lpszClassName = kWatchClassName;
    RegisterClassExW(&wc);
    // A hidden top-level (not a message-only window, which hears no broadcasts)
    // that is told when monitors or the work area change.
    m_display_watch = CreateWindowExW(WS_EX_TOOLWINDOW, kWatchClassName, L"", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, instance(), nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

Win32Desktop::~Win32Desktop()
{
    SetConsoleCtrlHandler(on_console_event, FALSE);
    for (auto& [w, thread] : m_waiting) CloseHandle(thread);
    for (auto& [w, o] : m_ours) {
        if (o.icon) DestroyIcon(o.icon);
        DestroyWindow(w);
    }
    m_ours.clear();
    if (m_display_watch) DestroyWindow(m_display_watch);
    if (m_wake) CloseHandle(m_wake);
    s_desktop = nullptr;
}

std::unique_ptr<Desktop> open_desktop() { return std::make_unique<Win32Desktop>(); }

void Win32Desktop::request_terminate()
{
    InterlockedExchange(&m_terminate, 1);
    SetEvent(m_wake);
}

Ours* Win32Desktop::ours(HWND w)
{
    auto it = m_ours.find(w);
    return it == m_ours.end() ? nullptr : &it->second;
}

// --- Messages
// --------------------------------------------------------------------------------------

LRESULT Win32Desktop::on_message(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Every top-level hears these broadcasts: the display watch reports the
    // display's, and the first window asked reports the session's end.
    switch (msg) {
    case WM_DISPLAYCHANGE:
        if (w == m_display_watch) queue(event_of(Event::Type::display_change));
        return 0;
    case WM_SETTINGCHANGE:
        if (w == m_display_watch && wp == SPI_SETWORKAREA) {
            queue(event_of(Event::Type::display_change));
        }
        return 0;
    case WM_QUERYENDSESSION:
        // The session ends: the windows we moved or hid go back at once (the
        // process can be ended as soon as the session's end is agreed), and
        // the program's close handling runs when it can.
        if (!m_session_ending) {
            m_session_ending = true;
            put_back_held();
            queue(event_of(Event::Type::terminate));
        }
        return TRUE;
    case WM_ENDSESSION: return 0;
    default: break;
    }
    Ours* o = ours(w);
    if (!o) return DefWindowProcW(w, msg, wp, lp);
    Event e;
    e.window = id_of(w);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        e.type = Event::Type::expose;
        e.area = rect_of(ps.rcPaint);
        if (!e.area.empty()) queue(e);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
        e.type = Event::Type::mouse_move;
        e.pos = point_of(lp);
        queue(e);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        // The buttons' capture: moves and the release come here while held.
        SetCapture(w);
        o->capture = true;
        e.type = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK ? Event::Type::double_click
                                                                    : Event::Type::button_down;
        e.button = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK ? 1 : 3;
        e.pos = point_of(lp);
        queue(e);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (o->capture && !(wp & (MK_LBUTTON | MK_RBUTTON))) {
            o->capture = false;
            ReleaseCapture();
        }
        e.type = Event::Type::button_up;
        e.button = msg == WM_LBUTTONUP ? 1 : 3;
        e.pos = point_of(lp);
        queue(e);
        return 0;
    case WM_CAPTURECHANGED: o->capture = false; return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        e.key = vkey_of(wp);
        if (e.key == VKey::none) return 0;
        e.type = msg == WM_KEYDOWN ? Event::Type::key_down : Event::Type::key_up;
        e.modifiers = modifiers();
        queue(e);
        return 0;
    case WM_ACTIVATE:
        e.type = LOWORD(wp) == WA_INACTIVE ? Event::Type::focus_out : Event::Type::focus_in;
        queue(e);
        return 0;
    case WM_SYSCOMMAND:
        // The frame's own commands become the program's: the icon restored or
        // maximised, a window minimised or closed.
        switch (wp & 0xFFF0) {
        case SC_RESTORE: e.type = Event::Type::restore_request; break;
        case SC_MAXIMIZE: e.type = Event::Type::maximize_request; break;
        case SC_MINIMIZE: e.type = Event::Type::minimize_request; break;
        case SC_CLOSE:
            e.type = o->has_close ? Event::Type::close_request : Event::Type::none;
            break;
        default: return DefWindowProcW(w, msg, wp, lp);
        }
        if (e.type != Event::Type::none) queue(e);
        return 0;
    case WM_CLOSE:
        if (o->has_close) {
            e.type = Event::Type::close_request;
            queue(e);
        }
        return 0;
    case WM_QUERYOPEN:
        // The icon window opens only when the program shows it.
        if (o->kind == TopLevelKind::icon_parent) {
            queue(event_of(Event::Type::restore_request, w));
            return FALSE;
        }
        return TRUE;
    default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// One wait per tick: the system is asked for messages only once it says some
// have come (under wine every such question is a request to the server).
bool Win32Desktop::wait(int64_t deadline_ms, Event& out)
{
    for (;;) {
        if (InterlockedExchange(&m_terminate, 0)) {
            out = event_of(Event::Type::terminate);
            return true;
        }
        if (!m_events.empty()) {
            out = m_events.front();
            m_events.pop_front();
            return true;
        }
        DWORD timeout = INFINITE;
        if (deadline_ms >= 0) {
            const int64_t left = deadline_ms - now_ms();
            if (left <= 0) return false;
            timeout = static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF));
        }
        const DWORD r =
            MsgWaitForMultipleObjectsEx(1, &m_wake, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r == WAIT_TIMEOUT) return false;
        if (r != WAIT_OBJECT_0 + 1) continue;
        MSG msg;
        while (m_events.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// --- Creating, showing and presenting ------------------------------------------------------------

namespace {

// The icon window is an ordinary top-level, only ever shown minimised; the
// dialogs have a caption and a fixed frame (WS_EX_DLGMODALFRAME) without
// sizing borders or maximise box.
DWORD style_of(const TopLevelSpec& spec)
{
    if (spec.kind == TopLevelKind::icon_parent) return WS_OVERLAPPEDWINDOW;
    return WS_POPUP | WS_CAPTION | (spec.has_close ? WS_SYSMENU : 0);
}

// An icon from ARGB pixels: a 32-bit colour bitmap with its alpha, and the
// mask that older parts of the system read.
HICON icon_of(const IconPixels& pixels)
{
    if (!pixels.argb || pixels.width <= 0 || pixels.height <= 0) return nullptr;
    BITMAPV5HEADER h{};
    h.bV5Size = sizeof h;
    h.bV5Width = pixels.width;
    h.bV5Height = -pixels.height;
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_BITFIELDS;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    if (!colour) return nullptr;
    std::memcpy(bits, pixels.argb, static_cast<size_t>(pixels.width) * pixels.height * 4);
    HBITMAP mask = CreateBitmap(pixels.width, pixels.height, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

}  // namespace

NativeId Win32Desktop::create_toplevel(const TopLevelSpec& spec)
{
    const DWORD style = style_of(spec);
    const DWORD ex_style =
        spec.kind == TopLevelKind::icon_parent ? WS_EX_APPWINDOW : WS_EX_DLGMODALFRAME;
    RECT r{0, 0, std::max(1, spec.client_width), std::max(1, spec.client_height)};
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    // Dialogs are owned by the icon window, as the core's windows are, so that
    // only the icon has a task-bar button.
    HWND owner = spec.kind == TopLevelKind::icon_parent ? nullptr : hwnd_of(spec.group);
    if (owner && !ours(owner)) owner = nullptr;
    HWND w = CreateWindowExW(ex_style, kClassName, widen(spec.caption).c_str(), style,
                             spec.position.x, spec.position.y, r.right - r.left, r.bottom - r.top,
                             owner, nullptr, instance(), nullptr);
    if (!w) return 0;
    Ours o;
    o.kind = spec.kind;
    o.has_close = spec.has_close;
    o.icon = icon_of(spec.icon);
    if (o.icon) {
        SendMessageW(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(o.icon));
        SendMessageW(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(o.icon));
    }
    if (!spec.has_close) {
        if (HMENU menu = GetSystemMenu(w, FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_GRAYED);
    }
    m_ours.emplace(w, o);
    return id_of(w);
}

void Win32Desktop::destroy_toplevel(NativeId id)
{
    HWND w = hwnd_of(id);
    Ours* o = ours(w);
    if (!o) return;
    HICON icon = o->icon;
    m_ours.erase(w);
    DestroyWindow(w);
    if (icon) DestroyIcon(icon);
    std::erase_if(m_events, [&](const Event& e) { return e.window == id; });
}

void Win32Desktop::set_caption(NativeId id, std::string_view caption)
{
    HWND w = hwnd_of(id);
    if (ours(w)) SetWindowTextW(w, widen(caption).c_str());
}

void Win32Desktop::show(NativeId id, ShowState state)
{
    HWND w = hwnd_of(id);
    Ours* o = ours(w);
    if (!o) return;
    switch (state) {
    case ShowState::hidden: ShowWindow(w, SW_HIDE); break;
    case ShowState::normal:
        ShowWindow(w, SW_SHOWNORMAL);
        SetForegroundWindow(w);
        break;
    case ShowState::minimized: ShowWindow(w, SW_SHOWMINNOACTIVE); break;
    }
}

Point Win32Desktop::client_origin(NativeId id)
{
    POINT p{0, 0};
    ClientToScreen(hwnd_of(id), &p);
    return Point{p.x, p.y};
}

void Win32Desktop::present(NativeId id, const uint32_t* argb, int width, int height, int stride,
                           Rect dirty)
{
    HWND w = hwnd_of(id);
    if (!ours(w) || !argb || width <= 0 || height <= 0) return;
    dirty = Rect{std::max(dirty.left, 0), std::max(dirty.top, 0), std::min(dirty.right, width),
                 std::min(dirty.bottom, height)};
    if (dirty.empty()) return;
    // The client image is top-down 32-bit pixels: blue, green, red and a byte
    // that GDI ignores, as ARGB words lie in memory.
    // The dirty rows as a top-down image of their own: 32-bit pixels, blue,
    // green, red and a byte that GDI ignores, as ARGB words lie in memory.
    const auto* rows = reinterpret_cast<const unsigned char*>(argb) +
                       static_cast<size_t>(dirty.top) * static_cast<size_t>(stride);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = stride / 4;
    info.bmiHeader.biHeight = -dirty.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(w);
    SetDIBitsToDevice(dc, dirty.left, dirty.top, static_cast<DWORD>(dirty.width()),
                      static_cast<DWORD>(dirty.height()), dirty.left, 0, 0,
                      static_cast<UINT>(dirty.height()), rows, &info, DIB_RGB_COLORS);
    ReleaseDC(w, dc);
}

}  // namespace winsys::win32
