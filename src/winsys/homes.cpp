// Putting windows back after the program has died: the record of a foreign
// window's home rectangle, held by one of our windows, and putting back the
// windows whose records have lost their owner.
#include "winsys/internal.h"

using namespace winsys;

BOOL RememberWindowHome(HWND hwnd, const RECT* lprcHome, HWND hwndOwner)
{
    WindowRecord* w = core::find(hwnd);
    WindowRecord* owner = core::ours(core::top_level_of(hwndOwner));
    if (!w || !w->foreign || !lprcHome || !owner || !owner->native) return FALSE;
    const Rect home{lprcHome->left, lprcHome->top, lprcHome->right, lprcHome->bottom};
    return core::desk().remember_home(w->native, home, owner->native) ? TRUE : FALSE;
}

void ForgetWindowHome(HWND hwnd)
{
    WindowRecord* w = core::find(hwnd);
    if (w && w->foreign) core::desk().forget_home(w->native);
}

int PutBackOrphanedWindows(HOMEPROC lpfn, LPARAM lParam)
{
    const std::vector<Desktop::Homecoming> done = core::desk().restore_orphans();
    for (const Desktop::Homecoming& h : done) {
        const RECT rc{static_cast<int16_t>(h.outer.left), static_cast<int16_t>(h.outer.top),
                      static_cast<int16_t>(h.outer.right), static_cast<int16_t>(h.outer.bottom)};
        if (lpfn) lpfn(core::foreign_handle(h.window), &rc, lParam);
    }
    return static_cast<int>(done.size());
}
