// A top-level's outer rectangle from what X says about it: the rectangle of
// the frame that holds it, the invisible border a window manager may keep
// around what it draws (the frame's margin around the client beyond
// _NET_FRAME_EXTENTS) or the decoration it draws outside the frame window
// (KWin 6 under XWayland), and the invisible margins (a shadow) that a client
// drawing its own frame keeps around what it shows. No XCB here, so the
// arithmetic and the checks on what clients write can be tested on their own.
#pragma once

#include <cstdint>
#include <optional>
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
// screen) gives nullopt: the property belongs to the client, and no garbage
// in it may move a window or the corners computed from it.
std::optional<Extents> read_extents(std::span<const uint32_t> values, int limit);
// The same, with no margins at all for nullopt.
Extents extents_of(std::span<const uint32_t> values, int limit);

// The part of the frame `frame` (the root's child that holds the client, X
// border included) that shows nothing: on each side, the frame's margin
// around `client` (its rectangle on the screen, X border included) less what
// the window manager says it draws there (`drawn`, _NET_FRAME_EXTENTS).
// Believed only when, on every side, what it says it draws is at least 0 and
// at most the frame's margin; otherwise (no property, a client's own value, a
// frame not laid out yet) there is no invisible border and the frame is what
// shows. A frame window that holds its client exactly, where the window
// manager says it draws a decoration, has that decoration outside it (KWin 6
// draws it in the compositor, not in an X window): the border is then
// negative, the extents reaching out of the frame.
Extents invisible_border(Rect frame, Rect client, std::optional<Extents> drawn);

// What of the frame's rectangle shows nothing: the invisible border (negative
// where a decoration shows outside the frame window), and within the client
// the `shadow` it draws nothing in (_GTK_FRAME_EXTENTS). A shadow that would
// leave nothing of the window on an axis counts for nothing on that axis.
Extents unseen_margins(Rect frame, Extents invisible, Extents shadow);

// The outer rectangle, the visible window, of a frame whose margins `unseen`
// show nothing: what is hit, hidden, moved and put back.
Rect outer_from_frame(Rect frame, Extents unseen);

// The frame's X rectangle that shows the outer rectangle `outer`.
Rect frame_from_outer(Rect outer, Extents unseen);

}  // namespace winsys::x11
