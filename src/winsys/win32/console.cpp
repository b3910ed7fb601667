// The process's side of Windows: its command line, split and joined as the
// other builds join argv, and the console it was started from.
#include "winsys/win32/win32_impl.h"
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>

#include "winsys/win32/win32_desktop.h"

namespace winsys::win32 {

std::string command_line()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return {};
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += narrow(argv[i]);
    }
    LocalFree(argv);
    return joined;
}

namespace {

bool usable(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void attach_parent_console()
{
    // A parent that redirected our output (a script, a pipe) has given us
    // handles already: the C library writes to them.
    if (usable(STD_OUTPUT_HANDLE) && usable(STD_ERROR_HANDLE)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!usable(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
    if (!usable(STD_ERROR_HANDLE)) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace winsys::win32
