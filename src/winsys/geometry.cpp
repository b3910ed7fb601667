// Where windows are and how they are shown: the cursor and keys, the window at
// a point, rectangles, placement, moving, showing, activation and the
// topmost state, for our windows and foreign ones alike.
#include <strings.h>

#include <algorithm>

#include "winsys/internal.h"

using namespace winsys;
using winsys::core::ours;

namespace {

using core::kDesktopHandle;
using core::to_rect;

// Screen rectangle of one of our windows (a top-level's frame included).
std::optional<Rect> our_screen_rect(HWND hwnd)
{
    // Only our top-levels have a native window of their own, so the desktop answers for them. A
    // child control's place is worked out: with the top-level's client origin at 100,50, a control
    // at 10,20 to 60,40 lies on the screen at 110,70 to 160,90.
    WindowRecord* w = ours(hwnd);
    if (!w) return std::nullopt;
    if (w->native) return core::desk().outer_rect(w->native);
    HWND top = core::top_level_of(hwnd);
    WindowRecord* t = ours(top);
    if (!t) return std::nullopt;
    Point o = core::desk().client_origin(t->native);
    Rect r = core::rect_in_top(hwnd);
    return Rect{o.x + r.left, o.y + r.top, o.x + r.right, o.y + r.bottom};
}

// Hides or shows again the top-levels owned by `owner` as it is minimised or
// restored.
void show_owned(HWND owner, bool show)
{
    // The loop walks its own copy of the handles and looks each one up again, so changes to the
    // core's list meanwhile cannot upset it.
    for (HWND h : std::vector<HWND>(core::our_top_levels())) {
        WindowRecord* o = ours(h);
        if (!o || o->owner != owner) continue;
        if (!show && (o->style & WS_VISIBLE)) {
            // The mark is set only on windows that were visible, so a restore brings back just
            // these and not the ones the program had hidden itself.
            o->hidden_by_owner = true;
            o->style &= ~WS_VISIBLE;
            core::desk().show(o->native, ShowState::hidden);
        } else if (show && o->hidden_by_owner) {
            o->hidden_by_owner = false;
            o->style |= WS_VISIBLE;
            core::desk().show(o->native, ShowState::normal);
            core::invalidate(h);
        }
    }
}

}  // namespace

namespace winsys {

namespace core {

// `p` is in the client coordinates of `parent`, and each level down subtracts the child's corner:
// 30,40 over a child at 20,30 is looked up inside it as 10,10. When no child takes the point, the
// answer is `parent` itself.
HWND child_from_point(HWND parent, Point p)
{
    WindowRecord* w = ours(parent);
    if (!w) return parent;
    // The first child lies on top, as a dialog's controls stack in template order.
    for (auto it = w->children.begin(); it != w->children.end(); ++it) {
        WindowRecord* c = ours(*it);
        // A hidden or disabled child is passed over, so the point can still fall to a sibling
        // beneath it or to the parent.
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        if (!c->rect.contains(p)) continue;
        // Text and panels let the point through to what lies beneath them.
        const ClassRecord* cls = class_of(*c);
        if (cls && cls->transparent) continue;
        return child_from_point(*it, Point{p.x - c->rect.left, p.y - c->rect.top});
    }
    return parent;
}

}  // namespace core

std::string class_name(HWND hwnd)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return "";
    const ClassRecord* c = core::class_of(*w);
    if (!c) return "";
    std::string name = c->name;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
}

Rect client_rect_in_top(HWND hwnd) { return core::rect_in_top(hwnd); }

}  // namespace winsys

BOOL GetCursorPos(POINT* lpPoint)
{
    if (!lpPoint) return FALSE;
    Point p = core::desk().cursor_pos();
    // Each coordinate is narrowed to 16 bits, which hold -32768 to 32767.
    lpPoint->x = static_cast<int16_t>(p.x);
    lpPoint->y = static_cast<int16_t>(p.y);
    return TRUE;
}

HWND WindowFromPoint(POINT pt)
{
    const Point p{pt.x, pt.y};
    NativeId native = core::desk().window_at(p);
    if (!native) return 0;
    // The native window may be foreign or one of ours; the lookup on the next line tells which,
    // and a foreign one is returned as it is.
    HWND hwnd = core::foreign_handle(native);
    WindowRecord* w = ours(hwnd);
    if (!w) return hwnd;
    // While the top-level is hidden or minimised its controls are not on the screen, so the search
    // stops at the top-level.
    if (!(w->style & WS_VISIBLE) || w->minimized) return hwnd;
    Point o = core::desk().client_origin(native);
    // With the client origin at 100,80, a point at 110,70 on the caption becomes 10,-10 and so
    // misses the client area.
    Point c{p.x - o.x, p.y - o.y};
    if (!w->rect.contains(c)) return hwnd;  // on the frame or the caption
    return core::child_from_point(hwnd, c);
}

