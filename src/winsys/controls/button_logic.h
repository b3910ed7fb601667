// Press, capture and release: the behaviour that every button-like control
// (push button, check box, radio button) shares.
//
//   input                    state before              state after, and what happens
//   left button down         idle, enabled             tracking, pushed; capture; focus to it
//   mouse move               tracking                  pushed while the pointer is inside
//   left button up inside    tracking                  idle; capture released; clicked
//   left button up outside   tracking                  idle; capture released; no click
//   Space down               idle, focused             pushed (by the key)
//   Space up                 pushed by the key         idle; clicked
//   focus lost, disabled     any                       idle; no click
//   keyboard click           any                       clicked
#pragma once

#include "winsys/winsys.h"

namespace winsys::controls {

// Handles the messages of the table above. `on_click` runs for a click (after
// the state is idle again). Returns true with `*result` set when the message
// was one of them.
bool handle_press(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void (*on_click)(HWND),
                  LRESULT* result);

// True while the control shows as pushed in.
bool shows_pushed(HWND hwnd);

// Sends BN_CLICKED to the control's parent as WM_COMMAND.
void notify_clicked(HWND hwnd);

// The common answers of button-like controls: check state and button state.
bool handle_button_state(HWND hwnd, UINT msg, WPARAM wParam, LRESULT* result);

}  // namespace winsys::controls
