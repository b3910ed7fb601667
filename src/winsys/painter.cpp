// The painter on cairo and pango: ARGB surfaces, exact pixel shapes, decoded
// pictures and text in the dialog face (DejaVu Sans through fontconfig).
#include "winsys/painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "winsys/painter_pixels.h"

namespace winsys {

namespace {

// ---- RAII for the C resources ----------------------------------------------------------

struct SurfaceDestroy {
    // Drops one reference rather than freeing outright: a cairo context or source pattern that
    // still uses the surface holds a reference of its own.
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct GObjectUnref {
    // Takes void* so that one deleter serves the font map, the context and the layouts, which are
    // all GObjects.
    void operator()(void* o) const { g_object_unref(o); }
};
struct AttrListUnref {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};
struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct FontOptionsDestroy {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;
using FontMapPtr = std::unique_ptr<PangoFontMap, GObjectUnref>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListUnref>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, FontOptionsDestroy>;

// ---- Pixels ------------------------------------------------------------------------------

// Cairo keeps premultiplied alpha; the pixels we hand out and take in are straight.
using pixels::premultiply;
using pixels::split_lines;

// The inverse of premultiply, up to rounding. At alpha 128 a straight 200 is stored as (200 * 128
// + 127) / 255 = 100 and comes back as (100 * 255 + 64) / 128 = 199, so a round trip can be off by
// one.
uint32_t unpremultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    // Must come before the division below. A fully transparent pixel keeps no colour when
    // premultiplied, so there is nothing to recover.
    if (a == 0) return 0;
    // Adding a / 2 rounds to nearest. The cap at 255 keeps a channel larger than its alpha from
    // spilling into the channel beside it when the parts are shifted together.
    auto div = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | div(argb >> 16 & 0xFF) << 16 | div(argb >> 8 & 0xFF) << 8 | div(argb & 0xFF);
}

// A new ARGB32 cairo surface holding `argb` (straight alpha, rows of `stride` bytes).
SurfacePtr surface_from_argb(const uint32_t* argb, int width, int height, int stride)
{
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer. Callers of this function get null instead and must test for it.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    // Cairo picks its own row length, which may differ from the caller's, so each side steps
    // through its rows in bytes with its own stride.
    const int out_stride = cairo_image_surface_get_stride(s.get());
    const auto* in = reinterpret_cast<const unsigned char*>(argb);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(y) * stride);
        auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * out_stride);
        for (int x = 0; x < width; ++x) dst[x] = premultiply(src[x]);
    }
    // Tells cairo that the pixels were changed behind its back; without it, cairo could draw from
    // something it had cached earlier.
    cairo_surface_mark_dirty(s.get());
    return s;
}

void set_colour(cairo_t* cr, Color c)
{
    // Cairo wants channels from 0 to 1. Dividing by 255.0 keeps the fraction, so 192 gives about
    // 0.753; an integer division would turn everything below 255 into 0.
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Only adds to the current path. Nothing shows until the caller fills, which lets many rectangles
// go out in one fill.
void add_pixel_rect(cairo_t* cr, int x, int y, int w, int h) { cairo_rectangle(cr, x, y, w, h); }

// ---- Images --------------------------------------------------------------------------------

class PixelImage final : public Image {
public:
    // The empty image, 0 x 0 with a null surface, which the factories return in place of a null
    // pointer when their input is unusable.
    PixelImage() = default;
    // Holds the same picture twice: straight alpha in `argb` for readers, premultiplied in
    // `surface` for drawing. Nothing changes either one afterwards, so the two must agree when
    // they are passed in.
    PixelImage(std::vector<uint32_t> argb, int width, int height, SurfacePtr surface)
        : m_argb(std::move(argb)), m_width(width), m_height(height), m_surface(std::move(surface))
    {
    }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    const uint32_t* argb() const override { return m_argb.data(); }
    // Null for an empty image, so a caller has to check before drawing.
    cairo_surface_t* surface() const { return m_surface.get(); }

private:
    std::vector<uint32_t> m_argb;
    int m_width = 0;
    int m_height = 0;
    SurfacePtr m_surface;
};

// A read position over borrowed bytes. `data` must outlive the decoding, and `at` never passes
// `size`.
struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
};

