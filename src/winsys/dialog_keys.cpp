// Dialog keyboard: IsDialogMessage moves the focus and turns keys into the
// commands a dialog expects.
//
//   key            focus on                 result
//   Tab            anything                 next enabled tab stop (Shift: previous), wrapping
//   arrows         a radio button           next radio button of its group, checked and clicked
//   arrows         another control          next control of its group
//   Enter          a push button            that button is clicked
//   Enter          anything else            the default button's command, else IDOK
//   Esc            anything                 IDCANCEL
//   Space          a button-like control    the control itself: pressed, then clicked on release
#include <cctype>

#include "winsys/internal.h"

namespace winsys::core {

namespace {

bool can_focus(HWND hwnd)
{
    WindowRecord* w = ours(hwnd);
    return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

LRESULT dlg_code(HWND hwnd) { return send(hwnd, WM_GETDLGCODE, 0, 0); }

// Steps through `candidates` from `from` (or from before the first one) and
// returns the first that `accept` takes, wrapping around once.
template <typename Accept>
HWND step(const std::vector<HWND>& list, HWND from, bool backwards, Accept accept)
{
    const int n = static_cast<int>(list.size());
    if (n == 0) return 0;
    int start = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i] == from) start = i;
    }
    if (start < 0) start = backwards ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        int i = ((start + (backwards ? -k : k)) % n + n) % n;
        if (accept(list[i])) return list[i];
    }
    return 0;
}

void send_command(HWND dialog, int id)
{
    HWND ctl = GetDlgItem(dialog, id);
    send(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(ctl, BN_CLICKED));
}

void on_enter(HWND dialog, HWND focused)
{
    if (focused != dialog && (dlg_code(focused) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        send(focused, kBmClick, 0, 0);
        return;
    }
    LRESULT def = send(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) {
        HWND button = GetDlgItem(dialog, LOWORD(def));
        if (button && IsWindowEnabled(button)) send(button, kBmClick, 0, 0);
        return;
    }
    send_command(dialog, IDOK);
}

// A letter or digit clicks the enabled button whose text marks it with '&'.
bool on_mnemonic(HWND dialog, WPARAM key)
{
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    WindowRecord* d = ours(dialog);
    if (!letter || !d) return false;
    for (HWND c : d->children) {
        WindowRecord* w = ours(c);
        if (!w || !can_focus(c) || !(dlg_code(c) & DLGC_BUTTON)) continue;
        const size_t amp = w->text.find('&');
        if (amp == std::string::npos || amp + 1 >= w->text.size()) continue;
        const char mark =
            static_cast<char>(std::toupper(static_cast<unsigned char>(w->text[amp + 1])));
        if (mark == static_cast<char>(key)) {
            SetFocus(c);
            send(c, kBmClick, 0, 0);
            return true;
        }
    }
    return false;
}

bool on_key_down(HWND dialog, const MSG* msg)
{
    HWND focused = msg->hwnd;
    const LRESULT code = focused != dialog ? dlg_code(focused) : 0;
    if (code & DLGC_WANTALLKEYS) return false;
    const bool shift = (msg->lParam & kModShift) != 0;
    switch (msg->wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return false;
        HWND next = next_tab_stop(dialog, focused, shift);
        if (next) SetFocus(next);
        return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return false;
        const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = next_in_group(dialog, focused, back);
        if (next && next != focused) {
            SetFocus(next);
            if (dlg_code(next) & DLGC_RADIOBUTTON) send(next, kBmClick, 0, 0);
        }
        return true;
    }
    case VK_RETURN: on_enter(dialog, focused); return true;
    case VK_ESCAPE: send_command(dialog, IDCANCEL); return true;
    default: return on_mnemonic(dialog, msg->wParam);
    }
}

}  // namespace

HWND next_tab_stop(HWND dialog, HWND from, bool backwards)
{
    WindowRecord* d = ours(dialog);
    if (!d) return 0;
    return step(d->children, from, backwards, [](HWND h) {
        WindowRecord* w = ours(h);
        return w && (w->style & WS_TABSTOP) && can_focus(h);
    });
}

HWND next_in_group(HWND dialog, HWND from, bool backwards)
{
    WindowRecord* d = ours(dialog);
    if (!d || !ours(from) || from == dialog) return 0;
    // The group runs from the nearest control with WS_GROUP at or before `from`
    // up to the next control with WS_GROUP.
    const std::vector<HWND>& all = d->children;
    size_t at = 0;
    while (at < all.size() && all[at] != from) ++at;
    if (at == all.size()) return 0;
    size_t first = at;
    while (first > 0 && !(ours(all[first])->style & WS_GROUP)) --first;
    size_t last = at + 1;
    while (last < all.size() && !(ours(all[last])->style & WS_GROUP)) ++last;
    std::vector<HWND> group(all.begin() + static_cast<long>(first),
                            all.begin() + static_cast<long>(last));
    // From a radio button the arrows move among the radio buttons alone.
    const bool radio = (dlg_code(from) & DLGC_RADIOBUTTON) != 0;
    return step(group, from, backwards, [radio](HWND h) {
        if (!can_focus(h)) return false;
        const LRESULT code = dlg_code(h);
        if (radio) return (code & DLGC_RADIOBUTTON) != 0;
        return (code & DLGC_STATIC) == 0;
    });
}

}  // namespace winsys::core

BOOL IsDialogMessage(HWND hwndDlg, MSG* lpmsg)
{
    using namespace winsys;
    if (!lpmsg || !core::ours(hwndDlg) || !core::is_descendant(hwndDlg, lpmsg->hwnd)) {
        return FALSE;
    }
    if (lpmsg->message == WM_KEYDOWN && core::on_key_down(hwndDlg, lpmsg)) return TRUE;
    DispatchMessage(lpmsg);
    return TRUE;
}
