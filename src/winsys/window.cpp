// Windows: classes, creation and destruction, the default window procedure,
// text, styles, enabling, focus, activation and mouse capture.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "winsys/internal.h"
#include "winsys/utf8.h"

namespace winsys::core {

namespace {

// The keyboard focus, the mouse capture and the activation change separately: a window can keep
// the focus while its top-level is inactive. Zero means that no window holds the role.
struct FocusState {
    HWND focus = 0;
    HWND capture = 0;
    HWND active = 0;  // our top-level that the desktop says is active
};

FocusState& fs()
{
    static FocusState s_state;
    return s_state;
}

// The position of a class in this list is its identity: window records store the index, and the
// atom is made from it. Entries are added at the end, so an index stays good until the list is
// cleared.
std::vector<ClassRecord>& classes()
{
    static std::vector<ClassRecord> s_classes;
    return s_classes;
}

}  // namespace

// The pointer leads into the vector, so it must not be kept across a registration, which may move
// the elements. An index outside the list gives null, and callers test for that.
const ClassRecord* class_of(const WindowRecord& w)
{
    if (w.class_index < 0 || w.class_index >= static_cast<int>(classes().size())) return nullptr;
    return &classes()[w.class_index];
}

// Names compare without regard to case, so \"Button\" and \"BUTTON\" are one class. With equal
// names the earliest entry wins; a null or unknown name gives -1.
int find_class(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < classes().size(); ++i) {
        if (strcasecmp(classes()[i].name.c_str(), name) == 0) return static_cast<int>(i);
    }
    return -1;
}

// Indices held by window records lose their meaning here, so a window that outlived the call could
// be matched to a class registered later.
void reset_classes() { classes().clear(); }

// Unlike RegisterClass, this does not look for an existing class of the same name. A second entry
// would be hidden behind the first, because find_class stops at the first match.
void add_builtin_class(const char* name, WNDPROC proc, ClassKind kind, bool transparent)
{
    ClassRecord c;
    c.name = name;
    c.proc = proc;
    c.kind = kind;
    c.transparent = transparent;
    classes().push_back(std::move(c));
}

HWND focus() { return fs().focus; }
HWND capture() { return fs().capture; }
void set_capture(HWND hwnd) { fs().capture = hwnd; }
void release_capture() { fs().capture = 0; }

// Drops a window that is going away from all three roles without sending messages. DestroyWindow
// calls it just before the handle is released, so that no role is left naming a dead window.
void forget(HWND hwnd)
{
    FocusState& s = fs();
    if (s.focus == hwnd) s.focus = 0;
    if (s.capture == hwnd) s.capture = 0;
    if (s.active == hwnd) s.active = 0;
}

void reset_focus() { fs() = FocusState{}; }

// The desktop made one of our top-levels active or inactive. An active dialog
// gives the keyboard focus back to the control that had it.
void on_activated(HWND top, bool active)
{
    FocusState& s = fs();
    // Only the window recorded as active can clear the record. If B is reported active before A is
    // reported inactive, the late report about A leaves B in place.
    if (!active) {
        if (s.active == top) s.active = 0;
        return;
    }
    s.active = top;
    WindowRecord* w = ours(top);
    if (!w) return;
    // A focus already inside this top-level stays where it is. Otherwise the saved control gets
    // it, provided its handle still names a window of ours, and failing that the top-level itself.
    if (s.focus && top_level_of(s.focus) == top) return;
    HWND target = w->saved_focus && ours(w->saved_focus) ? w->saved_focus : top;
    SetFocus(target);
}

}  // namespace winsys::core

using namespace winsys;
using winsys::core::ours;

/* ------------------------------------------------------------------------ */
/* Classes and creation                                                      */