// Cairo calls this repeatedly while decoding, and each call continues where the last one stopped.
// It delivers exactly `length` bytes or fails, so a truncated PNG ends in an error status.
cairo_status_t read_png_bytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<PngReader*>(closure);
    // Compares with what is left instead of adding `length` to `at`, so the test cannot overflow.
    if (r->size - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// ---- The default face --------------------------------------------------------------------

// The one size of all dialog text, in pixels. At 12 px DejaVu Sans every dialog
// line fits its control and a line is 15 px high; the bold face would overflow
// the widest status line, so the default weight is normal.
constexpr int kFontPixels = 12;
constexpr const char* kFontFamily = "DejaVu Sans";

// One font map and context for all threads, with their font descriptions. Pango
// objects are not thread-safe, so every use holds the lock.
class Fonts {
public:
    // Kept for the life of the process: fontconfig's caches behind the font map
    // are not meant to be torn down while anything may still draw.
    static Fonts& get()
    {
        // The language initialises a local static once even when several threads arrive together,
        // so no lock is needed to get here.
        static Fonts* s_fonts = new Fonts;
        return *s_fonts;
    }

    std::mutex& lock() { return m_lock; }

    // A layout in the default face of `weight`, `scale` times its size; the
    // caller holds the lock.
    LayoutPtr layout(FontWeight weight, int scale)
    {
        // A new layout for each call, so width, wrapping and alignment set by one caller do not
        // reach the next.
        LayoutPtr l(pango_layout_new(m_context.get()));
        const PangoFontDescription* face =
            weight == FontWeight::bold ? m_bold.get() : m_normal.get();
        if (scale == 1) {
            pango_layout_set_font_description(l.get(), face);
            return l;
        }
        FontDescriptionPtr larger(pango_font_description_copy(face));
        // Absolute sizes are in device units times PANGO_SCALE, so at scale 2 this is 12 * 2 = 24
        // pixels. The shared description stays untouched because the change is made on a copy.
        pango_font_description_set_absolute_size(larger.get(), kFontPixels * scale * PANGO_SCALE);
        // The layout keeps its own copy of the description, so `larger` can be freed on return.
        pango_layout_set_font_description(l.get(), larger.get());
        return l;
    }

private:
    // Members are initialised in the order they are declared, so the map must stay declared ahead
    // of the context that is created from it.
    Fonts()
        : m_map(pango_cairo_font_map_new()),
          m_context(pango_font_map_create_context(m_map.get())),
          m_normal(describe(PANGO_WEIGHT_NORMAL)),
          m_bold(describe(PANGO_WEIGHT_BOLD))
    {
        // Fixed options instead of the desktop's, so text looks the same everywhere.
        FontOptionsPtr options(cairo_font_options_create());
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_FULL);
        // Rounds glyph advances to whole pixels, so measured widths match what is drawn.
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_subpixel_order(options.get(), CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(m_context.get(), options.get());
        // Resolution only matters for sizes given in points; the faces here use absolute pixel
        // sizes and do not depend on it.
        pango_cairo_context_set_resolution(m_context.get(), 96.0);
    }

    static FontDescriptionPtr describe(PangoWeight weight)
    {
        FontDescriptionPtr d(pango_font_description_new());
        pango_font_description_set_family(d.get(), kFontFamily);
        pango_font_description_set_absolute_size(d.get(), kFontPixels * PANGO_SCALE);
        pango_font_description_set_weight(d.get(), weight);
        return d;
    }

    std::mutex m_lock;
    FontMapPtr m_map;
    ContextPtr m_context;
    FontDescriptionPtr m_normal;
    FontDescriptionPtr m_bold;
};

// One line as it is shown: "&&" becomes "&", and with `prefix` "&x" becomes x
// with an underline (byte ranges in `underlines`).
struct ShownLine {
    std::string text;
    // Start and end are byte offsets into `text`, after the markers are gone, not into the source
    // line; the end is exclusive.
    std::vector<std::pair<unsigned, unsigned>> underlines;
};

// For example "&Save && exit" with `prefix` gives the text "Save & exit" and one underline over
// bytes 0 to 1. Without `prefix` every ampersand stays as it is.
ShownLine shown_line(std::string_view line, bool prefix)
{
    ShownLine out;
    if (!prefix) {
        out.text = line;
        return out;
    }
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '&') {
            out.text += line[i];
            continue;
        }
        // Steps onto the character after the marker. A single "&" at the very end marks nothing
        // and is dropped.
        if (++i == line.size()) break;
        if (line[i] == '&') {
            out.text += '&';
            continue;
        }
        // The whole UTF-8 sequence of the marked character.
        size_t end = i + 1;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
        const auto start = static_cast<unsigned>(out.text.size());
        out.text.append(line.substr(i, end - i));
        out.underlines.emplace_back(start, static_cast<unsigned>(out.text.size()));
        // Stops on the last byte of the sequence because the loop's own increment moves past it.
        i = end - 1;
    }
    return out;
}