int16_t GetKeyState(int nVirtKey)
{
    Key key;
    switch (nVirtKey) {
    case VK_F7: key = Key::f7; break;
    case VK_CONTROL: key = Key::control; break;
    case VK_SHIFT: key = Key::shift; break;
    default: return 0;
    }
    // Down is the sign bit, so callers may test for a negative result. The low bit, a toggle state
    // in the classic call, stays 0.
    return core::desk().key_down(key) ? static_cast<int16_t>(0x8000) : 0;
}

void GetWindowRect(HWND hwnd, RECT* lprc)
{
    if (!lprc) return;
    // The desktop handle is answered before the window lookup, and with the primary monitor alone,
    // however many there are.
    if (hwnd == kDesktopHandle) {
        *lprc = to_rect(core::primary_monitor().rect);
        return;
    }
    WindowRecord* w = core::find(hwnd);
    if (!w) return;
    std::optional<Rect> r = w->foreign ? core::desk().outer_rect(w->native) : our_screen_rect(hwnd);
    // A window that has gone leaves the caller's rectangle as it was.
    if (r) *lprc = to_rect(*r);
}

void GetClientRect(HWND hwnd, RECT* lprc)
{
    if (!lprc) return;
    if (WindowRecord* w = ours(hwnd)) {
        *lprc = to_rect(Rect{0, 0, w->rect.width(), w->rect.height()});
        return;
    }
    // A foreign window reports its outer size moved to 0,0: 200,100 to 500,300 gives 0,0 to
    // 300,200. The rectangle starts zeroed because GetWindowRect writes nothing when the window
    // cannot be found; the result is then empty.
    RECT r{};
    GetWindowRect(hwnd, &r);
    *lprc =
        RECT{0, 0, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top)};
}

HWND GetDesktopWindow(void) { return kDesktopHandle; }

void ScreenToClient(HWND hwnd, POINT* lppt)
{
    WindowRecord* w = core::find(hwnd);
    if (!w || !lppt) return;
    Point origin;
    if (w->native) {
        origin = core::desk().client_origin(w->native);
    } else {
        WindowRecord* top = ours(core::top_level_of(hwnd));
        if (!top) return;
        const Point o = core::desk().client_origin(top->native);
        const Rect r = core::rect_in_top(hwnd);
        // A control has no native origin, so the two offsets are added: client origin 100,50 and a
        // control at 10,20 make 110,70, and the screen point 115,80 becomes 5,10.
        origin = Point{o.x + r.left, o.y + r.top};
    }
    lppt->x = static_cast<int16_t>(lppt->x - origin.x);
    lppt->y = static_cast<int16_t>(lppt->y - origin.y);
}

BOOL PtInRect(const RECT* lprc, POINT pt)
{
    if (!lprc) return FALSE;
    return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* lpwndpl)
{
    if (!lpwndpl) return FALSE;
    WindowRecord* w = core::find(hwnd);
    if (!w) return FALSE;
    UINT show = SW_SHOWNORMAL;
    if (w->foreign) {
        std::optional<Placement> p = core::desk().placement(w->native);
        // No placement means that the window has gone; the call fails here, before anything is
        // written to the caller's structure.
        if (!p) return FALSE;
        if (*p == Placement::minimized) show = SW_SHOWMINIMIZED;
        if (*p == Placement::maximized) show = SW_SHOWMAXIMIZED;
    } else if (w->minimized) {
        show = SW_SHOWMINIMIZED;
    }
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = 0;
    lpwndpl->showCmd = show;
    RECT r{};
    GetWindowRect(hwnd, &r);
    lpwndpl->rcNormalPosition = r;
    return TRUE;
}

void MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL /*fRepaint*/)
{
    WindowRecord* w = core::find(hwnd);
    if (!w) return;
    const Rect target{x, y, x + cx, y + cy};
    if (w->foreign || w->native) {
        // FIXME: our own top-levels keep their client size; only their place changes.
        if (w->native) core::desk().move(w->native, target);
        return;
    }
    if (target == w->rect) return;
    HWND parent = w->parent;
    // The old area must be marked in the parent before the record is overwritten, or the pixels
    // the control leaves behind would not be repainted.
    core::invalidate(parent, w->rect);
    w->rect = target;
    core::invalidate(hwnd);
    (void)parent;
}

