// The simulated screen as a picture: the desktop background, every shown window
// bottom to top with a classic frame and title bar, foreign children as labelled
// boxes, our client areas from their presented pixels and our icons.
#include <algorithm>

#include "winsys/painter.h"
#include "winsys/sim/sim_desktop.h"
#include "winsys/sim/sim_impl.h"

namespace winsys::sim {

namespace {

constexpr Color kDesktop{0, 128, 128};
constexpr Color kActiveCaption = palette::navy;
constexpr Color kInactiveCaption = palette::dark_grey;

Rect shrink(Rect r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

Rect intersect(Rect a, Rect b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.empty()) return {};
    return r;
}

class ScreenRenderer {
public:
    ScreenRenderer(const SimState& desktop, Surface& surface)
        : m_desktop(desktop), m_surface(surface)
    {
    }

    void background()
    {
        Painter p(m_surface, {0, 0}, m_desktop.screen());
        p.fill(m_desktop.screen(), kDesktop);
    }

    void window(const SimWindow& w)
    {
        Rect outer = m_desktop.outer_of(w);
        Rect client = m_desktop.client_of(w);
        Rect clip = intersect(outer, m_desktop.screen());
        if (clip.empty()) return;
        {
            Painter p(m_surface, {0, 0}, clip);
            frame(p, outer, w.id == m_desktop.active, w.title);
            p.fill(client, palette::white);  // ours: where nothing was presented yet
        }
        Rect client_clip = intersect(clip, client);
        if (client_clip.empty()) return;
        if (w.ours) {
            // The image may still have an older size than the client area.
            Painter p(m_surface, {0, 0}, client_clip);
            p.pixels({client.left, client.top}, w.client.data(), w.client_width, w.client_height,
                     w.client_width * 4);
        } else {
            children(w, client_clip);
        }
    }

    void icon(const SimWindow& w)
    {
        Rect picture = m_desktop.icon_picture(w);
        Painter p(m_surface, {0, 0}, m_desktop.screen());
        if (w.icon.empty()) {
            p.fill(picture, palette::grey);
            p.frame(picture, palette::dark_grey);
        } else {
            auto image =
                Image::from_argb(w.icon.data(), w.icon_width, w.icon_height, w.icon_width * 4);
            p.image(picture, *image);
        }
        // The label may spill a little to both sides of the picture, as far as the
        // gap to the next icon allows.
        int spill = (kIconSlot - kIconSize) / 2;
        Rect label{picture.left - spill, picture.bottom, picture.right + spill,
                   picture.bottom + kIconLabel};
        p.text(label, w.title, Align::center, palette::white, FontWeight::normal, false);
    }

private:
    // Black outline, white and dark-grey bevel, light-grey border, caption band.
    void frame(Painter& p, Rect outer, bool active, const std::string& title)
    {
        p.fill(outer, palette::grey);
        p.frame(outer, palette::black);
        Rect bevel = shrink(outer, 1);
        Point tl{bevel.left, bevel.top}, tr{bevel.right - 1, bevel.top};
        Point bl{bevel.left, bevel.bottom - 1}, br{bevel.right - 1, bevel.bottom - 1};
        p.line(tl, tr, palette::white);
        p.line(tl, bl, palette::white);
        p.line(bl, br, palette::dark_grey);
        p.line(tr, br, palette::dark_grey);

        Rect band{outer.left + kBorder, outer.top + kBorder, outer.right - kBorder,
                  outer.top + kBorder + kCaption};
        p.fill(band, active ? kActiveCaption : kInactiveCaption);
        int text_height = p.text_size(title, FontWeight::bold).y;
        int top = band.top + std::max(0, (kCaption - text_height) / 2);
        p.text({band.left + 4, top, band.right - 4, band.bottom}, title, Align::left,
               palette::white, FontWeight::bold, false);
    }

    // Each visible child as a white box with a thin frame and its title, later
    // children over earlier ones, each clipped to its parent's client area.
    void children(const SimWindow& parent, Rect clip)
    {
        if (clip.empty()) return;
        for (NativeId id : parent.children) {
            const SimWindow* child = m_desktop.find(id);
            if (!child || !child->visible) continue;
            Rect r = m_desktop.outer_of(*child);
            Rect inside = intersect(clip, r);
            if (inside.empty()) continue;
            {
                Painter p(m_surface, {0, 0}, inside);
                p.fill(r, palette::white);
                p.frame(r, palette::dark_grey);
                p.text({r.left + 3, r.top + 2, r.right - 3, r.bottom - 2}, child->title,
                       Align::left, palette::black, FontWeight::normal, false);
            }
            children(*child, inside);
        }
    }

    const SimState& m_desktop;
    Surface& m_surface;
};

}  // namespace

std::unique_ptr<Surface> SimState::render()
{
    auto surface = Surface::create(width, height);
    ScreenRenderer renderer(*this, *surface);
    renderer.background();
    for (NativeId id : stack) {
        const SimWindow& w = windows.at(id);
        if (shows_as_icon(w))
            renderer.icon(w);
        else if (shows_as_window(w))
            renderer.window(w);
    }
    return surface;
}

bool SimDesktop::write_png(const std::string& path)
{
    auto surface = m_impl->render();
    return winsys::write_png(path.c_str(), surface->pixels(), surface->width(), surface->height(),
                             surface->stride());
}

uint32_t SimDesktop::screen_pixel(Point p)
{
    if (!m_impl->screen().contains(p)) return 0;
    return m_impl->render()->pixel(p.x, p.y);
}

}  // namespace winsys::sim