ATOM RegisterClass(const WNDCLASS* lpwc)
{
    // A class needs a name and a procedure, and its name must be new, built-in classes included;
    // otherwise the result is 0.
    if (!lpwc || !lpwc->lpszClassName || !lpwc->lpfnWndProc) return 0;
    if (core::find_class(lpwc->lpszClassName) >= 0) return 0;
    ClassRecord c;
    c.name = lpwc->lpszClassName;
    c.proc = lpwc->lpfnWndProc;
    c.instance = lpwc->hInstance;
    c.icon = lpwc->hIcon;
    c.background = lpwc->hbrBackground;
    c.kind = ClassKind::plain;
    auto& list = core::classes_for_registration();
    list.push_back(std::move(c));
    // The atom is 0xC000 plus the index of the new entry: with five classes already in the list,
    // the new one has index 5 and gets 0xC005.
    return static_cast<ATOM>(0xC000 + list.size() - 1);
}

namespace winsys::core {

std::vector<ClassRecord>& classes_for_registration() { return classes(); }

// The native top-level for a window of ours that has no parent.
static NativeId create_native(WindowRecord& w, int x, int y, bool modal)
{
    // Text, size, owner, class index and the dialog flag are read from the record, so
    // create_window must fill them in before calling. The position is passed separately because a
    // top-level's own rectangle starts at 0,0.
    TopLevelSpec spec;
    spec.caption = w.text;
    spec.position = Point{x, y};
    spec.client_width = w.rect.width();
    spec.client_height = w.rect.height();
    // A top-level without an area can only ever show as its icon.
    if (w.is_dialog) {
        spec.kind = modal ? TopLevelKind::modal_dialog : TopLevelKind::dialog;
    } else if (spec.client_width == 0 || spec.client_height == 0) {
        spec.kind = TopLevelKind::icon_parent;
    } else {
        spec.kind = TopLevelKind::dialog;
    }
    // The owner's native window becomes the group, which ties the two together on the desktop.
    // Without an owner the field keeps its default.
    if (WindowRecord* owner = ours(w.owner)) spec.group = owner->native;
    const ClassRecord* cls = class_of(w);
    if (cls && cls->icon) {
        if (const Image* img = icon_image(cls->icon)) {
            spec.icon = IconPixels{img->width(), img->height(), img->argb()};
        }
    }
    return desk().create_toplevel(spec);
}

HWND create_window(const char* class_name, const char* text, DWORD style, int x, int y, int cx,
                   int cy, HWND parent_or_owner, int id, HINSTANCE hinst, bool dialog,
                   DLGPROC dlgproc, bool modal, LPARAM create_param)
{
    int cls = find_class(class_name);
    if (cls < 0) return 0;
    auto record = std::make_unique<WindowRecord>();
    WindowRecord& w = *record;
    w.class_index = cls;
    w.proc = classes()[cls].proc;
    w.style = style;
    w.text = text ? text : "";
    w.instance = hinst;
    w.is_dialog = dialog;
    w.modal = modal;
    w.dlgproc = dlgproc;
    const bool child = (style & WS_CHILD) != 0;
    // A child needs a parent of ours and keeps its position in its rectangle. A top-level hands
    // its position to the desktop and keeps only its size. Negative sizes become 0 in both cases.
    if (child) {
        if (!ours(parent_or_owner)) return 0;
        w.parent = parent_or_owner;
        w.id = id;
        w.rect = Rect{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
    } else {
        // An owner is always a top-level: when a control is passed, the top-level it sits in is
        // taken. A handle that is not ours leaves the window without an owner.
        w.owner = ours(parent_or_owner) ? top_level_of(parent_or_owner) : 0;
        w.rect = Rect{0, 0, std::max(cx, 0), std::max(cy, 0)};
        // The surface is at least 1 by 1 even when the rectangle is empty. For a size of 0 by 0
        // the rectangle keeps the zeros, and from them create_native chooses the icon-only kind.
        w.surface = Surface::create(std::max(cx, 1), std::max(cy, 1));
        w.native = create_native(w, x, y, modal);
        if (!w.native) return 0;
    }
    HWND hwnd = allocate(std::move(record));
    if (!hwnd) return 0;
    // The window has its handle and its place among the parent's children before WM_CREATE, so its
    // procedure can already use both. A reply of -1 refuses the creation, and the window is taken
    // down again through DestroyWindow.
    if (child) ours(parent_or_owner)->children.push_back(hwnd);
    if (send(hwnd, WM_CREATE, 0, create_param) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (child && (style & WS_VISIBLE)) invalidate(hwnd);
    return hwnd;
}

}  // namespace winsys::core

HWND CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                  void* /*lpvParam*/)
{
    // WS_VISIBLE is held back so that the window is still hidden while it handles WM_CREATE;
    // ShowWindow then shows it once it is complete. The menu argument serves as the control ID of
    // a child and is not used for a top-level.
    HWND hwnd =
        core::create_window(lpszClassName, lpszWindowName, dwStyle & ~WS_VISIBLE, x, y, nWidth,
                            nHeight, hwndParent, hmenu, hinst, false, nullptr, false, 0);
    if (hwnd && (dwStyle & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord* w = ours(hwnd);
    // The flag stops a second destruction from within, for instance when a WM_DESTROY handler
    // calls DestroyWindow on the same window again.
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Owned top-levels go first, then this window gets WM_DESTROY, then its
    // children, deepest last.
    if (w->parent == 0) {
        // The loop runs over a copy, because each destruction changes the list of top-levels. A
        // handle in the copy may have died meanwhile, hence the new lookup for each one.
        for (HWND other : std::vector<HWND>(core::our_top_levels())) {
            WindowRecord* o = ours(other);
            if (o && o->owner == hwnd) DestroyWindow(other);
        }
    }
    core::kill_timers_of(hwnd);
    core::send(hwnd, WM_DESTROY, 0, 0);
    // Handlers run during the send and may do anything, so the record is looked up again instead
    // of trusting the old pointer. The same holds after the children are gone.
    w = ours(hwnd);
    if (!w) return TRUE;
    // Each child erases itself from this window's list as it goes, so the loop needs its own copy.
    std::vector<HWND> children = w->children;
    for (HWND c : children) DestroyWindow(c);
    w = ours(hwnd);
    if (!w) return TRUE;
    // The parent repaints the area the child covered. This needs the child's rectangle, so it
    // comes before the record is released.
    if (WindowRecord* p = ours(w->parent)) {
        std::erase(p->children, hwnd);
        core::invalidate(w->parent, w->rect);
    }
    if (w->native) core::desk().destroy_toplevel(w->native);
    core::forget(hwnd);
    core::release(hwnd);
    return TRUE;
}

/* ------------------------------------------------------------------------ */
/* The default window procedure                                              */

LRESULT DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return 0;
    switch (uMsg) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(static_cast<intptr_t>(lParam));
        std::string value = text ? text : "";
        // An unchanged text ends here, so that setting the same title repeatedly causes neither a
        // repaint nor a call to the desktop.
        if (value == w->text) return TRUE;
        w->text = std::move(value);
        if (w->native) {
            core::desk().set_caption(w->native, w->text);
        } else {
            core::invalidate(hwnd);
        }
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        switch (wParam) {
        // Closing goes through the window's own procedure as WM_CLOSE, so a window that handles
        // this message itself can refuse to close. Only the default handling above destroys it.
        case SC_CLOSE: core::send(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;  // our windows have a fixed size: nothing to maximise, move or size
        }
        return 0;
    case WM_ERASEBKGND: {
        auto p = core::painter_for(hwnd);
        if (p) {
            const ClassRecord* c = core::class_of(*w);
            // A class background may be a system colour number plus one, which keeps 0 free to
            // mean none. Only the window colour gives white; any other value gives grey.
            const bool white = c && c->background == COLOR_WINDOW + 1;
            p->fill(core::paint_area(*w), white ? palette::white : palette::grey);
        }
        return 1;
    }
    default: return 0;
    }
}

/* ------------------------------------------------------------------------ */
/* Text, style, identity                                                     */

BOOL IsWindow(HWND hwnd)
{
    if (hwnd == core::kDesktopHandle) return TRUE;
    WindowRecord* w = core::find(hwnd);
    if (!w) return FALSE;
    // A handle to another program's window can outlive that window, so the desktop is asked. For
    // our own windows the record is proof enough.
    if (!w->foreign) return TRUE;
    return core::desk().exists(w->native) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    WindowRecord* w = core::find(hwnd);
    if (!w) return FALSE;
    if (w->foreign) {
        // Foreign windows report visibility through placement and existence only.
        return core::desk().exists(w->native) ? TRUE : FALSE;
    }
    // A window shows only if it and all its parents have the visible bit. The walk follows
    // parents, not owners, so a hidden owner does not count.
    for (WindowRecord* x = w; x; x = ours(x->parent)) {
        if (!(x->style & WS_VISIBLE)) return FALSE;
    }
    return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    WindowRecord* w = ours(hwnd);
    // Windows of other programs count as enabled as long as their handle is known. For ours only
    // the window's own bit is tested, not that of its parent.
    if (!w) return core::find(hwnd) ? TRUE : FALSE;
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL IsIconic(HWND hwnd)
{
    WINDOWPLACEMENT wp{};
    return GetWindowPlacement(hwnd, &wp) && wp.showCmd == SW_SHOWMINIMIZED;
}

int GetWindowText_n(HWND hwnd, LPSTR lpsz, size_t cbBuf, int nMaxCount)
{
    if (!lpsz || cbBuf == 0) return 0;
    lpsz[0] = '\0';
    WindowRecord* w = core::find(hwnd);
    if (!w || nMaxCount <= 0) return 0;
    // The count includes the terminating zero, as does the buffer size. With a count of 5 and a
    // buffer of 10 bytes, at most 4 characters in 9 bytes fit: of four 3-byte characters, three
    // are copied.
    const auto max_chars = static_cast<size_t>(nMaxCount - 1);
    std::string text;
    if (w->foreign) {
        auto t = core::desk().title(w->native);
        if (!t) return 0;
        text = cut_title(*t, max_chars, cbBuf - 1);
    } else {
        text = w->text.substr(0, utf8_prefix(w->text, max_chars, cbBuf - 1));
    }
    std::memcpy(lpsz, text.data(), text.size());
    lpsz[text.size()] = '\0';
    return static_cast<int>(text.size());
}

int GetWindowTextLength(HWND hwnd)
{
    WindowRecord* w = core::find(hwnd);
    if (!w) return 0;
    // The length is in bytes and, for another program's window, that of the raw title.
    // GetWindowText_n may deliver a different number, since it cleans and cuts the title.
    if (w->foreign) {
        auto t = core::desk().title(w->native);
        return t ? static_cast<int>(t->size()) : 0;
    }
    return static_cast<int>(w->text.size());
}

void SetWindowText(HWND hwnd, LPCSTR lpsz)
{
    if (!ours(hwnd)) return;  // the titles of other programs' windows are theirs
    core::send(hwnd, WM_SETTEXT, 0, static_cast<LPARAM>(reinterpret_cast<intptr_t>(lpsz)));
}

HWND GetParent(HWND hwnd)
{
    WindowRecord* w = core::find(hwnd);
    if (!w) return 0;
    if (w->foreign) {
        NativeId p = core::desk().parent(w->native);
        return p ? core::foreign_handle(p) : 0;
    }
    // A top-level has no parent and reports its owner instead, so a nonzero result does not prove
    // that the window is a child.
    return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT uCmd)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return 0;
    switch (uCmd) {
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? 0 : w->children.front();
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        // Siblings are found through the parent's list, which is in order of creation. A top-level
        // has no such list and gets 0, as does the first or last child when asked for a neighbour
        // beyond the end.
        WindowRecord* p = ours(w->parent);
        if (!p) return 0;
        auto it = std::find(p->children.begin(), p->children.end(), hwnd);
        if (it == p->children.end()) return 0;
        if (uCmd == GW_HWNDNEXT) return ++it == p->children.end() ? 0 : *it;
        return it == p->children.begin() ? 0 : *--it;
    }
    default: return 0;
    }
}

WORD GetWindowWord(HWND hwnd, int nOffset)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return 0;
    switch (nOffset) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return GetParent(hwnd);
    case GWW_ID: return static_cast<WORD>(w->id);
    default: return 0;
    }
}

