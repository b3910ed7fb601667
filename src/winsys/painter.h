// The one small painter that every window of ours draws through: filled and
// framed rectangles, lines, bitmaps and text in a box. Only painter.cpp sees
// cairo and pango, so another platform can bring its own painter.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "winsys/desktop.h"

namespace winsys {

struct Color {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};

// The classic sixteen-colour palette that the chiseled-grey look is drawn in.
namespace palette {
constexpr Color black{0, 0, 0};
constexpr Color white{255, 255, 255};
constexpr Color grey{192, 192, 192};       // dialog face
constexpr Color dark_grey{128, 128, 128};  // shadows
constexpr Color blue{0, 0, 255};
constexpr Color red{255, 0, 0};
constexpr Color green{0, 128, 0};
constexpr Color navy{0, 0, 128};
}  // namespace palette

// A decoded picture (from a PNG file's bytes) that the painter can draw.
class Image {
public:
    // Decodes PNG bytes; an image that cannot be decoded is empty (0 x 0).
    static std::shared_ptr<Image> from_png(const unsigned char* data, size_t size);
    // Copies ARGB pixels (rows of `stride` bytes).
    static std::shared_ptr<Image> from_argb(const uint32_t* argb, int width, int height,
                                            int stride);
    virtual ~Image() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // ARGB pixels, alpha in the high byte, rows top to bottom, width * height of them.
    virtual const uint32_t* argb() const = 0;
};

// The pixels of one top-level window of ours: an ARGB image the size of its
// client area.
class Surface {
public:
    static std::unique_ptr<Surface> create(int width, int height);
    virtual ~Surface() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual const uint32_t* pixels() = 0;  // flushed, rows of stride() bytes
    virtual int stride() const = 0;
    // Reads one pixel as 0xRRGGBB (for tests and the simulated screen).
    virtual uint32_t pixel(int x, int y) = 0;
};

enum class Align { left, center, right };
enum class FontWeight { normal, bold };
enum class Wrap { none, words };

// Draws on a surface with an origin (a control's top-left corner inside the
// top-level) and a clip rectangle in the surface's pixels. The drawing calls
// take coordinates relative to the origin in units of `scale` pixels: at scale
// 2 every unit is a square of 2 x 2 pixels, so shapes and lines keep their
// look pixel for pixel, only larger, and text is set at twice its size.
class Painter {
public:
    Painter(Surface& surface, Point origin, Rect clip, int scale = 1);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void fill(Rect r, Color c);
    // One-pixel outline just inside `r`.
    void frame(Rect r, Color c);
    // One-pixel line from `a` to `b`, both ends included; horizontal or vertical.
    void line(Point a, Point b, Color c);
    // Every other pixel of a one-pixel outline just inside `r` (a focus frame).
    void dotted_frame(Rect r, Color c);
    // Fills the polygon through the given points (for diamonds, triangles and ticks).
    void polygon(const Point* points, int count, Color c);
    // Draws `image` scaled to fill `dst`: its own pixels when it is exactly the
    // size of `dst` in surface pixels; otherwise scaled to the size of `dst` in
    // units and then each of those pixels made a square of `scale` pixels, so a
    // picture stays as crisp at scale 2 as at scale 1.
    void image(Rect dst, const Image& image);
    // Copies ARGB pixels with their top-left corner at `dst` (alpha blended),
    // one pixel per unit.
    void pixels(Point dst, const uint32_t* argb, int width, int height, int stride);
    // Text in the default face. Lines are split at "\r\n" (and "\n"); each line is
    // aligned in the box horizontally; the block starts at the box's top. With
    // Wrap::words a line too long for the box breaks between words, as static
    // text does. Text that does not fit is clipped to the box. `prefix` true
    // draws "&x" as x underlined.
    void text(Rect box, std::string_view utf8, Align align, Color c,
              FontWeight weight = FontWeight::normal, bool prefix = true, Wrap wrap = Wrap::none);
    // Size of a single line of text in the default face, in units (rounded up).
    Point text_size(std::string_view utf8, FontWeight weight = FontWeight::normal);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Writes a surface (or any ARGB pixels) as a PNG file; false on failure.
bool write_png(const char* path, const uint32_t* argb, int width, int height, int stride);

}  // namespace winsys
