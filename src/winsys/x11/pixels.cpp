// Pixels on the screen: presenting our windows' client images, the icon in
// the forms window managers read, and our own icon for a minimised window of
// ours when no window manager shows one (a 64 x 64 window near the
// bottom-left corner with the icon's picture and the caption under it, all
// times the scale; a double click on it restores the window).
#include <algorithm>
#include <cstring>

#include "winsys/painter.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// In the painter's units, each `m_scale` pixels.
constexpr int kIconWindowSize = 64;
constexpr int kIconMargin = 8;    // from the screen's left and bottom edges
constexpr int kPictureSize = 32;  // the picture, centred above the caption

// The caption broken at spaces into lines that fit `width`, at most two; what
// does not fit is clipped by the painter.
std::string wrap_caption(Painter& p, const std::string& caption, int width)
{
    std::string lines, line;
    int count = 1;
    size_t i = 0;
    while (i < caption.size()) {
        size_t end = caption.find(' ', i);
        if (end == std::string::npos) end = caption.size();
        const std::string word = caption.substr(i, end - i);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && p.text_size(longer).x > width && count < 2) {
            lines += line + "\r\n";
            line = word;
            ++count;
        } else {
            line = longer;
        }
        i = end + 1;
    }
    return lines + line;
}

int lowest_bit(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
int bit_count(uint32_t mask) { return __builtin_popcount(mask); }

}  // namespace

// --- Pixels
// ----------------------------------------------------------------------------------------

void X11Desktop::on_expose(const xcb_expose_event_t* ev)
{
    const Rect area{ev->x, ev->y, ev->x + ev->width, ev->y + ev->height};
    if (on_icon_menu_expose(ev)) return;
    if (xcb_window_t owner = icon_owner(ev->window)) {
        if (Ours* o = ours(owner)) paint_icon_window(*o, area);
        return;
    }
    if (!ours(ev->window)) return;
    Event e;
    e.type = Event::Type::expose;
    e.window = ev->window;
    e.area = area;
    queue_event(e);
}

void X11Desktop::present(NativeId id, const uint32_t* argb, int width, int height, int stride,
                         Rect dirty)
{
    Ours* o = ours(id);
    if (!o || !argb) return;
    const Rect area{std::max(0, dirty.left), std::max(0, dirty.top),
                    std::min({dirty.right, width, o->width}),
                    std::min({dirty.bottom, height, o->height})};
    if (area.empty()) return;
    put_pixels(static_cast<xcb_window_t>(id), argb, stride, area);
    flush();
}

// A colour (0xRRGGBB) as a pixel value of the root visual.
uint32_t X11Desktop::pixel_of(uint32_t rgb) const
{
    const uint32_t masks[3] = {m_format.red_mask, m_format.green_mask, m_format.blue_mask};
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t channel = (rgb >> (16 - 8 * c)) & 0xFF;
        const int bits = std::min(8, bit_count(masks[c]));
        v |= (channel >> (8 - bits)) << lowest_bit(masks[c]);
    }
    return v;
}