void set_line(PangoLayout* layout, const ShownLine& line)
{
    pango_layout_set_text(layout, line.text.data(), static_cast<int>(line.text.size()));
    // A fresh list for every line, even one without underlines, so that those of the previous line
    // are replaced when the layout is reused.
    AttrListPtr attrs(pango_attr_list_new());
    for (auto [start, end] : line.underlines) {
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = start;
        a->end_index = end;
        // The list takes ownership of the attribute, so it is not freed here. The layout in turn
        // takes its own reference to the list below.
        pango_attr_list_insert(attrs.get(), a);
    }
    pango_layout_set_attributes(layout, attrs.get());
}

// ---- Surfaces ----------------------------------------------------------------------------

class CairoSurface final : public Surface {
public:
    // A new cairo image is fully transparent; painting it grey makes every pixel opaque from the
    // start.
    CairoSurface(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
    {
        CairoPtr cr(cairo_create(m_surface.get()));
        set_colour(cr.get(), palette::grey);
        cairo_paint(cr.get());
    }
    int width() const override { return cairo_image_surface_get_width(m_surface.get()); }
    int height() const override { return cairo_image_surface_get_height(m_surface.get()); }
    int stride() const override { return cairo_image_surface_get_stride(m_surface.get()); }
    // Call this again after drawing instead of keeping an old pointer and reading on: the flush is
    // what guarantees that finished drawing has reached the memory.
    const uint32_t* pixels() override
    {
        cairo_surface_flush(m_surface.get());
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_surface.get()));
    }
    uint32_t pixel(int x, int y) override
    {
        // Outside the surface the result is 0, which a caller cannot tell from a black pixel.
        if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
        const auto* row =
            reinterpret_cast<const unsigned char*>(pixels()) + static_cast<size_t>(y) * stride();
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    cairo_surface_t* cairo() const { return m_surface.get(); }

private:
    SurfacePtr m_surface;
};

}  // namespace

// Decodes through cairo, redraws into a known format, then keeps both that surface and a
// straight-alpha copy. The result is never null; failure shows as a 0 x 0 image.
std::shared_ptr<Image> Image::from_png(const unsigned char* data, size_t size)
{
    if (!data || size == 0) return std::make_shared<PixelImage>();
    PngReader reader{data, size};
    // The reader can live on the stack because cairo finishes reading before this call returns.
    SurfacePtr decoded(cairo_image_surface_create_from_png_stream(read_png_bytes, &reader));
    if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) {
        return std::make_shared<PixelImage>();
    }
    const int w = cairo_image_surface_get_width(decoded.get());
    const int h = cairo_image_surface_get_height(decoded.get());
    // The decoder may give RGB24, whose high byte means nothing: redraw as ARGB32.
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    {
        CairoPtr cr(cairo_create(s.get()));
        // SOURCE copies colour and alpha as they are, where the default operator would blend.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr.get(), decoded.get(), 0, 0);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(s.get());
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    const unsigned char* data_out = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(data_out + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) argb[static_cast<size_t>(y) * w + x] = unpremultiply(row[x]);
    }
    return std::make_shared<PixelImage>(std::move(argb), w, h, std::move(s));
}