LONG GetWindowLong(HWND hwnd, int nOffset)
{
    WindowRecord* w = ours(hwnd);
    if (!w) {
        // Of another program's window only whether it is a child is known.
        WindowRecord* f = core::find(hwnd);
        if (f && nOffset == GWL_STYLE && core::desk().parent(f->native))
            return static_cast<LONG>(WS_CHILD);
        return 0;
    }
    switch (nOffset) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case DWL_MSGRESULT: return w->is_dialog ? w->msg_result : 0;
    case DWL_USER: return w->is_dialog ? w->user : 0;
    default: return 0;
    }
}

LONG SetWindowLong(HWND hwnd, int nOffset, LONG nVal)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return 0;
    LONG old = 0;
    switch (nOffset) {
    case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        // The bits are stored and the window repainted, nothing more. Changing WS_DISABLED this
        // way sends no WM_ENABLE and leaves the capture alone, unlike EnableWindow.
        w->style = static_cast<DWORD>(nVal);
        core::invalidate(hwnd);
        break;
    case DWL_MSGRESULT:
        if (!w->is_dialog) return 0;
        old = w->msg_result;
        w->msg_result = nVal;
        break;
    case DWL_USER:
        if (!w->is_dialog) return 0;
        old = w->user;
        w->user = nVal;
        break;
    default: break;
    }
    return old;
}

