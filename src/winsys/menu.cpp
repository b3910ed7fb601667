// System menus: each window of ours has one, made on first use with the items
// its frame allows; programs may append their own.
#include <cstring>

#include "winsys/internal.h"

using namespace winsys;
using winsys::core::ours;

// A menu handle is the handle of the window whose system menu it is.
HMENU GetSystemMenu(HWND hwnd, BOOL fRevert)
{
    WindowRecord* w = ours(hwnd);
    // Only a top-level window of ours has a system menu; a child or an unknown handle gets 0.
    if (!w || w->parent) return 0;
    // Reverting also drops appended items; the next call without fRevert builds Move and Close
    // afresh.
    if (fRevert) {
        w->has_system_menu = false;
        w->system_menu.clear();
        return 0;
    }
    if (!w->has_system_menu) {
        w->has_system_menu = true;
        w->system_menu.push_back(MenuItem{MF_STRING, SC_MOVE, "&Move"});
        w->system_menu.push_back(MenuItem{MF_STRING, SC_CLOSE, "&Close"});
    }
    return hwnd;
}

// Fails until GetSystemMenu has made the menu, and again after a revert.
BOOL AppendMenu(HMENU hmenu, UINT fuFlags, UINT idNewItem, LPCSTR lpszNewItem)
{
    WindowRecord* w = ours(hmenu);
    if (!w || !w->has_system_menu) return FALSE;
    MenuItem item;
    item.flags = fuFlags;
    item.id = (fuFlags & MF_SEPARATOR) ? 0 : idNewItem;
    item.text = (fuFlags & MF_SEPARATOR) || !lpszNewItem ? "" : lpszNewItem;
    w->system_menu.push_back(std::move(item));
    return TRUE;
}

int GetMenuItemCount(HMENU hmenu)
{
    WindowRecord* w = ours(hmenu);
    return w && w->has_system_menu ? static_cast<int>(w->system_menu.size()) : -1;
}

// With one separator appended after Move and Close, position 2 gives 0 and position 3 gives
// 0xFFFF.
UINT GetMenuItemID(HMENU hmenu, int pos)
{
    WindowRecord* w = ours(hmenu);
    if (!w || pos < 0 || pos >= static_cast<int>(w->system_menu.size())) return 0xFFFF;
    const MenuItem& item = w->system_menu[static_cast<size_t>(pos)];
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

int GetMenuString(HMENU hmenu, UINT idItem, LPSTR lpsz, int cbMax, UINT fuFlags)
{
    if (!lpsz || cbMax <= 0) return 0;
    // Emptied first, so that a failed lookup leaves the caller an empty string.
    lpsz[0] = '\0';
    WindowRecord* w = ours(hmenu);
    if (!w) return 0;
    for (size_t i = 0; i < w->system_menu.size(); ++i) {
        const MenuItem& item = w->system_menu[i];
        // By position, idItem is a zero-based index and may hit a separator, whose text is empty;
        // by id, separators are skipped, as their stored id of 0 names no command.
        const bool match = (fuFlags & MF_BYPOSITION)
                               ? i == idItem
                               : !(item.flags & MF_SEPARATOR) && item.id == idItem;
        if (match) {
            CopyText_n(lpsz, static_cast<size_t>(cbMax), item.text.c_str());
            // Measured in the buffer, so the result counts what was stored, not the item's full
            // text.
            return static_cast<int>(std::strlen(lpsz));
        }
    }
    return 0;
}
