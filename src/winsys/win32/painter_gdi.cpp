// The painter on GDI: surfaces are 32-bit top-down DIB sections, shapes are
// set pixel by pixel (exact, in palette colours), pictures are decoded by the
// system's own codecs (WIC) and drawn with AlphaBlend, and text goes through
// DrawTextW in Tahoma, a face every Windows and wine have.
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "winsys/painter.h"
#include "winsys/painter_pixels.h"
#include "winsys/win32/win32_impl.h"

namespace winsys {

using win32::widen;

namespace {

// ---- COM and WIC ------------------------------------------------------------------------

template <typename T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr()
    {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The imaging factory, made once; nullptr where WIC cannot be had.
IWICImagingFactory* imaging()
{
    static IWICImagingFactory* s_factory = [] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IWICImagingFactory* f = nullptr;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&f)))) {
            return static_cast<IWICImagingFactory*>(nullptr);
        }
        return f;
    }();
    return s_factory;
}

// ---- Pixels -------------------------------------------------------------------------------

using pixels::premultiply;

// `src` (straight alpha) over `dst`, which is opaque.
uint32_t blend(uint32_t dst, uint32_t src)
{
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    auto mix = [a](uint32_t d, uint32_t s) { return (s * a + d * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix(dst >> 16 & 0xFF, src >> 16 & 0xFF) << 16 |
           mix(dst >> 8 & 0xFF, src >> 8 & 0xFF) << 8 | mix(dst & 0xFF, src & 0xFF);
}

uint32_t argb_of(Color c) { return 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

// A top-down 32-bit DIB section and the memory DC it is selected into.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;

    Dib(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = std::max(w, 1);
        info.bmiHeader.biHeight = -std::max(h, 1);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        if (bitmap && dc) {
            old = SelectObject(dc, bitmap);
            bits = static_cast<uint32_t*>(p);
        }
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    ~Dib()
    {
        if (dc && old) SelectObject(dc, old);
        if (dc) DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
    }
};

// ---- Images ---------------------------------------------------------------------------------

class PixelImage final : public Image {
public:
    PixelImage() = default;
    PixelImage(std::vector<uint32_t> argb, int width, int height)
        : m_argb(std::move(argb)), m_width(width), m_height(height)
    {
    }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    const uint32_t* argb() const override { return m_argb.data(); }

    // The picture premultiplied in a DIB, as AlphaBlend takes it; made once.
    const Dib* premultiplied() const
    {
        if (!m_dib && m_width > 0 && m_height > 0) {
            m_dib = std::make_unique<Dib>(m_width, m_height);
            if (!m_dib->bits) return nullptr;
            for (size_t i = 0; i < m_argb.size(); ++i) m_dib->bits[i] = premultiply(m_argb[i]);
        }
        return m_dib && m_dib->bits ? m_dib.get() : nullptr;
    }

private:
    std::vector<uint32_t> m_argb;
    int m_width = 0;
    int m_height = 0;
    mutable std::unique_ptr<Dib> m_dib;
};

// ---- The default face ---------------------------------------------------------------------

// 12 px Tahoma: a line is 15 px high, as the dialog's statics expect, and every
// dialog text fits its control.
constexpr int kFontPixels = 12;
constexpr wchar_t kFontFamily[] = L"Tahoma";

// One font per weight and scale, kept for the life of the process.
HFONT font(FontWeight weight, int scale)
{
    static HFONT s_fonts[2][8] = {};
    const int w = weight == FontWeight::bold ? 1 : 0;
    const int s = std::clamp(scale, 1, 8);
    HFONT& f = s_fonts[w][s - 1];
    if (!f) {
        f = CreateFontW(-kFontPixels * s, 0, 0, 0, w ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, kFontFamily);
    }
    return f;
}

// ---- Surfaces -----------------------------------------------------------------------------

class DibSurface final : public Surface {
public:
    DibSurface(int width, int height) : m_dib(width, height)
    {
        if (m_dib.bits) {
            std::fill(m_dib.bits, m_dib.bits + static_cast<size_t>(width) * height,
                      argb_of(palette::grey));
        }
    }
    int width() const override { return m_dib.bits ? m_dib.width : 0; }
    int height() const override { return m_dib.bits ? m_dib.height : 0; }
    int stride() const override { return width() * 4; }
    const uint32_t* pixels() override
    {
        GdiFlush();
        return m_dib.bits;
    }
    uint32_t pixel(int x, int y) override
    {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
        return pixels()[static_cast<size_t>(y) * width() + x] & 0xFFFFFF;
    }
    Dib& dib() { return m_dib; }

private:
    Dib m_dib;
};

}  // namespace

std::shared_ptr<Image> Image::from_png(const unsigned char* data, size_t size)
{
    IWICImagingFactory* wic = imaging();
    if (!data || size == 0 || size > 0x7FFFFFFF || !wic) return std::make_shared<PixelImage>();
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> bgra;
    UINT w = 0, h = 0;
    if (FAILED(wic->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) ||
        FAILED(wic->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                            decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) ||
        FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, bgra.out())) ||
        FAILED(bgra->GetSize(&w, &h)) || w == 0 || h == 0 || w > 0x4000 || h > 0x4000) {
        return std::make_shared<PixelImage>();
    }
    // Straight blue, green, red and alpha bytes: ARGB words as they lie in memory.
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    if (FAILED(bgra->CopyPixels(nullptr, w * 4, static_cast<UINT>(argb.size() * 4),
                                reinterpret_cast<BYTE*>(argb.data())))) {
        return std::make_shared<PixelImage>();
    }
    return std::make_shared<PixelImage>(std::move(argb), static_cast<int>(w), static_cast<int>(h));
}

