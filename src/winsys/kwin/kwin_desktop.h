// The desktop on KDE Plasma under Wayland. No Wayland client can read the
// pointer or move another client's window there; the KWin script that ships
// with Zandrel can, and talks to this program over the session bus. Foreign
// windows, the pointer and the monitors come from it, the keys from KWin's
// global shortcuts; our own top-levels stay X11 windows, shown through
// XWayland by the desktop given to open_desktop.
#pragma once

#include <memory>
#include <string>

#include "winsys/desktop.h"

namespace winsys::kwin {

// The script's id, as System Settings and kwinrc name it.
extern const char kScriptName[];

// True on a Wayland session whose desktop is KDE.
bool wayland_session_of_kde();

// Opens the desktop over the script, with our own top-levels on `own` (which
// it takes only on success). Returns nullptr, with a one-line reason in
// `error`, when the script is not loaded or does not answer.
std::unique_ptr<Desktop> open_desktop(std::unique_ptr<Desktop>& own, std::string* error);

}  // namespace winsys::kwin
