// The chiseled-grey look: how the dialog class and each control class draw
// themselves, given their state. The controls' behaviour lives in their own
// files; these functions only paint. All rectangles are relative to the
// painter's origin (the window's own top-left corner).
#pragma once

#include <string_view>

#include "winsys/painter.h"

namespace winsys::faces {

// The dialog's client area: the grey face with its chiseled edge.
void dialog(Painter& p, Rect client);

// A shade control: 1 recessed panel, 2 horizontal groove, 3 vertical groove.
// The inside of a panel is left as it is, so panels never cover the controls
// that lie in them.
void shade(Painter& p, Rect r, int kind);

// Static text: the face colour behind it, then the lines (split at "\r\n",
// and between words where a line is too long for the box).
void static_text(Painter& p, Rect r, std::string_view text, Align align, bool enabled);

enum class ButtonState { normal, focused, pressed };

// A bitmap push button. `face` is the bitmap for the state (may be null, then
// `text` is drawn on a plain raised button in that state). A disabled button
// draws its normal face greyed out.
void button(Painter& p, Rect r, const Image* face, ButtonState state, bool enabled,
            std::string_view text);

// The built-in face of the OK button (control ID 1): a green tick and "OK".
void ok_button(Painter& p, Rect r, ButtonState state, bool enabled);

// An automatic check box: the recessed square with its tick, then the text.
void check_box(Painter& p, Rect r, std::string_view text, bool checked, bool focused, bool pressed,
               bool enabled);

// A radio button: the recessed diamond with its dot, then the text.
void radio_button(Painter& p, Rect r, std::string_view text, bool checked, bool focused,
                  bool pressed, bool enabled);

}  // namespace winsys::faces
