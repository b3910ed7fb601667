// BorCheck and BorRadio: the automatic check box, which turns its check over on
// each click, and the automatic radio button, which checks itself and clears
// the other radio buttons of its group.
#include "winsys/controls/button_logic.h"
#include "winsys/controls/controls.h"
#include "winsys/controls/faces.h"
#include "winsys/internal.h"

namespace winsys::controls {

namespace {

bool is_radio(HWND hwnd) { return winsys::class_name(hwnd) == "borradio"; }

void toggle(HWND hwnd)
{
    WindowRecord* w = core::ours(hwnd);
    if (!w) return;
    if ((w->style & 0x0F) == BS_AUTOCHECKBOX) {
        core::send(hwnd, BM_SETCHECK, w->control.check ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    notify_clicked(hwnd);
}

// The radio buttons of `hwnd`'s group: the run of siblings from the nearest one
// with WS_GROUP at or before it up to the next one with WS_GROUP.
void check_in_group(HWND hwnd)
{
    WindowRecord* w = core::ours(hwnd);
    WindowRecord* p = w ? core::ours(w->parent) : nullptr;
    if (!p) return;
    const std::vector<HWND> all = p->children;
    size_t at = 0;
    while (at < all.size() && all[at] != hwnd) ++at;
    if (at == all.size()) return;
    size_t first = at;
    while (first > 0 && !(core::ours(all[first])->style & WS_GROUP)) --first;
    size_t last = at + 1;
    while (last < all.size() && !(core::ours(all[last])->style & WS_GROUP)) ++last;
    for (size_t i = first; i < last; ++i) {
        if (all[i] != hwnd && is_radio(all[i])) core::send(all[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
    core::send(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

void radio_click(HWND hwnd)
{
    WindowRecord* w = core::ours(hwnd);
    if (!w) return;
    if ((w->style & 0x0F) == BS_AUTORADIOBUTTON) check_in_group(hwnd);
    notify_clicked(hwnd);
}

void paint(HWND hwnd, bool radio)
{
    WindowRecord* w = core::ours(hwnd);
    auto p = core::painter_for(hwnd);
    if (!w || !p) return;
    const Rect r = core::paint_area(*w);
    const bool checked = w->control.check != 0;
    const bool focused = core::focus() == hwnd;
    const bool enabled = !(w->style & WS_DISABLED);
    if (radio) {
        faces::radio_button(*p, r, w->text, checked, focused, shows_pushed(hwnd), enabled);
    } else {
        faces::check_box(*p, r, w->text, checked, focused, shows_pushed(hwnd), enabled);
    }
}

LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool radio)
{
    LRESULT result = 0;
    if (handle_press(hwnd, msg, wParam, lParam, radio ? radio_click : toggle, &result)) {
        return result;
    }
    if (handle_button_state(hwnd, msg, wParam, &result)) return result;
    switch (msg) {
    case WM_PAINT: paint(hwnd, radio); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return radio ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT check_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc(hwnd, msg, wParam, lParam, false);
}

LRESULT radio_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc(hwnd, msg, wParam, lParam, true);
}

}  // namespace winsys::controls