std::shared_ptr<Image> Image::from_argb(const uint32_t* argb, int width, int height, int stride)
{
    if (!argb || width <= 0 || height <= 0 || stride < width * 4) {
        return std::make_shared<PixelImage>();
    }
    return std::make_shared<PixelImage>(pixels::copy_rows(argb, width, height, stride), width,
                                        height);
}

std::unique_ptr<Surface> Surface::create(int width, int height)
{
    return std::make_unique<DibSurface>(std::max(0, width), std::max(0, height));
}

// ---- Painter ----------------------------------------------------------------------------------

struct Painter::Impl {
    DibSurface* surface = nullptr;  // null when the surface is not one of ours or nothing shows
    Point origin;
    Rect clip;  // in surface pixels, inside the surface
    int scale = 1;
    int saved_dc = 0;

    // Sets the pixels of a rectangle given in units, clipped.
    void put(int x, int y, int w, int h, uint32_t argb)
    {
        const int s = scale;
        const Rect r{std::max(origin.x + x * s, clip.left), std::max(origin.y + y * s, clip.top),
                     std::min(origin.x + (x + w) * s, clip.right),
                     std::min(origin.y + (y + h) * s, clip.bottom)};
        if (r.empty()) return;
        uint32_t* bits = surface->dib().bits;
        const int stride = surface->dib().width;
        for (int py = r.top; py < r.bottom; ++py) {
            std::fill(bits + static_cast<size_t>(py) * stride + r.left,
                      bits + static_cast<size_t>(py) * stride + r.right, argb);
        }
    }
    HDC dc() { return surface->dib().dc; }
};

Painter::Painter(Surface& surface, Point origin, Rect clip, int scale)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->origin = origin;
    m_impl->scale = std::max(1, scale);
    auto* ours = dynamic_cast<DibSurface*>(&surface);
    if (!ours || !ours->dib().bits) return;
    clip = Rect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, ours->width()),
                std::min(clip.bottom, ours->height())};
    if (clip.empty()) return;
    m_impl->surface = ours;
    m_impl->clip = clip;
    HDC dc = m_impl->dc();
    m_impl->saved_dc = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetBkMode(dc, TRANSPARENT);
}

Painter::~Painter()
{
    if (m_impl->surface) {
        GdiFlush();
        RestoreDC(m_impl->dc(), m_impl->saved_dc);
    }
}

