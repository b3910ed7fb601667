// Opening and closing the core on a desktop, and the built-in classes.
#include <algorithm>

#include "winsys/controls/controls.h"
#include "winsys/internal.h"

namespace winsys::core {

namespace {

// Null while the core is closed, so this pointer doubles as the open flag. It is borrowed: the
// desktop must outlive the session.
Desktop* s_desktop = nullptr;
int s_scale = 1;
bool s_terminating = false;

void reset_all()
{
    reset_handles();
    reset_classes();
    reset_focus();
    reset_queue();
    reset_timers();
    reset_resources();
    reset_default_processing_counts();
    s_terminating = false;
}

}  // namespace

// Call only between open() and close(), as the pointer is dereferenced unchecked.
Desktop& desk() { return *s_desktop; }
int scale() { return s_scale; }

void set_terminating() { s_terminating = true; }
bool terminating() { return s_terminating; }

void register_builtin_classes()
{
    add_builtin_class("dialog", DefDlgProc, ClassKind::dialog);
    add_builtin_class("bordlg", DefDlgProc, ClassKind::bordlg);
    add_builtin_class("static", controls::static_proc, ClassKind::control, true);
    add_builtin_class("BorShade", controls::shade_proc, ClassKind::control, true);
    add_builtin_class("BorBtn", controls::button_proc, ClassKind::control);
    add_builtin_class("BorCheck", controls::check_proc, ClassKind::control);
    add_builtin_class("BorRadio", controls::radio_proc, ClassKind::control);
}

}  // namespace winsys::core

namespace winsys {

void open(Desktop& desktop, const res::Module& resources)
{
    // Resetting comes first, so that it cannot wipe the module and classes set up below.
    core::reset_all();
    core::s_desktop = &desktop;
    // Read once per session; a scale of 0 or less becomes 1.
    core::s_scale = std::max(1, desktop.scale());
    core::set_module(kAppInstance, &resources);
    core::register_builtin_classes();
}

void close()
{
    if (!core::s_desktop) return;
    // Loops over a copy because DestroyWindow may change the list; a window already gone by its
    // turn is skipped.
    for (HWND h : std::vector<HWND>(core::our_top_levels())) {
        if (core::ours(h)) DestroyWindow(h);
    }
    // State goes only after the windows, and the desktop last, so desk() stays valid throughout
    // the teardown.
    core::reset_all();
    core::s_desktop = nullptr;
    core::s_scale = 1;
}

bool is_open() { return core::s_desktop != nullptr; }

Desktop& desktop() { return core::desk(); }

}  // namespace winsys
