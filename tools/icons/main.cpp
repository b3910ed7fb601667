// zicons: writes the program's icon, icon 1000 of its compiled resources, as PNG
// files in the layout of a freedesktop icon theme, for the menu entry:
//
//   zicons OUTDIR SIZE...      writes OUTDIR/SIZExSIZE/apps/zandrel.png for each SIZE
//
// The icon's own size is copied pixel for pixel; other sizes are resampled from
// it with cairo's filter for scaling down (or up), so the picture stays one.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "winsys/resource.h"

// Looks up one embedded PNG in the resource table, decodes it once through an in-memory reader,
// and draws it afresh for each size on the command line. Arguments are checked one at a time
// inside the writing loop, so a bad size ends the run with the files for earlier sizes already on
// disk. The exit status is 2 for bad arguments and 1 when the icon cannot be found, decoded or
// written.
extern const winsys::res::Module zandrel_resources;

namespace {

constexpr int kIconId = 1000;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A read position over bytes it does not own; pos never passes size, which keeps size - pos from
// wrapping.
struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t pos = 0;
};

cairo_status_t read_png(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<PngReader*>(closure);
    // All or nothing: with size 100 and pos 90, a request for 16 bytes fails and pos stays at 90.
    if (length > r->size - r->pos) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// The result points into the module's own table, so it must not be freed; null means no entry has
// that id.
const winsys::res::ImageEntry* find_icon(const winsys::res::Module& m, int id)
{
    for (size_t i = 0; i < m.icon_count; ++i) {
        if (m.icons[i].id == id) return &m.icons[i];
    }
    return nullptr;
}

// The icon drawn at size x size pixels.
Surface scaled(cairo_surface_t* icon, int size)
{
    const int w = cairo_image_surface_get_width(icon);
    const int h = cairo_image_surface_get_height(icon);
    Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    cairo_t* cr = cairo_create(out.get());
    // Must come before the source is set, since cairo fixes a pattern to the scale in force then.
    // A 32-pixel icon drawn at 48 gets a factor of 1.5; width and height scale separately, so a
    // non-square icon is stretched.
    cairo_scale(cr, static_cast<double>(size) / w, static_cast<double>(size) / h);
    cairo_set_source_surface(cr, icon, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             size == w && size == h ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.get());
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: zicons OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const winsys::res::ImageEntry* entry = find_icon(zandrel_resources, kIconId);
    if (!entry) {
        std::fprintf(stderr, "zicons: the resources hold no icon %d\n", kIconId);
        return 1;
    }
    PngReader reader{entry->png, entry->png_size};
    Surface icon(cairo_image_surface_create_from_png_stream(read_png, &reader));
    // Cairo hands back an error surface instead of null, so a failure in read_png shows up here.
    if (cairo_surface_status(icon.get()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "zicons: icon %d is not a PNG cairo can read: %s\n", kIconId,
                     cairo_status_to_string(cairo_surface_status(icon.get())));
        return 1;
    }
    const std::filesystem::path outdir = argv[1];
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        // Rejects text without digits, trailing characters as in "48px", and out-of-range values,
        // which strtol clamps to the limits of long; the later cast to int therefore cannot
        // overflow.
        if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "zicons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const std::string px = std::to_string(size);
        const std::filesystem::path dir = outdir / (px + "x" + px) / "apps";
        std::error_code ec;
        // With ec this does not throw; a failure is reported after the write attempt, ahead of
        // cairo's own status.
        std::filesystem::create_directories(dir, ec);
        const std::string file = (dir / "zandrel.png").string();
        Surface out = scaled(icon.get(), static_cast<int>(size));
        const cairo_status_t st = cairo_surface_write_to_png(out.get(), file.c_str());
        if (ec || st != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "zicons: cannot write %s: %s\n", file.c_str(),
                         ec ? ec.message().c_str() : cairo_status_to_string(st));
            return 1;
        }
    }
    return 0;
}
