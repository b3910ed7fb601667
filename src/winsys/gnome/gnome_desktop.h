// The desktop on GNOME Shell under Wayland. No Wayland client can read the
// pointer or move another client's window there; the Shell extension that
// ships with Zandrel can, and answers on the session bus. Foreign windows, the
// pointer, the keys and the monitors come from it; our own top-levels stay X11
// windows, shown through XWayland by the desktop given to open_desktop.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "winsys/desktop.h"

namespace winsys::gnome {

// The extension's UUIDs, as `gnome-extensions enable` takes them: GNOME 43 and
// 44 load the legacy extension, GNOME 45 and later the ES module.
extern const char kExtensionUuidLegacy[];
extern const char kExtensionUuid[];

// The UUID of the extension that a GNOME Shell of `shell_version` (its
// ShellVersion, as "46.2") loads; nullptr when that is no version.
const char* extension_uuid_for(std::string_view shell_version);

// True on a Wayland session whose desktop is GNOME.
bool wayland_session_of_gnome();

// Opens the desktop over the extension, with our own top-levels on `own`
// (which it takes only on success). Returns nullptr, with a one-line reason in
// `error`, when no extension answers or it refuses this program.
std::unique_ptr<Desktop> open_desktop(std::unique_ptr<Desktop>& own, std::string* error);

}  // namespace winsys::gnome