void Painter::fill(Rect r, Color c)
{
    if (!m_impl->surface || r.empty()) return;
    GdiFlush();
    m_impl->put(r.left, r.top, r.width(), r.height(), argb_of(c));
}

void Painter::frame(Rect r, Color c)
{
    if (!m_impl->surface || r.empty()) return;
    GdiFlush();
    const uint32_t v = argb_of(c);
    const int w = r.width(), h = r.height();
    if (w <= 2 || h <= 2) {
        m_impl->put(r.left, r.top, w, h, v);
        return;
    }
    m_impl->put(r.left, r.top, w, 1, v);
    m_impl->put(r.left, r.bottom - 1, w, 1, v);
    m_impl->put(r.left, r.top + 1, 1, h - 2, v);
    m_impl->put(r.right - 1, r.top + 1, 1, h - 2, v);
}

void Painter::line(Point a, Point b, Color c)
{
    if (!m_impl->surface) return;
    GdiFlush();
    const uint32_t v = argb_of(c);
    pixels::line(a, b, [&](int x, int y, int w, int h) { m_impl->put(x, y, w, h, v); });
}

void Painter::dotted_frame(Rect r, Color c)
{
    if (!m_impl->surface || r.empty()) return;
    GdiFlush();
    const uint32_t v = argb_of(c);
    pixels::dotted_frame(r, [&](int x, int y, int w, int h) { m_impl->put(x, y, w, h, v); });
}

void Painter::polygon(const Point* points, int count, Color c)
{
    if (!m_impl->surface || !points || count < 1) return;
    const uint32_t v = argb_of(c);
    // The inside through the units' centres, filled by GDI, then the edges
    // themselves, so that a shape covers its outline the same on every side.
    if (count >= 3) {
        const int s = m_impl->scale;
        std::vector<POINT> at(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            at[static_cast<size_t>(i)] = POINT{m_impl->origin.x + points[i].x * s + s / 2,
                                               m_impl->origin.y + points[i].y * s + s / 2};
        }
        HDC dc = m_impl->dc();
        HBRUSH brush = CreateSolidBrush(RGB(c.r, c.g, c.b));
        HGDIOBJ old_brush = SelectObject(dc, brush);
        HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        SetPolyFillMode(dc, WINDING);
        Polygon(dc, at.data(), count);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(brush);
    }
    GdiFlush();
    auto put = [&](int x, int y, int w, int h) { m_impl->put(x, y, w, h, v); };
    for (int i = 0; i < count; ++i) pixels::line(points[i], points[(i + 1) % count], put);
}

void Painter::image(Rect dst, const Image& image)
{
    const auto* ours = dynamic_cast<const PixelImage*>(&image);
    if (!m_impl->surface || dst.empty() || !ours || image.width() <= 0 || image.height() <= 0) {
        return;
    }
    const Dib* src = ours->premultiplied();
    if (!src) return;
    const int s = m_impl->scale;
    const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const int x = m_impl->origin.x + dst.left * s, y = m_impl->origin.y + dst.top * s;
    HDC dc = m_impl->dc();
    if (dst.width() * s == image.width() && dst.height() * s == image.height()) {
        AlphaBlend(dc, x, y, image.width(), image.height(), src->dc, 0, 0, image.width(),
                   image.height(), over);
    } else if (s == 1) {
        AlphaBlend(dc, x, y, dst.width(), dst.height(), src->dc, 0, 0, image.width(),
                   image.height(), over);
    } else {
        // The picture as it shows at scale 1, then each of its pixels enlarged.
        Dib shown(dst.width(), dst.height());
        if (!shown.bits) return;
        std::fill(shown.bits, shown.bits + static_cast<size_t>(dst.width()) * dst.height(), 0u);
        AlphaBlend(shown.dc, 0, 0, dst.width(), dst.height(), src->dc, 0, 0, image.width(),
                   image.height(), over);
        GdiFlush();
        AlphaBlend(dc, x, y, dst.width() * s, dst.height() * s, shown.dc, 0, 0, dst.width(),
                   dst.height(), over);
    }
}