BOOL EnableWindow(HWND hwnd, BOOL fEnable)
{
    WindowRecord* w = ours(hwnd);
    if (!w) return FALSE;
    const BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Nothing to do when the state is already the wanted one: for an enabled window was_disabled
    // is 0, so a call with TRUE compares 1 with 1 and returns without a message.
    if (fEnable == !was_disabled) return was_disabled;
    if (fEnable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled window must not go on receiving the mouse, so it loses the capture. The
        // keyboard focus is not touched here.
        if (core::capture() == hwnd) core::release_capture();
    }
    core::send(hwnd, WM_ENABLE, fEnable ? TRUE : FALSE, 0);
    if (w->parent) core::invalidate(hwnd);
    return was_disabled;
}

/* ------------------------------------------------------------------------ */
/* Focus and activation                                                      */

HWND SetFocus(HWND hwnd)
{
    HWND old = core::focus();
    if (hwnd == old) return old;
    if (hwnd && !ours(hwnd)) return 0;
    if (hwnd && !IsWindowEnabled(hwnd)) return 0;
    // The new focus is recorded before any message goes out, so GetFocus already answers with it
    // inside the WM_KILLFOCUS handler.
    core::fs_set_focus(hwnd);
    if (old && ours(old)) core::send(old, WM_KILLFOCUS, hwnd, 0);
    // The handler of WM_KILLFOCUS may have destroyed the new window, so it is checked again.
    if (hwnd && ours(hwnd)) {
        HWND top = core::top_level_of(hwnd);
        // The dialog remembers its focused control, and on_activated returns to it later. The
        // dialog itself is never saved, so focusing it does not overwrite the remembered control.
        if (WindowRecord* t = ours(top); t && t->is_dialog && hwnd != top) t->saved_focus = hwnd;
        core::send(hwnd, WM_SETFOCUS, old, 0);
    }
    return old;
}

HWND GetFocus(void) { return core::focus(); }

namespace winsys::core {

// Changes the record only. The checks and the focus messages are the work of SetFocus.
void fs_set_focus(HWND hwnd) { fs().focus = hwnd; }
HWND active_top() { return fs().active; }

}  // namespace winsys::core