// Uploads `area` of an ARGB image (rows of `stride` bytes) to the same place in
// a drawable of the root depth, as ZPixmap PutImage requests that each stay
// under the server's maximum request length.
void X11Desktop::put_pixels(xcb_drawable_t d, const uint32_t* argb, int stride, Rect area)
{
    const int bpp = m_format.bits_per_pixel;
    // FIXME: servers of 8 bits or fewer per pixel (colour maps) are not drawn.
    if (bpp != 32 && bpp != 24 && bpp != 16) return;
    const int bytes_per_pixel = bpp / 8;
    const int pad = std::max(8, int{m_format.scanline_pad}) / 8;
    const size_t row_bytes = (size_t(area.width()) * bytes_per_pixel + pad - 1) / pad * pad;
    const size_t max_bytes = size_t(xcb_get_maximum_request_length(m_c)) * 4 - 32;
    const int rows_per_chunk =
        static_cast<int>(std::clamp<size_t>(max_bytes / row_bytes, 1, size_t(area.height())));

    const bool direct = bpp == 32 && !m_format.msb_first && m_format.red_mask == 0xFF0000 &&
                        m_format.green_mask == 0xFF00 && m_format.blue_mask == 0xFF;
    // Whole rows in the server's own format go out straight from the image;
    // anything else is converted through a buffer kept for the next time.
    const bool as_is = direct && area.left == 0 && size_t(stride) == row_bytes;
    if (!as_is && m_image.size() < row_bytes * rows_per_chunk) {
        m_image.resize(row_bytes * rows_per_chunk);
    }

    for (int y0 = area.top; y0 < area.bottom; y0 += rows_per_chunk) {
        const int rows = std::min(rows_per_chunk, area.bottom - y0);
        const uint8_t* data = m_image.data();
        if (as_is) data = reinterpret_cast<const uint8_t*>(argb) + size_t(y0) * size_t(stride);
        for (int r = 0; r < rows && !as_is; ++r) {
            const auto* src = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const uint8_t*>(argb) + size_t(y0 + r) * size_t(stride));
            uint8_t* dst = m_image.data() + size_t(r) * row_bytes;
            if (direct) {
                std::memcpy(dst, src + area.left, size_t(area.width()) * 4);
                continue;
            }
            for (int x = 0; x < area.width(); ++x) {
                const uint32_t v = pixel_of(src[area.left + x]);
                uint8_t* out = dst + size_t(x) * bytes_per_pixel;
                for (int b = 0; b < bytes_per_pixel; ++b) {
                    const int shift = m_format.msb_first ? 8 * (bytes_per_pixel - 1 - b) : 8 * b;
                    out[b] = static_cast<uint8_t>(v >> shift);
                }
            }
        }
        xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, m_gc, static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(area.left),
                      static_cast<int16_t>(y0), 0, m_format.depth,
                      static_cast<uint32_t>(row_bytes * rows), data);
    }
}

// The icon for window managers of both ages: _NET_WM_ICON (width, height, ARGB
// rows) and a pixmap with a mask in WM_HINTS.
void X11Desktop::set_icon(xcb_window_t w, Ours& o, const IconPixels& icon)
{
    if (!icon.argb || icon.width <= 0 || icon.height <= 0) return;
    const size_t count = size_t(icon.width) * size_t(icon.height);
    o.icon_width = icon.width;
    o.icon_height = icon.height;
    o.icon.assign(icon.argb, icon.argb + count);

    std::vector<uint32_t> data;
    data.reserve(count + 2);
    data.push_back(static_cast<uint32_t>(icon.width));
    data.push_back(static_cast<uint32_t>(icon.height));
    data.insert(data.end(), icon.argb, icon.argb + count);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_ewmh._NET_WM_ICON, XCB_ATOM_CARDINAL, 32,
                        static_cast<uint32_t>(data.size()), data.data());

    // The pixmap shows the picture over the dialog grey; the mask its opaque pixels.
    std::vector<uint32_t> over_grey(count);
    std::vector<xcb_point_t> opaque;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = icon.argb[i];
        const uint32_t a = p >> 24;
        auto blend = [&](int shift) {
            const uint32_t c = (p >> shift) & 0xFF;
            return ((c * a + 0xC0 * (255 - a)) / 255) << shift;
        };
        over_grey[i] = blend(16) | blend(8) | blend(0);
        if (a >= 128) {
            opaque.push_back(xcb_point_t{static_cast<int16_t>(i % size_t(icon.width)),
                                         static_cast<int16_t>(i / size_t(icon.width))});
        }
    }
    const auto iw = static_cast<uint16_t>(icon.width), ih = static_cast<uint16_t>(icon.height);
    o.icon_pixmap = xcb_generate_id(m_c);
    xcb_create_pixmap(m_c, m_format.depth, o.icon_pixmap, m_root, iw, ih);
    put_pixels(o.icon_pixmap, over_grey.data(), icon.width * 4,
               Rect{0, 0, icon.width, icon.height});

    o.icon_mask = xcb_generate_id(m_c);
    xcb_create_pixmap(m_c, 1, o.icon_mask, m_root, iw, ih);
    const xcb_gcontext_t gc = xcb_generate_id(m_c);
    uint32_t foreground = 0;
    xcb_create_gc(m_c, gc, o.icon_mask, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t all{0, 0, iw, ih};
    xcb_poly_fill_rectangle(m_c, o.icon_mask, gc, 1, &all);
    foreground = 1;
    xcb_change_gc(m_c, gc, XCB_GC_FOREGROUND, &foreground);
    if (!opaque.empty()) {
        xcb_poly_point(m_c, XCB_COORD_MODE_ORIGIN, o.icon_mask, gc,
                       static_cast<uint32_t>(opaque.size()), opaque.data());
    }
    xcb_free_gc(m_c, gc);
}

