// The base of a desktop whose foreign windows live in a compositor and whose
// own top-levels are X11 windows on the desktop beneath (shown through
// XWayland). It keeps that desktop, knows which X windows are ours, and hands
// it everything about our own top-levels and the clock; foreign windows carry
// the compositor's ids with a tag bit that no X id of ours ever has.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "winsys/desktop.h"

namespace winsys::compositor {

class OverOwnDesktop : public Desktop {
public:
    explicit OverOwnDesktop(std::unique_ptr<Desktop> own) : m_own(std::move(own)) {}

    // The union of the compositor's monitors; the desktop beneath's screen
    // when the compositor names none.
    Rect screen_rect() override
    {
        Rect all;
        for (const Monitor& m : monitors()) {
            if (all.empty()) {
                all = m.rect;
                continue;
            }
            all.left = std::min(all.left, m.rect.left);
            all.top = std::min(all.top, m.rect.top);
            all.right = std::max(all.right, m.rect.right);
            all.bottom = std::max(all.bottom, m.rect.bottom);
        }
        return all.empty() ? m_own->screen_rect() : all;
    }

    int64_t now_ms() override { return m_own->now_ms(); }

    NativeId create_toplevel(const TopLevelSpec& spec) override
    {
        const NativeId w = m_own->create_toplevel(spec);
        if (w) m_ours.insert(w);
        return w;
    }
    void destroy_toplevel(NativeId w) override
    {
        m_ours.erase(w);
        m_own->destroy_toplevel(w);
    }
    void set_caption(NativeId w, std::string_view caption) override
    {
        m_own->set_caption(w, caption);
    }
    void show(NativeId w, ShowState state) override { m_own->show(w, state); }
    bool can_minimize() override { return m_own->can_minimize(); }
    void present(NativeId w, const uint32_t* argb, int width, int height, int stride,
                 Rect dirty) override
    {
        m_own->present(w, argb, width, height, stride, dirty);
    }

protected:
    // Foreign windows carry the compositor's window id with this bit set.
    static constexpr NativeId kForeign = NativeId{1} << 63;

    static bool foreign(NativeId w) { return (w & kForeign) != 0; }
    static uint64_t id_of(NativeId w) { return w & ~kForeign; }
    // True for the X window of one of our own top-levels.
    bool ours_x(uint64_t xid) const { return xid && m_ours.count(xid); }

    std::unique_ptr<Desktop> m_own;
    std::unordered_set<NativeId> m_ours;  // our own top-levels, as X windows
};

}  // namespace winsys::compositor
