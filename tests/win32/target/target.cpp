// A Win32 window for the tests under wine to attach to: programs under wine
// see only wine's windows, so the suite brings its own target.
//   win32_target.exe TITLE X Y WIDTH HEIGHT [child]
// shows a top-level window titled TITLE with its window rectangle at X, Y of
// WIDTH x HEIGHT; with "child" a child window titled "Pane" covers its
// client area. Lines
// on stdin are commands: "hang" stops pumping messages for good (a program
// that no longer answers), "quit" ends it, "setprop NAME HEX" sets a window
// property on its window as any program could, "frame" says the visible frame
// that DWM reports for its window ("frame LEFT TOP RIGHT BOTTOM", or "frame none"
// where DWM does not answer). It declares no DPI awareness, so a system that
// scales such programs scales it. It says "ready" on stdout once its
// window shows, "keydown N" / "keyup N" for each key its window gets, and
// "at LEFT TOP RIGHT BOTTOM shown|hidden" each time its window moves or shows.
#include <windows.h>
// After windows.h, whose types it uses.
#include <dwmapi.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT kHang = WM_APP + 1;
HWND s_main = nullptr;

// What DWM reports as the window's visible frame: in the screen's own pixels
// whatever the caller's DPI awareness, as on Windows.
void say_frame()
{
    using Attribute = HRESULT(WINAPI*)(HWND, DWORD, void*, DWORD);
    static const auto attribute = [] {
        HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        return dwm ? reinterpret_cast<Attribute>(
                         reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetWindowAttribute")))
                   : nullptr;
    }();
    RECT r{};
    if (attribute && SUCCEEDED(attribute(s_main, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r)))
        std::printf("frame %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    else
        std::fputs("frame none\n", stdout);
    std::fflush(stdout);
}

LRESULT CALLBACK main_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case kHang:
        std::fputs("hung\n", stdout);
        std::fflush(stdout);
        for (;;) Sleep(INFINITE);
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Tests wait for wine to have seen a key before they rely on it.
        std::printf("%s %u\n", msg == WM_KEYDOWN ? "keydown" : "keyup", static_cast<unsigned>(wp));
        std::fflush(stdout);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        // Where it is, for tests that cannot look at it any more (the end of
        // a session ends it).
        RECT r;
        GetWindowRect(w, &r);
        std::printf("at %ld %ld %ld %ld %s\n", r.left, r.top, r.right, r.bottom,
                    IsWindowVisible(w) ? "shown" : "hidden");
        std::fflush(stdout);
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(w, msg, wp, lp);
    }
}

LRESULT CALLBACK child_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        HBRUSH b = CreateSolidBrush(RGB(200, 220, 255));
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// Reads commands; the window's own thread carries them out.
DWORD WINAPI read_commands(void*)
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "hang", 4) == 0) PostMessageW(s_main, kHang, 0, 0);
        if (std::strncmp(line, "quit", 4) == 0) PostMessageW(s_main, WM_CLOSE, 0, 0);
        if (std::strncmp(line, "frame", 5) == 0) say_frame();
        char name[64];
        unsigned long long value = 0;
        if (std::sscanf(line, "setprop %63s %llx", name, &value) == 2) {
            wchar_t wide[64];
            MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, 64);
            SetPropW(s_main, wide, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)));
            std::printf("set %s\n", name);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main()
{
    // msvcrt's text mode would write "\r\n".
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 6) {
        std::fputs("usage: win32_target TITLE X Y WIDTH HEIGHT [child]\n", stderr);
        return 2;
    }
    const int x = _wtoi(argv[2]), y = _wtoi(argv[3]), width = _wtoi(argv[4]),
              height = _wtoi(argv[5]);
    const bool child = argc > 6 && lstrcmpW(argv[6], L"child") == 0;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = main_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"ZandrelTestTarget";
    RegisterClassW(&wc);
    wc.lpfnWndProc = child_proc;
    wc.lpszClassName = L"ZandrelTestChild";
    RegisterClassW(&wc);
    s_main = CreateWindowExW(0, L"ZandrelTestTarget", argv[1], WS_OVERLAPPEDWINDOW, x, y, width,
                             height, nullptr, nullptr, instance, nullptr);
    if (!s_main) return 1;
    if (child) {
        RECT r;
        GetClientRect(s_main, &r);
        CreateWindowExW(0, L"ZandrelTestChild", L"Pane", WS_CHILD | WS_VISIBLE, 0, 0, r.right,
                        r.bottom, s_main, nullptr, instance, nullptr);
    }
    ShowWindow(s_main, SW_SHOWNORMAL);
    UpdateWindow(s_main);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    CreateThread(nullptr, 0, read_commands, nullptr, 0, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