std::shared_ptr<Image> Image::from_argb(const uint32_t* argb, int width, int height, int stride)
{
    // A stride shorter than a row of four-byte pixels would make rows overlap, so it counts as bad
    // input like a null pointer or an empty size.
    if (!argb || width <= 0 || height <= 0 || stride < width * 4) {
        return std::make_shared<PixelImage>();
    }
    SurfacePtr s = surface_from_argb(argb, width, height, stride);
    if (!s) return std::make_shared<PixelImage>();
    return std::make_shared<PixelImage>(pixels::copy_rows(argb, width, height, stride), width,
                                        height, std::move(s));
}

std::unique_ptr<Surface> Surface::create(int width, int height)
{
    // Negative sizes become 0, so a caller still gets a surface object, just one without pixels.
    return std::make_unique<CairoSurface>(std::max(0, width), std::max(0, height));
}

// ---- Painter -------------------------------------------------------------------------------

struct Painter::Impl {
    CairoPtr cr;  // null when the surface is not one of ours or nothing is visible
    Point origin;
    int scale = 1;
};

// The order of the steps fixes the units: the clip is set before any transform and the translation
// before the scaling, so both clip and origin are in surface pixels. With origin (10, 20) and
// scale 2, unit (3, 4) starts at pixel (10 + 6, 20 + 8) = (16, 28).
Painter::Painter(Surface& surface, Point origin, Rect clip, int scale)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->origin = origin;
    // Keeps the scale at 1 or more; text_size divides by it.
    m_impl->scale = std::max(1, scale);
    auto* ours = dynamic_cast<CairoSurface*>(&surface);
    // Leaves the context null, which every drawing method tests first and then does nothing.
    // Measuring text still works, as it needs only the scale.
    if (!ours || clip.empty()) return;
    m_impl->cr.reset(cairo_create(ours->cairo()));
    cairo_t* cr = m_impl->cr.get();
    cairo_rectangle(cr, clip.left, clip.top, clip.width(), clip.height());
    cairo_clip(cr);
    cairo_translate(cr, origin.x, origin.y);
    if (m_impl->scale > 1) cairo_scale(cr, m_impl->scale, m_impl->scale);
    // Shapes land on whole pixels in palette colours: no antialiasing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // With the winding rule, pixel rectangles that overlap in one path are simply filled; the
    // even-odd rule would punch holes where two of them meet.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

Painter::~Painter() = default;

