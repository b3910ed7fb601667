// The dialog manager: dialogs made from templates, modeless and modal, the
// default dialog procedure that asks the program's dialog procedure first, the
// message result, and access to a dialog's controls.
#include <array>

#include "winsys/controls/faces.h"
#include "winsys/internal.h"

namespace winsys::core {

namespace {

// Dialog units map to pixels through the system font's base units (8 x 16 at
// scale 1): a quarter of 8 across and an eighth of 16 down, two pixels either
// way, times the scale.
int du_to_pixel() { return 2 * scale(); }

// One counter per message number below 0x800. As a local static it is built, zeroed, on first use,
// whatever the order of other statics.
std::array<uint32_t, 0x800>& default_counts()
{
    static std::array<uint32_t, 0x800> s_counts{};
    return s_counts;
}

// Looks at direct children only, in list order; the control must be visible and enabled because it
// may be given the focus.
HWND first_tab_stop(HWND dialog)
{
    WindowRecord* d = ours(dialog);
    if (!d) return 0;
    for (HWND c : d->children) {
        WindowRecord* w = ours(c);
        if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
            return c;
        }
    }
    return 0;
}

}  // namespace

// Messages whose dialog-procedure result is returned as it stands instead of
// through DWL_MSGRESULT.
bool returns_directly(UINT msg)
{
    switch (msg) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
    }
}

void note_default_processing(UINT msg)
{
    if (msg < default_counts().size()) ++default_counts()[msg];
}