void Painter::pixels(Point dst, const uint32_t* argb, int width, int height, int stride)
{
    if (!m_impl->surface || !argb || width <= 0 || height <= 0 || stride < width * 4) return;
    GdiFlush();
    const int s = m_impl->scale;
    const Rect clip = m_impl->clip;
    uint32_t* bits = m_impl->surface->dib().bits;
    const int out_stride = m_impl->surface->dib().width;
    const auto* in = reinterpret_cast<const unsigned char*>(argb);
    for (int py = 0; py < height * s; ++py) {
        const int oy = m_impl->origin.y + dst.y * s + py;
        if (oy < clip.top || oy >= clip.bottom) continue;
        const auto* row =
            reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(py / s) * stride);
        for (int px = 0; px < width * s; ++px) {
            const int ox = m_impl->origin.x + dst.x * s + px;
            if (ox < clip.left || ox >= clip.right) continue;
            uint32_t& out = bits[static_cast<size_t>(oy) * out_stride + ox];
            out = blend(out | 0xFF000000u, row[px / s]);
        }
    }
}

void Painter::text(Rect box, std::string_view utf8, Align align, Color c, FontWeight weight,
                   bool prefix, Wrap wrap)
{
    if (!m_impl->surface || box.empty() || utf8.empty()) return;
    const int s = m_impl->scale;
    HDC dc = m_impl->dc();
    HGDIOBJ old = SelectObject(dc, font(weight, s));
    SetTextColor(dc, RGB(c.r, c.g, c.b));
    // Text is set in the surface's own pixels, in the face at its larger size.
    const RECT area{m_impl->origin.x + box.left * s, m_impl->origin.y + box.top * s,
                    m_impl->origin.x + box.right * s, m_impl->origin.y + box.bottom * s};
    UINT format = (prefix ? 0 : DT_NOPREFIX) | (align == Align::left    ? DT_LEFT
                                                : align == Align::right ? DT_RIGHT
                                                                        : DT_CENTER);
    format |= wrap == Wrap::words ? DT_WORDBREAK : DT_SINGLELINE;
    int y = area.top;
    for (std::string_view piece : pixels::split_lines(utf8)) {
        if (y >= area.bottom) break;
        const std::wstring line = widen(piece);
        RECT r{area.left, y, area.right, area.bottom};
        // DrawTextW clips to the rectangle it is given and returns the height
        // of what it drew; an empty line is one line high.
        const int h = line.empty()
                          ? DrawTextW(dc, L" ", 1, &r, format)
                          : DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &r, format);
        y += h;
    }
    SelectObject(dc, old);
}

Point Painter::text_size(std::string_view utf8, FontWeight weight)
{
    const int s = m_impl->scale;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font(weight, s));
    const std::wstring text = widen(utf8);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A line's height is the face's, whatever the text holds.
    return Point{(size.cx + s - 1) / s, (tm.tmHeight + s - 1) / s};
}

bool write_png(const char* path, const uint32_t* argb, int width, int height, int stride)
{
    IWICImagingFactory* wic = imaging();
    if (!path || !argb || width <= 0 || height <= 0 || stride < width * 4 || !wic) return false;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    // Written opaque, as the screen shows the pixels.
    std::vector<uint32_t> opaque(static_cast<size_t>(width) * height);
    const auto* in = reinterpret_cast<const unsigned char*>(argb);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            opaque[static_cast<size_t>(y) * width + x] = row[x] | 0xFF000000u;
    }
    return SUCCEEDED(wic->CreateStream(stream.out())) &&
           SUCCEEDED(stream->InitializeFromFilename(widen(path).c_str(), GENERIC_WRITE)) &&
           SUCCEEDED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) &&
           SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(frame.out(), nullptr)) &&
           SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
           SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGRA &&
           SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 4,
                                        static_cast<UINT>(opaque.size() * 4),
                                        reinterpret_cast<BYTE*>(opaque.data()))) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace winsys
