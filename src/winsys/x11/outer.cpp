// A top-level's outer rectangle: the frame's rectangle less the client's
// invisible margins, and back; margins as clients write them, checked.
#include "winsys/x11/outer.h"

namespace winsys::x11 {

Extents extents_of(std::span<const uint32_t> values, int limit)
{
    if (values.size() < 4) return {};
    for (size_t i = 0; i < 4; ++i) {
        // A negative value arrives as a CARDINAL past 2^31: larger than any limit.
        if (limit < 0 || values[i] > static_cast<uint32_t>(limit)) return {};
    }
    return Extents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                   static_cast<int>(values[2]), static_cast<int>(values[3])};
}

Rect outer_from_frame(Rect frame, Extents shadow)
{
    Rect outer = frame;
    if (shadow.left + shadow.right < frame.width()) {
        outer.left += shadow.left;
        outer.right -= shadow.right;
    }
    if (shadow.top + shadow.bottom < frame.height()) {
        outer.top += shadow.top;
        outer.bottom -= shadow.bottom;
    }
    return outer;
}

Rect frame_from_outer(Rect outer, Extents shadow)
{
    return Rect{outer.left - shadow.left, outer.top - shadow.top, outer.right + shadow.right,
                outer.bottom + shadow.bottom};
}

}  // namespace winsys::x11