// Creates the window, then the controls, then sends WM_INITDIALOG and shows the dialog last.
// Returns 0 if any window could not be made or the dialog was destroyed meanwhile. At scale 1 a
// dialog unit is 2 pixels: with the owner's client origin at x = 100, a template x of 10 gives
// 120.
HWND create_dialog_from(const res::DialogTemplate& tpl, HINSTANCE hinst, HWND owner,
                        DLGPROC dlgproc, LPARAM init, bool modal, WNDPROC class_proc_override)
{
    const char* cls = tpl.class_name && tpl.class_name[0] ? tpl.class_name : "dialog";
    // A dialog is placed relative to its owner's client area, if the owner has one.
    Point origin{0, 0};
    if (WindowRecord* o = ours(owner); o && o->native && !o->rect.empty()) {
        origin = desk().client_origin(o->native);
    }
    const int du = du_to_pixel();
    // WS_VISIBLE is held back so that the dialog is not shown before its controls exist and
    // WM_INITDIALOG has run.
    HWND dlg = create_window(cls, tpl.caption, tpl.style & ~WS_VISIBLE, origin.x + tpl.x * du,
                             origin.y + tpl.y * du, tpl.cx * du, tpl.cy * du, owner, 0, hinst, true,
                             dlgproc, modal, 0);
    if (!dlg) return 0;
    if (class_proc_override) ours(dlg)->proc = class_proc_override;
    for (size_t i = 0; i < tpl.control_count; ++i) {
        const res::ControlTemplate& c = tpl.controls[i];
        HWND ctl = create_window(c.class_name, c.text, c.style | WS_CHILD, c.x * du, c.y * du,
                                 c.cx * du, c.cy * du, dlg, c.id, hinst, false, nullptr, false, 0);
        if (!ctl) {
            DestroyWindow(dlg);
            return 0;
        }
    }
    HWND first = first_tab_stop(dlg);
    // A nonzero answer asks for the default focus; a dialog procedure that set the focus itself
    // answers 0. The handler may have destroyed the control, so its handle is checked again.
    if (send(dlg, WM_INITDIALOG, first, init) && first && ours(first)) SetFocus(first);
    // The handlers run above may have destroyed the dialog; the caller then gets 0 instead of a
    // dead handle.
    if (!ours(dlg)) return 0;
    if (tpl.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

HWND create_dialog(HINSTANCE hinst, LPCSTR lpszTemplate, HWND owner, DLGPROC dlgproc, LPARAM init,
                   bool modal)
{
    const res::DialogTemplate* tpl = find_dialog(hinst, lpszTemplate);
    if (!tpl) return 0;
    return create_dialog_from(*tpl, hinst, owner, dlgproc, init, modal, nullptr);
}

LRESULT dialog_default(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    note_default_processing(msg);
    WindowRecord* d = ours(hDlg);
    if (!d) return 0;
    switch (msg) {
    case WM_ERASEBKGND: {
        if (auto p = painter_for(hDlg)) {
            const ClassRecord* c = class_of(*d);
            const Rect client = paint_area(*d);
            if (c && c->kind == ClassKind::bordlg) {
                faces::dialog(*p, client);
            } else {
                p->fill(client, palette::grey);
            }
        }
        return 1;
    }
    case WM_PAINT: return 0;  // the paint pass validates the area; controls paint themselves
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        // Closing destroys nothing here: it becomes a Cancel command that the dialog procedure may
        // act on or ignore. Without a Cancel button the command still goes out, with a control
        // handle of 0.
        post(hDlg, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case WM_SETFOCUS:
        if (d->saved_focus && ours(d->saved_focus)) SetFocus(d->saved_focus);
        return 0;
    case WM_INITDIALOG: return 0;
    case DM_GETDEFID:
        // Walks a copy because send() runs window procedures that could change the child list; the
        // record is fetched after the call for the same reason. A default button with id 7 gives 7
        // in the low word and DC_HASDEFID in the high word.
        for (HWND c : std::vector<HWND>(d->children)) {
            if (send(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
                WindowRecord* w = ours(c);
                return w ? MAKELONG(w->id, DC_HASDEFID) : 0;
            }
        }
        return 0;
    default: return DefWindowProc(hDlg, msg, wParam, lParam);
    }
}

// Returns the value given to EndDialog, or -1 if the dialog was destroyed or the pump stopped
// first.
int run_modal(HWND dialog, HWND owner)
{
    HWND owner_top = top_level_of(owner);
    // An owner that was already disabled stays so at the end. Closing a second dialog on the same
    // owner therefore does not enable the window that the first one still blocks.
    const bool disable_owner = owner_top && IsWindowEnabled(owner_top);
    if (disable_owner) EnableWindow(owner_top, FALSE);
    ShowWindow(dialog, SW_SHOW);
    // The loop dispatches everyone's messages, so the owner's timers keep ticking.
    while (WindowRecord* d = ours(dialog)) {
        // Tested before pumping, so an EndDialog called from WM_INITDIALOG ends the loop without
        // waiting for a message.
        if (d->dialog_ended) break;
        if (!pump_one(dialog)) break;
    }
    int result = -1;
    if (WindowRecord* d = ours(dialog)) {
        result = d->dialog_ended ? d->dialog_result : -1;
    }
    // The owner must be enabled again before it is activated below. Handlers run by the loop may
    // have destroyed it, hence the check.
    if (disable_owner && ours(owner_top)) EnableWindow(owner_top, TRUE);
    if (ours(dialog)) DestroyWindow(dialog);
    if (ours(owner_top) && IsWindowVisible(owner_top)) SetActiveWindow(owner_top);
    return result;
}

}  // namespace winsys::core

namespace winsys {

uint32_t default_processing_count(UINT msg)
{
    return msg < core::default_counts().size() ? core::default_counts()[msg] : 0;
}

void reset_default_processing_counts() { core::default_counts().fill(0); }

}  // namespace winsys

using namespace winsys;
using winsys::core::ours;

HWND CreateDialog(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc)
{
    return core::create_dialog(hinst, lpszTemplate, hwndOwner, dlgprc, 0, false);
}

int DialogBoxParam(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc,
                   LPARAM lParamInit)
{
    HWND dlg = core::create_dialog(hinst, lpszTemplate, hwndOwner, dlgprc, lParamInit, true);
    if (!dlg) return -1;
    return core::run_modal(dlg, hwndOwner);
}

// Records the end and the result but destroys nothing; run_modal does that after its loop, so the
// calling dialog procedure still has its window.
void EndDialog(HWND hwndDlg, int nResult)
{
    WindowRecord* d = ours(hwndDlg);
    if (!d || !d->is_dialog) return;
    d->dialog_ended = true;
    d->dialog_result = nResult;
    // A message wakes the modal loop so that it sees the end at once.
    core::post(hwndDlg, WM_NULL, 0, 0);
}

LRESULT DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* d = ours(hwndDlg);
    if (!d || !d->is_dialog) return DefWindowProc(hwndDlg, uMsg, wParam, lParam);
    // The dialog procedure comes first; the default runs only for what it leaves.
    if (DLGPROC proc = d->dlgproc) {
        BOOL handled = proc(hwndDlg, uMsg, wParam, lParam);
        if (handled) {
            // For these messages the returned value is itself the answer, such as the brush for
            // WM_CTLCOLOR, so msg_result is not consulted.
            if (core::returns_directly(uMsg)) return handled;
            // Fetched again because the dialog procedure may have destroyed its own window,
            // leaving the earlier pointer stale.
            d = ours(hwndDlg);
            return d ? d->msg_result : 0;
        }
    }
    return core::dialog_default(hwndDlg, uMsg, wParam, lParam);
}

// Searches direct children only; if two share an id, the earlier one in the list is returned.
HWND GetDlgItem(HWND hwndDlg, int idControl)
{
    WindowRecord* d = ours(hwndDlg);
    if (!d) return 0;
    for (HWND c : d->children) {
        WindowRecord* w = ours(c);
        if (w && w->id == idControl) return c;
    }
    return 0;
}

int GetDlgCtrlID(HWND hwndCtl)
{
    WindowRecord* w = ours(hwndCtl);
    return w ? w->id : 0;
}

void SetDlgItemText(HWND hwndDlg, int idControl, LPCSTR lpsz)
{
    SetWindowText(GetDlgItem(hwndDlg, idControl), lpsz);
}

int GetDlgItemText_n(HWND hwndDlg, int idControl, LPSTR lpsz, size_t cbBuf, int nMaxCount)
{
    return GetWindowText_n(GetDlgItem(hwndDlg, idControl), lpsz, cbBuf, nMaxCount);
}

void CheckDlgButton(HWND hwndDlg, int idButton, UINT uCheck)
{
    SendDlgItemMessage(hwndDlg, idButton, BM_SETCHECK, uCheck, 0);
}

UINT IsDlgButtonChecked(HWND hwndDlg, int idButton)
{
    return static_cast<UINT>(SendDlgItemMessage(hwndDlg, idButton, BM_GETCHECK, 0, 0));
}

// A missing control answers 0, so IsDlgButtonChecked reports it as unchecked.
LRESULT SendDlgItemMessage(HWND hwndDlg, int idControl, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND ctl = GetDlgItem(hwndDlg, idControl);
    return ctl ? core::send(ctl, uMsg, wParam, lParam) : 0;
}
