// The press, capture and release behaviour shared by the button-like controls.
#include "winsys/controls/button_logic.h"

#include "winsys/internal.h"

namespace winsys::controls {

namespace {

// Turns mouse, space bar and focus messages into one click callback. A mouse press sets tracking
// and takes the capture, moves update the pushed look, and the release clicks only if it falls
// inside. The space bar uses pushed alone, leaving tracking false, which keeps the two gestures
// apart. Both handlers return true for a message they consumed, with its answer in *result.
Point point_of(LPARAM lParam)
{
    // The signed casts matter under capture, when the cursor may be left of or above the control:
    // 0xFFFB must read as -5, not 65531.
    return Point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

bool inside(const WindowRecord& w, Point local)
{
    return Rect{0, 0, w.rect.width(), w.rect.height()}.contains(local);
}

void set_pushed(HWND hwnd, bool pushed)
{
    WindowRecord* w = core::ours(hwnd);
    // Leaving early when nothing changes spares a repaint on every mouse move.
    if (!w || w->control.pushed == pushed) return;
    w->control.pushed = pushed;
    core::invalidate(hwnd);
}

// Back to idle without a click.
void cancel(HWND hwnd)
{
    WindowRecord* w = core::ours(hwnd);
    if (!w) return;
    // The capture is released only while this button still holds it, so another window's capture
    // is left alone.
    if (w->control.tracking && core::capture() == hwnd) core::release_capture();
    w->control.tracking = false;
    w->control.inside = false;
    set_pushed(hwnd, false);
}

}  // namespace

bool shows_pushed(HWND hwnd)
{
    WindowRecord* w = core::ours(hwnd);
    return w && w->control.pushed;
}

void notify_clicked(HWND hwnd)
{
    WindowRecord* w = core::ours(hwnd);
    if (!w || !w->parent) return;
    core::send(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), MAKELPARAM(hwnd, BN_CLICKED));
}

bool handle_press(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void (*on_click)(HWND),
                  LRESULT* result)
{
    WindowRecord* w = core::ours(hwnd);
    if (!w) return false;
    *result = 0;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (w->style & WS_DISABLED) return true;
        if (core::focus() != hwnd) SetFocus(hwnd);
        // SetFocus can run handlers that destroy this window, so the record is looked up again
        // before it is written to.
        w = core::ours(hwnd);
        if (!w) return true;
        w->control.tracking = true;
        w->control.inside = true;
        core::set_capture(hwnd);
        set_pushed(hwnd, true);
        return true;
    case WM_MOUSEMOVE:
        if (w->control.tracking) {
            w->control.inside = inside(*w, point_of(lParam));
            set_pushed(hwnd, w->control.inside);
        }
        return true;
    case WM_LBUTTONUP: {
        if (!w->control.tracking) return true;
        const bool click = inside(*w, point_of(lParam));
        // The button is idle and the capture free before on_click runs, because the callback may
        // open a dialog or destroy the button.
        cancel(hwnd);
        if (click) on_click(hwnd);
        return true;
    }
    case WM_KEYDOWN:
        if (wParam != VK_SPACE) return false;
        if (!w->control.tracking && !(w->style & WS_DISABLED)) set_pushed(hwnd, true);
        return true;
    case WM_KEYUP:
        if (wParam != VK_SPACE) return false;
        // Losing the focus clears pushed through cancel, so a space bar released after that clicks
        // nothing.
        if (!w->control.tracking && w->control.pushed) {
            set_pushed(hwnd, false);
            on_click(hwnd);
        }
        return true;
    case WM_KILLFOCUS:
        cancel(hwnd);
        // cancel repaints only a button that was pushed, but the focused look has to go in either
        // case.
        core::invalidate(hwnd);
        return true;
    case WM_SETFOCUS: core::invalidate(hwnd); return true;
    case WM_ENABLE:
        if (!wParam) cancel(hwnd);
        return true;
    case core::kBmClick:
        if (!(w->style & WS_DISABLED)) on_click(hwnd);
        return true;
    default: return false;
    }
}

bool handle_button_state(HWND hwnd, UINT msg, WPARAM wParam, LRESULT* result)
{
    WindowRecord* w = core::ours(hwnd);
    if (!w) return false;
    switch (msg) {
    case BM_GETCHECK: *result = w->control.check; return true;
    case BM_SETCHECK: {
        const int check = wParam ? BST_CHECKED : BST_UNCHECKED;
        if (check != w->control.check) {
            w->control.check = check;
            core::invalidate(hwnd);
        }
        *result = 0;
        return true;
    }
    // The check state fills the low two bits, 4 means pushed and 8 focused: a checked, focused
    // button that is not pushed gives 9.
    case BM_GETSTATE:
        *result = (w->control.check ? 0x0003 & w->control.check : 0) |
                  (w->control.pushed ? 0x0004 : 0) | (core::focus() == hwnd ? 0x0008 : 0);
        return true;
    case BM_SETSTATE:
        set_pushed(hwnd, wParam != 0);
        *result = 0;
        return true;
    default: return false;
    }
}

}  // namespace winsys::controls
