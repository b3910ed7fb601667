// The scale of our own windows from the X resources that xrdb and the
// desktops' settings daemons put on the root (RESOURCE_MANAGER). No XCB here,
// so the reading can be tested on its own.
#pragma once

#include <string_view>

namespace winsys::x11 {

// The largest scale we draw at: 768 dpi, far beyond any screen made, and a
// dialog still small enough to allocate.
constexpr int kMaxScale = 8;

// The scale for the text of RESOURCE_MANAGER: round(Xft.dpi / 96), at least 1
// and at most kMaxScale; 1 when Xft.dpi is not there or is not a number.
// Where the resource stands more than once, the last one counts.
int scale_from_resources(std::string_view resources);

}  // namespace winsys::x11
