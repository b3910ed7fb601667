// The window procedures of the built-in control classes.
#pragma once

#include "winsys/winsys.h"

namespace winsys::controls {

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT shade_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT check_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT radio_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace winsys::controls
