// What every painter does the same, whatever draws for it: premultiplied
// alpha, the pixels of a one-pixel line and of a dotted focus frame, the
// lines of a text, and copies of ARGB rows. Header-only, with no library
// behind it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "winsys/desktop.h"

namespace winsys::pixels {

inline uint32_t premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul(argb >> 16 & 0xFF) << 16 | mul(argb >> 8 & 0xFF) << 8 | mul(argb & 0xFF);
}

// Calls `put(x, y, width, height)` for the pixels from `a` to `b`, both
// included: one run for a horizontal or vertical line, Bresenham's steps for
// any other.
template <typename Put>
void line(Point a, Point b, Put&& put)
{
    if (a.y == b.y) {
        put(std::min(a.x, b.x), a.y, std::abs(b.x - a.x) + 1, 1);
        return;
    }
    if (a.x == b.x) {
        put(a.x, std::min(a.y, b.y), 1, std::abs(b.y - a.y) + 1);
        return;
    }
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    Point at = a;
    while (true) {
        put(at.x, at.y, 1, 1);
        if (at == b) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            at.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            at.y += sy;
        }
    }
}

// Calls `put(x, y, 1, 1)` for every other pixel of the outline just inside
// `r`: a pixel is set when its distance from the top-left corner, across plus
// down, is even, so the dots alternate along every edge and the corner pixel
// is always set.
template <typename Put>
void dotted_frame(Rect r, Put&& put)
{
    auto dot = [&](int x, int y) {
        if ((x - r.left + y - r.top) % 2 == 0) put(x, y, 1, 1);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
}

// The lines of `text`, split at "\r\n" and at a lone "\n".
inline std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        size_t end = nl;
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
}

// `width` x `height` ARGB pixels from rows of `stride` bytes, packed.
inline std::vector<uint32_t> copy_rows(const uint32_t* argb, int width, int height, int stride)
{
    std::vector<uint32_t> copy(static_cast<size_t>(width) * height);
    const auto* in = reinterpret_cast<const unsigned char*>(argb);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&copy[static_cast<size_t>(y) * width], in + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width) * 4);
    }
    return copy;
}

}  // namespace winsys::pixels
