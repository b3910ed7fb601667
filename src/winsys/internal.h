// The core's shared state and the internal calls between its files: the window
// table, classes, focus and capture, painting and the message queue.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "winsys/core.h"
#include "winsys/desktop.h"
#include "winsys/painter.h"
#include "winsys/resource.h"
#include "winsys/winsys.h"

namespace winsys {

// Which built-in face a class paints for its background and how the dialog
// manager treats its windows.
enum class ClassKind { plain, dialog, bordlg, control };

struct ClassRecord {
    std::string name;  // compared without regard to letter case
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HBRUSH background = 0;
    ClassKind kind = ClassKind::plain;
    bool transparent = false;  // the pointer goes through its windows to what lies beneath
};

// State that the control classes keep per window.
struct ControlState {
    int check = 0;          // check boxes and radio buttons
    bool pushed = false;    // held down by mouse or space
    bool tracking = false;  // the mouse went down on it and has the capture
    bool inside = false;    // the pointer is inside while tracking
};

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
};

// One window: ours (a top-level or one of its controls) or a foreign one that
// the core has met. The table owns every record; everything else names a
// window by its handle, never by a pointer held across a dispatch.
struct WindowRecord {
    bool foreign = false;
    NativeId native = 0;  // foreign windows and our top-levels
    int class_index = -1;
    WNDPROC proc = nullptr;
    HWND parent = 0;  // child windows
    HWND owner = 0;   // top-levels
    DWORD style = 0;
    int id = 0;
    HINSTANCE instance = 0;
    std::string text;
    Rect rect;  // children: in the parent's client coordinates; top-levels: client size at 0,0
    std::vector<HWND> children;
    bool destroying = false;
    bool minimized = false;
    bool hidden_by_owner = false;  // hidden because its owner was minimised

    // Dialogs.
    bool is_dialog = false;
    bool modal = false;
    DLGPROC dlgproc = nullptr;
    LONG msg_result = 0;
    LONG user = 0;
    bool dialog_ended = false;
    int dialog_result = 0;
    HWND saved_focus = 0;

    ControlState control;
    std::vector<MenuItem> system_menu;
    bool has_system_menu = false;

    // Top-levels of ours: pixels and the area that must be painted again.
    std::unique_ptr<Surface> surface;
    Rect dirty;
};

