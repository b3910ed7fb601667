// The desktop on Windows: the Win32 API of the running session, with our own
// windows drawn by the GDI painter. Only this folder includes windows.h.
#pragma once

#include <memory>
#include <string>

#include "winsys/desktop.h"

namespace winsys::win32 {

// The desktop of the session the process runs in. Never fails: a Windows
// process always has one.
std::unique_ptr<winsys::Desktop> open_desktop();

// The process's command line as one UTF-8 string: the arguments after the
// program's name, split as CommandLineToArgvW splits them and joined with
// single spaces.
std::string command_line();

// Makes stdout and stderr reach the console the program was started from,
// when there is one: a GUI program has none of its own. Output that was
// redirected (to a file or a pipe) stays where it goes.
void attach_parent_console();

}  // namespace winsys::win32
