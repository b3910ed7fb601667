// The core's own C++ face: opening it on a desktop with a program's resources,
// closing it, and the few questions that a desktop's entry point or a test asks
// that the classic services do not answer.
#pragma once

#include <string>

#include "winsys/desktop.h"
#include "winsys/resource.h"
#include "winsys/winsys.h"

namespace winsys {

class Surface;

// The instance handle of the one program the core runs.
constexpr HINSTANCE kAppInstance = 0x0100;

// Starts the core afresh on `desktop`: no windows, no classes but the built-in
// control classes, no timers, an empty queue. `resources` belong to kAppInstance.
void open(Desktop& desktop, const res::Module& resources);
// Destroys every window of ours that is left and forgets all state.
void close();
bool is_open();
Desktop& desktop();

// The native window behind a handle (0 for a child control or no window), and
// the handle of a native window (0 when the core has not met it).
NativeId native_of(HWND hwnd);
HWND handle_of(NativeId native);
// The pixels of one of our top-levels; nullptr for anything else.
Surface* surface_of(HWND top_level);
// Paints every window that needs it and presents the result now (the message
// loop does this when it is idle; tests that look at pixels may call it).
void paint_all();
// A control's rectangle in its top-level's client coordinates.
Rect client_rect_in_top(HWND hwnd);
// A window's class name, lower case ("" for a foreign window).
std::string class_name(HWND hwnd);

// How often the dialog manager's default processing has run for a message
// since the counts were last reset (for tests of the dialog procedure layer).
uint32_t default_processing_count(UINT msg);
void reset_default_processing_counts();

}  // namespace winsys