namespace core {

// The handle of the desktop window, whose rectangle is the screen.
constexpr HWND kDesktopHandle = 0xFFF0;

// --- windows and handles (handles.cpp) ----------------------------------------
WindowRecord* find(HWND hwnd);  // nullptr for no window (or a foreign one that never was)
WindowRecord* ours(HWND hwnd);  // nullptr unless the window is one of ours and alive
HWND allocate(std::unique_ptr<WindowRecord> record);
void release(HWND hwnd);
HWND foreign_handle(NativeId native);    // meets a foreign window, or finds it again
HWND handle_of_native(NativeId native);  // 0 when the core has not met it
// Our top-levels in creation order. Copy it before anything that may create or
// destroy windows while going through it.
const std::vector<HWND>& our_top_levels();
bool is_descendant(HWND ancestor, HWND hwnd);  // hwnd is ancestor or lies below it
HWND top_level_of(HWND hwnd);
void reset_handles();
// The deepest visible, enabled child of ours under a point in `parent`'s client
// coordinates, or `parent` itself. Children of classes that are transparent to
// the pointer (text, panels) let the point through to what lies beneath.
HWND child_from_point(HWND parent, Point p);

// --- classes (window.cpp) ------------------------------------------------------
const ClassRecord* class_of(const WindowRecord& w);
int find_class(const char* name);
void register_builtin_classes();  // the control classes (controls/*.cpp)
void add_builtin_class(const char* name, WNDPROC proc, ClassKind kind, bool transparent = false);
std::vector<ClassRecord>& classes_for_registration();
void reset_classes();
// Creates a window of ours: a child when `style` has WS_CHILD (then
// `parent_or_owner` is its parent and `id` its control ID), else a top-level
// owned by `parent_or_owner`. Sends WM_CREATE. 0 when it cannot be made.
HWND create_window(const char* class_name, const char* text, DWORD style, int x, int y, int cx,
                   int cy, HWND parent_or_owner, int id, HINSTANCE hinst, bool dialog,
                   DLGPROC dlgproc, bool modal, LPARAM create_param);

// --- focus, activation, capture (window.cpp) ---------------------------------
HWND focus();
HWND capture();
void set_capture(HWND hwnd);
void release_capture();
// A window of ours went away: forget it as focus, capture or active window.
void forget(HWND hwnd);
void on_activated(HWND top, bool active);
void reset_focus();
void fs_set_focus(HWND hwnd);
HWND active_top();

// --- painting (paint.cpp) ------------------------------------------------------
void invalidate(HWND hwnd);               // the whole window
void invalidate(HWND hwnd, Rect client);  // an area in the window's own client coordinates
bool paint_pending(HWND* top);
void paint_top_level(HWND top);
// The painter for a window while its top-level is being painted; nullopt outside
// a paint pass.
std::unique_ptr<Painter> painter_for(HWND hwnd);
Rect rect_in_top(HWND hwnd);  // a window's rectangle in its top-level's client coordinates
// A window's client area in the painter's units (pixels divided by the scale),
// at 0, 0: what its paint handler draws in.
Rect paint_area(const WindowRecord& w);

// --- the queue and dispatch (messages.cpp) ------------------------------------
bool post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void handle_event(const Event& ev);
// Once the process has been asked to end, message boxes answer at once.
void set_terminating();
bool terminating();
void reset_queue();
// Fetches and handles one message for a modal loop; false once a quit was seen
// (the quit is left pending for the outer loop).
bool pump_one(HWND modal_dialog);

// --- timers (timers.cpp) -------------------------------------------------------
std::optional<int64_t> next_timer_deadline();
bool take_due_timer(MSG* msg, int64_t now);
void kill_timers_of(HWND hwnd);
TIMERPROC timer_proc(HWND hwnd, UINT id);
void reset_timers();

// --- dialogs (dialog.cpp, dialog_keys.cpp) ------------------------------------
HWND create_dialog(HINSTANCE hinst, LPCSTR lpszTemplate, HWND owner, DLGPROC dlgproc, LPARAM init,
                   bool modal);
HWND create_dialog_from(const res::DialogTemplate& tpl, HINSTANCE hinst, HWND owner,
                        DLGPROC dlgproc, LPARAM init, bool modal, WNDPROC class_proc_override);
LRESULT dialog_default(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
int run_modal(HWND dialog, HWND owner);
HWND next_tab_stop(HWND dialog, HWND from, bool backwards);
HWND next_in_group(HWND dialog, HWND from, bool backwards);
bool returns_directly(UINT msg);

// Makes a button-like control act as if clicked (the keyboard's way in).
constexpr UINT kBmClick = WM_USER + 0x50;

// --- resources (resources.cpp) -------------------------------------------------
const res::Module* module(HINSTANCE hinst);
void set_module(HINSTANCE hinst, const res::Module* module);
const res::DialogTemplate* find_dialog(HINSTANCE hinst, LPCSTR lpszTemplate);
// The decoded bitmap with that number, cached; nullptr when the module has none.
const Image* bitmap(HINSTANCE hinst, int id);
const Image* icon_image(HICON icon);
void reset_resources();

// --- the desktop -----------------------------------------------------------------
Desktop& desk();
// The scale of our windows' pixels, read from the desktop when the core opens:
// a dialog unit is 2 * scale() pixels, and everything is painted scale() times
// its size.
int scale();

// --- monitors (monitors.cpp) -----------------------------------------------------
// The desktop's monitors, never none, with exactly one primary.
std::vector<Monitor> monitors();
Monitor primary_monitor();
// Posts WM_DISPLAYCHANGE to every top-level of ours.
void on_display_change();

// A rectangle in the classic 16-bit form.
inline RECT to_rect(Rect r)
{
    return RECT{static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)};
}

// --- test hooks ------------------------------------------------------------------
// Counts the dialog manager's default processing, per message.
void note_default_processing(UINT msg);

}  // namespace core

}  // namespace winsys
