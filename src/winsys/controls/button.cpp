// BorBtn: a push button that shows one of three pictures numbered from its
// control ID (1000 + id normal, 3000 + id focused, 5000 + id pressed), or the
// built-in OK face for ID 1, or a plain face with its text.
#include "winsys/controls/button_logic.h"
#include "winsys/controls/controls.h"
#include "winsys/controls/faces.h"
#include "winsys/internal.h"

namespace winsys::controls {

namespace {

// Draws a push button and answers its messages. button_proc offers each message to handle_press,
// then to handle_button_state, and deals itself with painting, erasing and the dialog code before
// falling back to DefWindowProc. The shared code keeps the pushed flag in the window record, and
// paint reads it back to choose the face.
constexpr int kNormalFace = 1000;
constexpr int kFocusedFace = 3000;
constexpr int kPressedFace = 5000;

void paint(HWND hwnd)
{
    WindowRecord* w = core::ours(hwnd);
    auto p = core::painter_for(hwnd);
    if (!w || !p) return;
    const bool enabled = !(w->style & WS_DISABLED);
    // Pressed is tested before focused, since a button held down usually has the focus too.
    const faces::ButtonState state = shows_pushed(hwnd)      ? faces::ButtonState::pressed
                                     : core::focus() == hwnd ? faces::ButtonState::focused
                                                             : faces::ButtonState::normal;
    const Rect r = core::paint_area(*w);
    if (w->id == IDOK) {
        faces::ok_button(*p, r, state, enabled);
        return;
    }
    // A disabled button takes the normal picture whatever its state. For ID 201 the numbers are
    // 1201 normal, 3201 focused and 5201 pressed.
    const int base = !enabled                               ? kNormalFace
                     : state == faces::ButtonState::pressed ? kPressedFace
                     : state == faces::ButtonState::focused ? kFocusedFace
                                                            : kNormalFace;
    const Image* face = w->id > 0 ? core::bitmap(w->instance, base + w->id) : nullptr;
    faces::button(*p, r, face, state, enabled, w->text);
}

}  // namespace

LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (handle_press(hwnd, msg, wParam, lParam, notify_clicked, &result)) return result;
    if (handle_button_state(hwnd, msg, wParam, &result)) return result;
    switch (msg) {
    case WM_PAINT: paint(hwnd); return 0;
    // Reports the background as dealt with, so all drawing is left to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: {
        WindowRecord* w = core::ours(hwnd);
        // The low four bits of the style hold the button type; the rest are separate flags and
        // must be masked off.
        const bool def = w && (w->style & 0x0F) == BS_DEFPUSHBUTTON;
        return DLGC_BUTTON | (def ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys::controls
