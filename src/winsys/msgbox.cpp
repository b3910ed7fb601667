// MessageBox: a small modal dialog of our own, made from a template built on
// the spot around the text, with Yes and No (or OK) buttons.
#include <algorithm>
#include <string>
#include <vector>

#include "winsys/internal.h"

namespace winsys::core {

namespace {

constexpr int kMargin = 8;  // dialog units around the text and between rows
constexpr int kButtonW = 36;
constexpr int kButtonH = 14;
constexpr int kButtonGap = 8;

BOOL message_box_proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        // A question with Yes and No has no Cancel: Esc does nothing.
        if (wParam == IDYES || wParam == IDNO || wParam == IDOK) EndDialog(hDlg, wParam);
        return TRUE;
    case WM_CLOSE:
        // Closing the box from its frame answers No when there is a No.
        EndDialog(hDlg, GetDlgItem(hDlg, IDNO) ? IDNO : IDOK);
        return TRUE;
    default: return FALSE;
    }
}

// Text size in dialog units, measured with the default face at the size it is
// drawn in.
Point measure(const std::string& text)
{
    auto surface = Surface::create(1, 1);
    Painter p(*surface, Point{0, 0}, Rect{0, 0, 1, 1}, scale());
    int width = 0;
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Point s = p.text_size(line.empty() ? " " : line);
        width = std::max(width, s.x);
        ++lines;
        start = end + 1;
    }
    Point one = p.text_size("Ag");
    return Point{(width + 1) / 2 + 2, (one.y * lines + 1) / 2 + 1};
}

}  // namespace

}  // namespace winsys::core

int MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle)
{
    using namespace winsys;
    // A process that is ending asks nothing: the answer that changes nothing.
    if (core::terminating()) return (fuStyle & 0x000F) == MB_YESNO ? IDNO : IDOK;
    const std::string text = lpszText ? lpszText : "";
    const bool yes_no = (fuStyle & 0x000F) == MB_YESNO;
    const Point size = core::measure(text);
    const int buttons = yes_no ? 2 : 1;
    const int row = buttons * core::kButtonW + (buttons - 1) * core::kButtonGap;
    const int cx = std::max(size.x, row) + 2 * core::kMargin;
    const int cy = size.y + core::kButtonH + 3 * core::kMargin;

    std::vector<res::ControlTemplate> controls;
    controls.push_back(res::ControlTemplate{
        "static", text.c_str(), -1, WS_CHILD | WS_VISIBLE | SS_CENTER | WS_GROUP, core::kMargin,
        core::kMargin, cx - 2 * core::kMargin, size.y});
    const int bx = (cx - row) / 2;
    const int by = core::kMargin * 2 + size.y;
    const DWORD button_style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    if (yes_no) {
        controls.push_back(res::ControlTemplate{"BorBtn", "&Yes", IDYES, button_style, bx, by,
                                                core::kButtonW, core::kButtonH});
        controls.push_back(res::ControlTemplate{"BorBtn", "&No", IDNO, button_style,
                                                bx + core::kButtonW + core::kButtonGap, by,
                                                core::kButtonW, core::kButtonH});
    } else {
        controls.push_back(res::ControlTemplate{"BorBtn", "OK", IDOK, button_style, bx, by,
                                                core::kButtonW, core::kButtonH});
    }
    // Centred on the desktop (the primary monitor, so that it never straddles
    // two monitors), whose place and size in dialog units are its pixels over
    // the pixels per unit.
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    const int du = 2 * core::scale();
    res::DialogTemplate tpl{
        nullptr,
        -1,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        std::max(0, desktop.left / du + ((desktop.right - desktop.left) / du - cx) / 2),
        std::max(0, desktop.top / du + ((desktop.bottom - desktop.top) / du - cy) / 2),
        cx,
        cy,
        lpszTitle ? lpszTitle : "",
        "bordlg",
        controls.data(),
        controls.size()};
    // A box without an owner holds up every window of the program while it is
    // open (its timers go on), so that nothing asks the same question twice.
    std::vector<HWND> held;
    if (!hwndParent) {
        for (HWND h : core::our_top_levels()) {
            if (IsWindowEnabled(h)) held.push_back(h);
        }
        for (HWND h : held) EnableWindow(h, FALSE);
    }
    HWND dlg = core::create_dialog_from(tpl, kAppInstance, hwndParent, core::message_box_proc, 0,
                                        true, nullptr);
    const int answer = dlg ? core::run_modal(dlg, hwndParent) : 0;
    for (HWND h : held) {
        if (core::ours(h)) EnableWindow(h, TRUE);
    }
    return answer;
}
