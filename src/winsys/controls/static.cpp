// The "static" class: text in a box, left-aligned, centred or right-aligned,
// several lines split at "\r\n".
#include "winsys/controls/controls.h"
#include "winsys/controls/faces.h"
#include "winsys/internal.h"

namespace winsys::controls {

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        WindowRecord* w = core::ours(hwnd);
        auto p = core::painter_for(hwnd);
        if (!w || !p) return 0;
        const DWORD align = w->style & 0x0F;
        const Align a = align == SS_CENTER  ? Align::center
                        : align == SS_RIGHT ? Align::right
                                            : Align::left;
        faces::static_text(*p, core::paint_area(*w), w->text, a, !(w->style & WS_DISABLED));
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // the text paints its own background
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// BorShade: a recessed panel (1), a horizontal groove (2) or a vertical groove (3),
// chosen by the low bits of the style.
LRESULT shade_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        WindowRecord* w = core::ours(hwnd);
        auto p = core::painter_for(hwnd);
        if (!w || !p) return 0;
        faces::shade(*p, core::paint_area(*w), static_cast<int>(w->style & 0x0F));
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // a panel leaves what lies inside it as it is
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys::controls
