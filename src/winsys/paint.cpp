// Painting: invalid areas per top-level, the paint pass that repaints a
// top-level's invalid area (its face, then its controls in order), and
// presenting the pixels to the desktop.
#include <algorithm>

#include "winsys/internal.h"

namespace winsys::core {

namespace {

Rect unite(Rect a, Rect b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

Rect intersect(Rect a, Rect b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r.empty() ? Rect{} : r;
}

// The top-level being painted and the area being painted, in its client
// coordinates; set only during a paint pass.
struct PaintPass {
    HWND top = 0;
    Rect area;
};

PaintPass& pass()
{
    static PaintPass s_pass;
    return s_pass;
}

void paint_one(HWND hwnd)
{
    send(hwnd, WM_ERASEBKGND, 0, 0);
    send(hwnd, WM_PAINT, 0, 0);
}

// Paints the visible children of `parent` that meet the pass's area from the
// bottom of their stacking order up (the first child lies on top), each
// followed by its own children.
void paint_children(HWND parent)
{
    WindowRecord* p = ours(parent);
    if (!p) return;
    std::vector<HWND> children(p->children.rbegin(), p->children.rend());
    for (HWND c : children) {
        WindowRecord* w = ours(c);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (intersect(rect_in_top(c), pass().area).empty()) continue;
        paint_one(c);
        paint_children(c);
    }
}

}  // namespace

Rect rect_in_top(HWND hwnd)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return Rect{};
    if (!w->parent) return Rect{0, 0, w->rect.width(), w->rect.height()};
    Rect r = w->rect;
    for (WindowRecord* p = ours(w->parent); p && p->parent; p = ours(p->parent)) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    return r;
}

void invalidate(HWND hwnd)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return;
    invalidate(hwnd, Rect{0, 0, w->rect.width(), w->rect.height()});
}

void invalidate(HWND hwnd, Rect client)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return;
    HWND top = top_level_of(hwnd);
    WindowRecord* t = ours(top);
    if (!t) return;
    Rect origin = rect_in_top(hwnd);
    Rect area{client.left + origin.left, client.top + origin.top, client.right + origin.left,
              client.bottom + origin.top};
    area = intersect(area, Rect{0, 0, t->rect.width(), t->rect.height()});
    t->dirty = unite(t->dirty, area);
}

bool paint_pending(HWND* top)
{
    for (HWND h : our_top_levels()) {
        WindowRecord* w = ours(h);
        if (w && !w->dirty.empty() && (w->style & WS_VISIBLE) && !w->minimized) {
            if (top) *top = h;
            return true;
        }
    }
    return false;
}

void paint_top_level(HWND top)
{
    WindowRecord* w = ours(top);
    if (!w || w->parent || w->dirty.empty() || !w->surface) return;
    const Rect area = w->dirty;
    w->dirty = Rect{};
    PaintPass saved = pass();
    pass() = PaintPass{top, area};
    paint_one(top);
    paint_children(top);
    pass() = saved;
    w = ours(top);
    if (!w || !w->surface || !w->native) return;
    desk().present(w->native, w->surface->pixels(), w->surface->width(), w->surface->height(),
                   w->surface->stride(), area);
}

std::unique_ptr<Painter> painter_for(HWND hwnd)
{
    const PaintPass& p = pass();
    if (!p.top || top_level_of(hwnd) != p.top) return nullptr;
    WindowRecord* t = ours(p.top);
    if (!t || !t->surface) return nullptr;
    Rect r = rect_in_top(hwnd);
    Rect clip = intersect(r, p.area);
    // Children are clipped to their parent as well.
    for (WindowRecord* w = ours(hwnd); w && w->parent; w = ours(w->parent)) {
        clip = intersect(clip, rect_in_top(w->parent));
    }
    return std::make_unique<Painter>(*t->surface, Point{r.left, r.top}, clip, scale());
}

Rect paint_area(const WindowRecord& w)
{
    return Rect{0, 0, w.rect.width() / scale(), w.rect.height() / scale()};
}

}  // namespace winsys::core

namespace winsys {

Surface* surface_of(HWND top_level)
{
    WindowRecord* w = core::ours(top_level);
    return w && !w->parent ? w->surface.get() : nullptr;
}

void paint_all()
{
    HWND top = 0;
    while (core::paint_pending(&top)) core::paint_top_level(top);
}

}  // namespace winsys

void InvalidateRect(HWND hwnd, const RECT* lprc, BOOL /*fErase*/)
{
    if (!lprc) {
        winsys::core::invalidate(hwnd);
        return;
    }
    winsys::core::invalidate(hwnd, winsys::Rect{lprc->left, lprc->top, lprc->right, lprc->bottom});
}

void UpdateWindow(HWND hwnd)
{
    HWND top = winsys::core::top_level_of(hwnd);
    winsys::core::paint_top_level(top);
}