// --- Our own icon
// ---------------------------------------------------------------------------------

xcb_window_t X11Desktop::icon_owner(xcb_window_t icon_window) const
{
    if (!icon_window) return 0;
    for (const auto& [w, o] : m_ours) {
        if (o.icon_window == icon_window) return w;
    }
    return 0;
}

void X11Desktop::show_icon_window(Ours& o)
{
    if (!o.icon_window) {
        o.icon_window = xcb_generate_id(m_c);
        const Rect screen = screen_rect();
        const int size = kIconWindowSize * m_scale, margin = kIconMargin * m_scale;
        const uint32_t values[] = {m_screen->black_pixel,
                                   XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(
            m_c, XCB_COPY_FROM_PARENT, o.icon_window, m_root, static_cast<int16_t>(margin),
            static_cast<int16_t>(screen.bottom - margin - size), static_cast<uint16_t>(size),
            static_cast<uint16_t>(size), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        static constexpr char kClass[] = "zandrel\0Zandrel";
        xcb_icccm_set_wm_class(m_c, o.icon_window, sizeof kClass, kClass);
    }
    xcb_map_window(m_c, o.icon_window);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_c, o.icon_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Expose paints it.
}

void X11Desktop::hide_icon_window(Ours& o)
{
    if (o.icon_window) xcb_unmap_window(m_c, o.icon_window);
    if (m_icon_menu_owner && icon_owner(o.icon_window) == m_icon_menu_owner) hide_icon_menu();
}

// Draws the whole icon through the core's painter and uploads `area` of it.
void X11Desktop::paint_icon_window(const Ours& o, Rect area)
{
    if (!o.icon_window) return;
    const int pixels = kIconWindowSize * m_scale;
    auto surface = Surface::create(pixels, pixels);
    if (!surface) return;
    {
        const Rect all{0, 0, kIconWindowSize, kIconWindowSize};
        Painter p(*surface, {0, 0}, Rect{0, 0, pixels, pixels}, m_scale);
        p.fill(all, palette::grey);
        p.frame(all, palette::dark_grey);
        // Two lines of caption at the bottom, the picture centred in what is left.
        const std::string text = wrap_caption(p, o.caption, kIconWindowSize - 4);
        const int line = p.text_size("Ag").y;
        const int lines = text.find("\r\n") == std::string::npos ? 1 : 2;
        const int caption_top = std::max(kPictureSize + 1, kIconWindowSize - 1 - lines * line);
        const int picture_top = std::max(1, (caption_top - kPictureSize) / 2);
        if (!o.icon.empty()) {
            const Rect picture{(kIconWindowSize - kPictureSize) / 2, picture_top,
                               (kIconWindowSize + kPictureSize) / 2, picture_top + kPictureSize};
            if (o.icon_width == kPictureSize && o.icon_height == kPictureSize) {
                p.pixels({picture.left, picture.top}, o.icon.data(), o.icon_width, o.icon_height,
                         o.icon_width * 4);
            } else if (auto image = Image::from_argb(o.icon.data(), o.icon_width, o.icon_height,
                                                     o.icon_width * 4)) {
                p.image(picture, *image);
            }
        }
        const Rect caption{2, caption_top, kIconWindowSize - 2, kIconWindowSize - 1};
        p.text(caption, text, Align::center, palette::black, FontWeight::normal, false);
    }
    const Rect clipped{std::max(0, area.left), std::max(0, area.top), std::min(pixels, area.right),
                       std::min(pixels, area.bottom)};
    if (clipped.empty()) return;
    put_pixels(o.icon_window, surface->pixels(), surface->stride(), clipped);
    flush();
}

}  // namespace winsys::x11
