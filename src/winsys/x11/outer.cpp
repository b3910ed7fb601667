// A top-level's outer rectangle: the frame's rectangle less what of it shows
// nothing (a window manager's invisible border, a client's shadow), and back;
// margins as clients and window managers write them, checked.
#include "winsys/x11/outer.h"

namespace winsys::x11 {

std::optional<Extents> read_extents(std::span<const uint32_t> values, int limit)
{
    if (values.size() < 4) return std::nullopt;
    for (size_t i = 0; i < 4; ++i) {
        // A negative value arrives as a CARDINAL past 2^31: larger than any limit.
        if (limit < 0 || values[i] > static_cast<uint32_t>(limit)) return std::nullopt;
    }
    return Extents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                   static_cast<int>(values[2]), static_cast<int>(values[3])};
}

Extents extents_of(std::span<const uint32_t> values, int limit)
{
    return read_extents(values, limit).value_or(Extents{});
}

Extents invisible_border(Rect frame, Rect client, std::optional<Extents> drawn)
{
    if (!drawn) return {};
    const Extents margin{client.left - frame.left, frame.right - client.right,
                         client.top - frame.top, frame.bottom - client.bottom};
    if (margin == Extents{})
        return Extents{-drawn->left, -drawn->right, -drawn->top, -drawn->bottom};
    const auto fits = [](int said, int room) { return said >= 0 && said <= room; };
    if (!fits(drawn->left, margin.left) || !fits(drawn->right, margin.right) ||
        !fits(drawn->top, margin.top) || !fits(drawn->bottom, margin.bottom))
        return {};
    return Extents{margin.left - drawn->left, margin.right - drawn->right, margin.top - drawn->top,
                   margin.bottom - drawn->bottom};
}

Extents unseen_margins(Rect frame, Extents invisible, Extents shadow)
{
    Extents unseen = invisible;
    const int width = frame.width() - invisible.left - invisible.right;
    const int height = frame.height() - invisible.top - invisible.bottom;
    if (shadow.left + shadow.right < width) {
        unseen.left += shadow.left;
        unseen.right += shadow.right;
    }
    if (shadow.top + shadow.bottom < height) {
        unseen.top += shadow.top;
        unseen.bottom += shadow.bottom;
    }
    return unseen;
}

Rect outer_from_frame(Rect frame, Extents unseen)
{
    return Rect{frame.left + unseen.left, frame.top + unseen.top, frame.right - unseen.right,
                frame.bottom - unseen.bottom};
}

Rect frame_from_outer(Rect outer, Extents unseen)
{
    return Rect{outer.left - unseen.left, outer.top - unseen.top, outer.right + unseen.right,
                outer.bottom + unseen.bottom};
}

}  // namespace winsys::x11
