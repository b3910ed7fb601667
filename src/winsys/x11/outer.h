// A top-level's outer rectangle from what X says about it: the rectangle of
// the frame that holds it, and the invisible margins (a shadow) that a client
// drawing its own frame keeps around what it shows. No XCB here, so the
// arithmetic and the checks on what clients write can be tested on their own.
#pragma once

#include <cstdint>
#include <span>

#include "winsys/desktop.h"

namespace winsys::x11 {

// Margins on the four sides, in the order _NET_FRAME_EXTENTS and
// _GTK_FRAME_EXTENTS give them.
struct Extents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const Extents&) const = default;
};

// The four CARDINALs of such a property (left, right, top, bottom), as some
// client wrote them. Anything else (missing, too short, another format) or any
// value that is negative as a 32-bit number or larger than `limit` (the
// screen) gives no margins at all: the property belongs to the client, and no
// garbage in it may move a window or the corners computed from it.
Extents extents_of(std::span<const uint32_t> values, int limit);

// The outer rectangle of a top-level whose frame (the root's child that holds
// it, X border included; without a window manager the window itself) has the
// X rectangle `frame`, and whose client draws nothing in the margins `shadow`
// (_GTK_FRAME_EXTENTS): the frame less the margins, so the visible window is
// what is hit, moved and put back. Margins that would leave nothing of the
// window on an axis count for nothing on that axis.
Rect outer_from_frame(Rect frame, Extents shadow);

// The frame's X rectangle that shows the outer rectangle `outer`.
Rect frame_from_outer(Rect outer, Extents shadow);

}  // namespace winsys::x11
