// The desktop on a real X server: opens one XCB connection and offers the
// core's desktop interface over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "winsys/desktop.h"

namespace winsys::x11 {

// Connects to `display` (nullptr: $DISPLAY). Returns nullptr, with a one-line
// reason in `error`, when the display cannot be opened.
std::unique_ptr<winsys::Desktop> open_desktop(const char* display, std::string* error);

// From now on SIGINT, SIGTERM and SIGHUP reach the program through the desktop's
// wait() as Event::Type::terminate, instead of ending the process at once.
void deliver_signals(winsys::Desktop& desktop);

// The sequence number of a request that does nothing, sent on the desktop's
// connection now: two of them, less one, count the requests sent in between.
// For benchmarks and tests; 0 for another kind of desktop.
uint32_t request_probe(winsys::Desktop& desktop);

}  // namespace winsys::x11
