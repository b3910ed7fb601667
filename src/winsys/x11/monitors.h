// Work areas from struts: the edges of the root that panels and docks reserve
// (_NET_WM_STRUT_PARTIAL, or the older _NET_WM_STRUT), and what is left of
// each monitor once those that touch it are taken off.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "winsys/desktop.h"

namespace winsys::x11 {

// What one window reserves: a width from each edge of the root, and the first
// and last row (left and right) or column (top and bottom) that it spans.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int left_start_y = 0, left_end_y = 0;
    int right_start_y = 0, right_end_y = 0;
    int top_start_x = 0, top_end_x = 0;
    int bottom_start_x = 0, bottom_end_x = 0;
    bool operator==(const Strut&) const = default;
};

// The strut of a window from its two properties' values: the twelve of the
// partial one when it has them, else the four of the older one, which span
// the whole edge. nullopt when neither reserves anything.
std::optional<Strut> strut_of(std::span<const uint32_t> partial, std::span<const uint32_t> plain,
                              Rect root);

// `monitor` less the struts that touch it: a strut counts for the monitor in
// which its inner edge lies and whose span it meets. Struts count from the
// root's edges, so a panel at the bottom of a monitor shorter than the root
// reserves that monitor's share and the height below it.
Rect work_area(Rect monitor, Rect root, const std::vector<Strut>& struts);

}  // namespace winsys::x11