void Painter::fill(Rect r, Color c)
{
    cairo_t* cr = m_impl->cr.get();
    if (!cr || r.empty()) return;
    set_colour(cr, c);
    add_pixel_rect(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
}

void Painter::frame(Rect r, Color c)
{
    cairo_t* cr = m_impl->cr.get();
    if (!cr || r.empty()) return;
    set_colour(cr, c);
    const int w = r.width(), h = r.height();
    // A rectangle this thin is all outline, and h - 2 below would leave no side or a negative one.
    if (w <= 2 || h <= 2) {
        add_pixel_rect(cr, r.left, r.top, w, h);
    } else {
        // The top and bottom runs own the corners and the sides fill the rows between, so no pixel
        // is added twice. A 5 x 4 frame takes 5 + 5 + 2 + 2 = 14 pixels.
        add_pixel_rect(cr, r.left, r.top, w, 1);
        add_pixel_rect(cr, r.left, r.bottom - 1, w, 1);
        add_pixel_rect(cr, r.left, r.top + 1, 1, h - 2);
        add_pixel_rect(cr, r.right - 1, r.top + 1, 1, h - 2);
    }
    cairo_fill(cr);
}

namespace {

// Adds the pixels from `a` to `b`, both included, to the path.
void add_line(cairo_t* cr, Point a, Point b)
{
    pixels::line(a, b, [cr](int x, int y, int w, int h) { add_pixel_rect(cr, x, y, w, h); });
}

}  // namespace

void Painter::line(Point a, Point b, Color c)
{
    cairo_t* cr = m_impl->cr.get();
    if (!cr) return;
    set_colour(cr, c);
    add_line(cr, a, b);
    cairo_fill(cr);
}

void Painter::dotted_frame(Rect r, Color c)
{
    cairo_t* cr = m_impl->cr.get();
    if (!cr || r.empty()) return;
    set_colour(cr, c);
    // Before "::" the name lookup ignores functions, so `pixels` is the namespace here and not the
    // method Painter::pixels.
    pixels::dotted_frame(r, [cr](int x, int y, int w, int h) { add_pixel_rect(cr, x, y, w, h); });
    cairo_fill(cr);
}

void Painter::polygon(const Point* points, int count, Color c)
{
    cairo_t* cr = m_impl->cr.get();
    if (!cr || !points || count < 1) return;
    set_colour(cr, c);
    // The inside through the pixel centres, then the edges themselves, so that a
    // shape covers the pixels of its outline the same on every side.
    if (count >= 3) {
        // Adding 0.5 moves each corner from the pixel's top-left to its centre.
        cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
        for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // The modulo closes the outline from the last point to the first. With a single point it pairs
    // the point with itself, which draws one pixel.
    for (int i = 0; i < count; ++i) add_line(cr, points[i], points[(i + 1) % count]);
    cairo_fill(cr);
}

namespace {

// Paints `picture` (of `width` x `height` pixels) scaled smoothly to fill `dst`.
void paint_scaled(cairo_t* cr, cairo_surface_t* picture, int width, int height, Rect dst)
{
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, dst.left, dst.top);
    cairo_matrix_scale(&m, static_cast<double>(dst.width()) / width,
                       static_cast<double>(dst.height()) / height);
    // A pattern matrix maps from the drawing to the picture, so the picture-to-`dst` matrix built
    // above has to be inverted. For a picture 16 wide in a `dst` at 10 that is 32 wide, picture x
    // 4 lands at 10 + 4 * 2 = 18, and the inverse takes 18 back to 4. The divisors must not be
    // zero, which Painter::image checks.
    cairo_matrix_invert(&m);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // Edge pixels repeat outwards instead of fading into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    add_pixel_rect(cr, dst.left, dst.top, dst.width(), dst.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

// Paints `picture` with `per_unit` of its pixels to a unit, its top-left
// corner at `at`, each pixel exact.
void paint_exact(cairo_t* cr, cairo_surface_t* picture, int width, int height, Point at,
                 int per_unit)
{
    cairo_save(cr);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, per_unit, per_unit);
    // Built directly in the drawing-to-picture direction, so there is no inversion: the
    // translation applies first, then the scale. With `at.x` 5 and `per_unit` 2, unit 5.5 reads
    // picture x 1 and unit 6 reads x 2.
    cairo_matrix_translate(&m, -at.x, -at.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, at.x, at.y, static_cast<double>(width) / per_unit,
                    static_cast<double>(height) / per_unit);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

void Painter::image(Rect dst, const Image& image)
{
    cairo_t* cr = m_impl->cr.get();
    const auto* ours = dynamic_cast<const PixelImage*>(&image);
    if (!cr || dst.empty() || !ours || !ours->surface() || image.width() <= 0 ||
        image.height() <= 0) {
        return;
    }
    const int s = m_impl->scale;
    const Point at{dst.left, dst.top};
    // The test is in surface pixels: at scale 2 a 32 x 32 picture in a 16 x 16 `dst` is drawn one
    // to one, without any filtering.
    if (dst.width() * s == image.width() && dst.height() * s == image.height()) {
        paint_exact(cr, ours->surface(), image.width(), image.height(), at, s);
    } else if (s == 1) {
        paint_scaled(cr, ours->surface(), image.width(), image.height(), dst);
    } else {
        // The picture as it shows at scale 1, then each of its pixels enlarged.
        SurfacePtr shown(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dst.width(), dst.height()));
        if (cairo_surface_status(shown.get()) != CAIRO_STATUS_SUCCESS) return;
        {
            // The inner block ends this context before its surface serves as a source.
            CairoPtr at_one(cairo_create(shown.get()));
            cairo_set_antialias(at_one.get(), CAIRO_ANTIALIAS_NONE);
            paint_scaled(at_one.get(), ours->surface(), image.width(), image.height(),
                         Rect{0, 0, dst.width(), dst.height()});
        }
        // One picture pixel per unit; the painter's own transform then enlarges each to a square
        // of `scale` pixels.
        paint_exact(cr, shown.get(), dst.width(), dst.height(), at, 1);
    }
}

void Painter::pixels(Point dst, const uint32_t* argb, int width, int height, int stride)
{
    cairo_t* cr = m_impl->cr.get();
    if (!cr || !argb || width <= 0 || height <= 0 || stride < width * 4) return;
    // Converts to a premultiplied copy on every call, so the caller may reuse its buffer as soon
    // as this returns.
    SurfacePtr s = surface_from_argb(argb, width, height, stride);
    if (!s) return;
    cairo_save(cr);
    cairo_set_source_surface(cr, s.get(), dst.x, dst.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    add_pixel_rect(cr, dst.x, dst.y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Painter::text(Rect box, std::string_view utf8, Align align, Color c, FontWeight weight,
                   bool prefix, Wrap wrap)
{
    cairo_t* cr = m_impl->cr.get();
    if (!cr || box.empty() || utf8.empty()) return;
    const int s = m_impl->scale;
    Fonts& fonts = Fonts::get();
    // Declared ahead of the layout so that it is destroyed after it: the layout must be released
    // while the lock is still held.
    std::lock_guard guard(fonts.lock());
    LayoutPtr layout = fonts.layout(weight, s);
    cairo_save(cr);
    add_pixel_rect(cr, box.left, box.top, box.width(), box.height());
    // Set while the painter's scaling is still in force, because the box is in units here. It
    // narrows the existing clip, and the final restore undoes it.
    cairo_clip(cr);
    // Text is laid out in the surface's own pixels, in the face at its larger
    // size, so that it is hinted for the pixels it lands on.
    cairo_identity_matrix(cr);
    cairo_translate(cr, m_impl->origin.x, m_impl->origin.y);
    // From here on the box is in surface pixels relative to the origin, the same space as the
    // layout's measurements.
    box = Rect{box.left * s, box.top * s, box.right * s, box.bottom * s};
    set_colour(cr, c);
    int y = box.top;
    if (wrap == Wrap::words) {
        // Pango breaks the line between words and aligns each piece in the box.
        pango_layout_set_width(layout.get(), box.width() * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
        pango_layout_set_alignment(layout.get(), align == Align::left    ? PANGO_ALIGN_LEFT
                                                 : align == Align::right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_CENTER);
    }
    for (std::string_view line : split_lines(utf8)) {
        // Lines starting below the box are skipped; one that starts inside and runs over is cut by
        // the clip.
        if (y >= box.bottom) break;
        set_line(layout.get(), shown_line(line, prefix));
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout.get(), &w, &h);
        const int x = wrap == Wrap::words     ? box.left
                      : align == Align::left  ? box.left
                      : align == Align::right ? box.right - w
                                              : box.left + (box.width() - w) / 2;
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout.get());
        // Advances by the measured height, which covers all the pieces of a wrapped line.
        y += h;
    }
    pango_layout_set_width(layout.get(), -1);
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
    cairo_restore(cr);
}

// Measures at the scaled size and converts back to units. The text is taken as it stands: an "&"
// marker counts as a character here, though `text` may hide it.
Point Painter::text_size(std::string_view utf8, FontWeight weight)
{
    const int s = m_impl->scale;
    Fonts& fonts = Fonts::get();
    std::lock_guard guard(fonts.lock());
    LayoutPtr layout = fonts.layout(weight, s);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    // Rounds up so the text fits in the size reported: 25 pixels at scale 2 become (25 + 1) / 2 =
    // 13 units.
    return Point{(w + s - 1) / s, (h + s - 1) / s};
}

bool write_png(const char* path, const uint32_t* argb, int width, int height, int stride)
{
    if (!path || !argb || width <= 0 || height <= 0 || stride < width * 4) return false;
    SurfacePtr s = surface_from_argb(argb, width, height, stride);
    // A failed surface stops here before anything is written; otherwise cairo's status covers both
    // encoding and file errors.
    return s && cairo_surface_write_to_png(s.get(), path) == CAIRO_STATUS_SUCCESS;
}

}  // namespace winsys
