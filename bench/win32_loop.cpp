// The cheapest Win32 program that does Zandrel's watching: every 100 ms it
// reads the pointer, the F7 and CTRL keys and the target's rectangle, and
// nothing else. The benchmark sets Zandrel's idle tick beside it.
//   win32_loop.exe TITLE
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    HWND target = FindWindowW(nullptr, argv[1]);
    if (!target) return 1;
    ULONGLONG next = GetTickCount64() + 100;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now < next) {
            MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(next - now), QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            continue;
        }
        next += 100;
        POINT p;
        RECT r;
        GetCursorPos(&p);
        GetAsyncKeyState(VK_F7);
        GetAsyncKeyState(VK_CONTROL);
        GetWindowRect(target, &r);
    }
}