BOOL SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags)
{
    WindowRecord* w = core::find(hwnd);
    if (!w) return FALSE;
    // Of the insert-after values only the two topmost ones have an effect; others are passed over
    // and the call goes on to the move. If the desktop refuses the change, the call ends before
    // anything has moved.
    if (!(fuFlags & SWP_NOZORDER) && w->native &&
        (hwndInsertAfter == HWND_TOPMOST || hwndInsertAfter == HWND_NOTOPMOST)) {
        if (!core::desk().set_topmost(w->native, hwndInsertAfter == HWND_TOPMOST)) return FALSE;
    }
    if (!(fuFlags & SWP_NOMOVE) || !(fuFlags & SWP_NOSIZE)) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        // MoveWindow takes a child's place in its parent's coordinates, so the stored rectangle
        // replaces the screen one. Without this, a call with SWP_NOMOVE would shift the control by
        // its parent's place on the screen.
        if (WindowRecord* c = ours(hwnd); c && c->parent) r = to_rect(c->rect);
        const int nx = (fuFlags & SWP_NOMOVE) ? r.left : x;
        const int ny = (fuFlags & SWP_NOMOVE) ? r.top : y;
        // MoveWindow needs both place and size, so the part that a flag keeps is filled in from
        // the current rectangle: a child at 10,20 to 60,40 moved to 5,5 with SWP_NOSIZE stays 50
        // by 20.
        const int ncx = (fuFlags & SWP_NOSIZE) ? r.right - r.left : cx;
        const int ncy = (fuFlags & SWP_NOSIZE) ? r.bottom - r.top : cy;
        MoveWindow(hwnd, nx, ny, ncx, ncy, TRUE);
    }
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int nCmdShow)
{
    WindowRecord* w = core::find(hwnd);
    if (!w) return FALSE;
    if (w->foreign) {
        // For a foreign window the result says whether it existed before the call; for ours,
        // whether it was visible.
        const bool was = core::desk().exists(w->native);
        core::desk().set_visible(w->native, nCmdShow != SW_HIDE);
        return was ? TRUE : FALSE;
    }
    const BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (w->parent) {
        const bool show = nCmdShow != SW_HIDE;
        if (show == static_cast<bool>(was_visible)) return was_visible;
        if (show) {
            w->style |= WS_VISIBLE;
            core::invalidate(hwnd);
        } else {
            w->style &= ~WS_VISIBLE;
            // A hidden control no longer paints itself, so the parent has to repaint the area it
            // covered.
            core::invalidate(w->parent, w->rect);
        }
        return was_visible;
    }
    switch (nCmdShow) {
    case SW_HIDE:
        w->style &= ~WS_VISIBLE;
        w->minimized = false;
        core::desk().show(w->native, ShowState::hidden);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        // A desktop with no minimised state could show the window only as an
        // ordinary one that nothing restores: the window stays as it is, with
        // the windows it owns, and gets at once the restore that the user would
        // otherwise ask for from its icon.
        if (!core::desk().can_minimize()) {
            core::post(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        }
        // A minimised window keeps WS_VISIBLE and is told apart by `minimized` alone, so code that
        // needs it open on the screen must test both, as WindowFromPoint does.
        w->style |= WS_VISIBLE;
        w->minimized = true;
        core::desk().show(w->native, ShowState::minimized);
        show_owned(hwnd, false);
        break;
    default: {
        // Read before the flag is cleared: only a real return from the icon brings the owned
        // windows back.
        const bool was_minimized = w->minimized;
        w->style |= WS_VISIBLE;
        w->minimized = false;
        // An explicit show settles the matter, so the owner's next restore no longer has this
        // window to bring back.
        w->hidden_by_owner = false;
        core::desk().show(w->native, ShowState::normal);
        core::invalidate(hwnd);
        if (nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE) {
            core::desk().activate(w->native);
        }
        if (was_minimized) show_owned(hwnd, true);
        break;
    }
    }
    return was_visible;
}

HWND SetActiveWindow(HWND hwnd)
{
    WindowRecord* w = core::find(hwnd);
    if (!w) return 0;
    // Only top-levels can be activated, so a control stands for the one that holds it.
    HWND top = w->foreign ? hwnd : core::top_level_of(hwnd);
    WindowRecord* t = core::find(top);
    if (!t || !t->native) return 0;
    NativeId previous = core::desk().activate(t->native);
    return previous ? core::foreign_handle(previous) : 0;
}

HWND GetActiveWindow(void)
{
    NativeId active = core::desk().active_window();
    return active ? core::foreign_handle(active) : 0;
}

HWND FindWindow(LPCSTR /*lpszClass*/, LPCSTR lpszTitle)
{
    // The class is ignored and the title alone decides, so a call without a title finds nothing.
    if (!lpszTitle) return 0;
    NativeId native = core::desk().find_toplevel(lpszTitle);
    return native ? core::foreign_handle(native) : 0;
}
