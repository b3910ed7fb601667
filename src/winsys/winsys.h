/* winsys.h: the window-system services that the program is written against,
   by their classic names: 16-bit handles, messages and their crackers, windows,
   dialogs, timers, menus, resources and text. The services are carried out by
   the core in src/winsys on whatever desktop was opened (see winsys::open). */
#ifndef WINSYS_WINSYS_H
#define WINSYS_WINSYS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "winsys/styles.h"

/* ------------------------------------------------------------------------ */
/* Types                                                                     */

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT; /* word-sized, as on the 16-bit system */
typedef int32_t LONG;
typedef UINT WPARAM;
typedef intptr_t LPARAM; /* wide enough to carry a pointer, as WM_SETTEXT needs */
typedef intptr_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;

typedef uint16_t HANDLE; /* 0 is none */
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMENU;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HBRUSH;
typedef HANDLE HGLOBAL;
typedef HANDLE HMONITOR;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#define CALLBACK
#define WINAPI
#define FAR
#define PASCAL
#define EXPORT

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);
/* A procedure instance: the procedure itself, bound to an instance. */
typedef void* FARPROC;

typedef struct tagPOINT {
    int16_t x;
    int16_t y;
} POINT;

typedef struct tagRECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} RECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef struct tagWINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
} WINDOWPLACEMENT;

/* A monitor's rectangle and its work area (the rectangle less the panels and
   docks along its edges), in screen coordinates. */
typedef struct tagMONITORINFO {
    DWORD cbSize; /* sizeof(MONITORINFO), set by the caller */
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags; /* MONITORINFOF_PRIMARY */
} MONITORINFO;

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS;

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))

/* ------------------------------------------------------------------------ */
/* Messages                                                                  */

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_QUERYDRAGICON 0x0037
#define WM_DISPLAYCHANGE 0x007E
#define WM_COMPAREITEM 0x0039
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_NEXTDLGCTL 0x0028
#define WM_USER 0x0400

/* Button messages and notifications. */
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0
#define BST_UNCHECKED 0
#define BST_CHECKED 1

/* Dialog messages and codes. */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* System commands. */
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

/* Show commands. */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

/* SetWindowPos. */
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)0xFFFF)
#define HWND_NOTOPMOST ((HWND)0xFFFE)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010

/* GetWindow, GetWindowWord, GetWindowLong, SetWindowLong. */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8

/* Menus. */
#define MF_STRING 0x0000
#define MF_SEPARATOR 0x0800
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002

/* Message boxes. */
#define MB_OK 0x0000
#define MB_YESNO 0x0004
#define MB_ICONQUESTION 0x0020

/* Virtual keys. */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F7 0x76

/* Monitors. */
#define MONITORINFOF_PRIMARY 0x00000001
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define SPI_GETWORKAREA 0x0030

/* Stock resources. */
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define COLOR_WINDOW 5
#define COLOR_BTNFACE 15

/* ------------------------------------------------------------------------ */
/* Message crackers: one per message, splitting wParam and lParam once.      */
/* Each expands to a call of the handler and yields the procedure's result.  */

#define ON_WM_INITDIALOG(hwnd, wParam, lParam, fn) ((LRESULT)(fn)((hwnd), (HWND)(wParam), (lParam)))
#define ON_WM_COMMAND(hwnd, wParam, lParam, fn) \
    ((fn)((hwnd), (int)(wParam), (HWND)LOWORD(lParam), (UINT)HIWORD(lParam)), 0L)
#define ON_WM_SYSCOMMAND(hwnd, wParam, lParam, fn) \
    ((fn)((hwnd), (UINT)(wParam), (int)(int16_t)LOWORD(lParam), (int)(int16_t)HIWORD(lParam)), 0L)
#define ON_WM_TIMER(hwnd, wParam, lParam, fn) ((fn)((hwnd), (UINT)(wParam)), 0L)
#define ON_WM_PAINT(hwnd, wParam, lParam, fn) ((fn)(hwnd), 0L)
#define ON_WM_CLOSE(hwnd, wParam, lParam, fn) ((fn)(hwnd), 0L)
#define ON_WM_DESTROY(hwnd, wParam, lParam, fn) ((fn)(hwnd), 0L)
#define ON_WM_DISPLAYCHANGE(hwnd, wParam, lParam, fn) \
    ((fn)((hwnd), (UINT)(wParam), (UINT)LOWORD(lParam), (UINT)HIWORD(lParam)), 0L)

/* Puts the arguments of a cracked WM_SYSCOMMAND back together. */
#define SYSCOMMAND_LPARAM(x, y) MAKELPARAM((WORD)(int16_t)(x), (WORD)(int16_t)(y))

/* ------------------------------------------------------------------------ */
/* Services                                                                  */

/* Cursor, keyboard, geometry. */
BOOL GetCursorPos(POINT* lpPoint);
HWND WindowFromPoint(POINT pt);
int16_t GetKeyState(int nVirtKey);
void GetWindowRect(HWND hwnd, RECT* lprc);
void GetClientRect(HWND hwnd, RECT* lprc);
HWND GetDesktopWindow(void);
BOOL PtInRect(const RECT* lprc, POINT pt);
void ScreenToClient(HWND hwnd, POINT* lppt);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* lpwndpl);
void MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL fRepaint);
BOOL SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags);
BOOL ShowWindow(HWND hwnd, int nCmdShow);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow(void);

/* Monitors. A monitor handle stands for one monitor until the monitors change
   (WM_DISPLAYCHANGE); 0 is none. The desktop window's rectangle is the
   primary monitor's. WM_DISPLAYCHANGE goes to every top-level window when
   monitors come, go or change, or their work areas do: wParam 0 (the depth is
   not reported), lParam the primary monitor's width and height. */
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi);
/* Only SPI_GETWORKAREA: the primary monitor's work area into the RECT at pvParam. */
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);

/* Putting windows back after the program has died. RememberWindowHome records
   on a top-level of another program the rectangle it is to go back to, held by
   hwndOwner, one of our windows; a new record replaces the old, and
   ForgetWindowHome drops it. PutBackOrphanedWindows puts back every window
   whose record's owner has gone (its program died without putting it back):
   at the recorded rectangle, shown if it is hidden, the record dropped; it
   calls lpfn once for each and returns how many there were. */
typedef void (*HOMEPROC)(HWND hwnd, const RECT* lprcHome, LPARAM lParam);
BOOL RememberWindowHome(HWND hwnd, const RECT* lprcHome, HWND hwndOwner);
void ForgetWindowHome(HWND hwnd);
int PutBackOrphanedWindows(HOMEPROC lpfn, LPARAM lParam);

/* Windows. */
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
/* GetWindowText copies at most nMaxCount - 1 characters of the title and a
   NUL. A character is a whole UTF-8 sequence, so the destination is an array
   whose size in bytes bounds the copy as well; the _n form takes that size
   for a plain pointer. Another program's title comes valid and on one line
   (see cut_title in winsys/utf8.h). Returns the number of bytes copied
   without the NUL. GetWindowTextLength is the whole title's length in bytes. */
int GetWindowText_n(HWND hwnd, LPSTR lpsz, size_t cbBuf, int nMaxCount);
template <size_t N>
int GetWindowText(HWND hwnd, char (&lpsz)[N], int nMaxCount)
{
    return GetWindowText_n(hwnd, lpsz, N, nMaxCount);
}
int GetWindowTextLength(HWND hwnd);
void SetWindowText(HWND hwnd, LPCSTR lpsz);
HWND FindWindow(LPCSTR lpszClass, LPCSTR lpszTitle);
typedef WORD ATOM;
ATOM RegisterClass(const WNDCLASS* lpwc);
HWND CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                  void* lpvParam);
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT uCmd);
WORD GetWindowWord(HWND hwnd, int nOffset);
LONG GetWindowLong(HWND hwnd, int nOffset);
LONG SetWindowLong(HWND hwnd, int nOffset, LONG nVal);
BOOL EnableWindow(HWND hwnd, BOOL fEnable);
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
void InvalidateRect(HWND hwnd, const RECT* lprc, BOOL fErase);
void UpdateWindow(HWND hwnd);

/* Dialogs. */
HWND CreateDialog(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc);
int DialogBoxParam(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc,
                   LPARAM lParamInit);
void EndDialog(HWND hwndDlg, int nResult);
LRESULT DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND hwndDlg, MSG* lpmsg);
HWND GetDlgItem(HWND hwndDlg, int idControl);
int GetDlgCtrlID(HWND hwndCtl);
void SetDlgItemText(HWND hwndDlg, int idControl, LPCSTR lpsz);
/* Counts as GetWindowText does. */
int GetDlgItemText_n(HWND hwndDlg, int idControl, LPSTR lpsz, size_t cbBuf, int nMaxCount);
template <size_t N>
int GetDlgItemText(HWND hwndDlg, int idControl, char (&lpsz)[N], int nMaxCount)
{
    return GetDlgItemText_n(hwndDlg, idControl, lpsz, N, nMaxCount);
}
void CheckDlgButton(HWND hwndDlg, int idButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hwndDlg, int idButton);
LRESULT SendDlgItemMessage(HWND hwndDlg, int idControl, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Messages and the loop. */
BOOL GetMessage(MSG* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
BOOL TranslateMessage(const MSG* lpmsg);
LONG DispatchMessage(const MSG* lpmsg);
BOOL PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);

/* Timers. */
UINT SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);
BOOL KillTimer(HWND hwnd, UINT idTimer);

/* Menus and message boxes. */
HMENU GetSystemMenu(HWND hwnd, BOOL fRevert);
BOOL AppendMenu(HMENU hmenu, UINT fuFlags, UINT idNewItem, LPCSTR lpszNewItem);
int GetMenuItemCount(HMENU hmenu);
UINT GetMenuItemID(HMENU hmenu, int pos);
int GetMenuString(HMENU hmenu, UINT idItem, LPSTR lpsz, int cbMax, UINT fuFlags);
int MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);

/* Resources and procedure instances. */
HICON LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon);
HCURSOR LoadCursor(HINSTANCE hinst, LPCSTR lpszCursor);
int LoadString(HINSTANCE hinst, UINT idResource, LPSTR lpszBuffer, int cbBuffer);
FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hinst);
void FreeProcInstance(FARPROC lpProc);

/* Text. FormatText knows only %s (and %% for a percent sign): it never reads its
   arguments as a format, writes at most the size of the destination array
   including the NUL, and returns the number of bytes written without the NUL.
   CopyText copies at most the size of the destination array including the NUL.
   Both cut only at whole UTF-8 characters. The destination is an array, so
   its size travels with it; the _n forms take the size for a plain pointer.
   (They are not called wsprintf and lstrcpy: those are macros of the Windows
   headers, for unbounded calls.) */
int FormatText_n(LPSTR lpszOut, size_t cbOut, LPCSTR lpszFormat, const LPCSTR* args, size_t nArgs);
LPSTR CopyText_n(LPSTR lpszDest, size_t cbDest, LPCSTR lpszSrc);
LPSTR AnsiUpper(LPSTR lpsz);

template <size_t N, typename... Args>
int FormatText(char (&lpszOut)[N], LPCSTR lpszFormat, Args... args)
{
    static_assert((... && std::is_convertible_v<Args, LPCSTR>),
                  "FormatText takes only %s arguments");
    const LPCSTR list[sizeof...(Args) + 1] = {static_cast<LPCSTR>(args)..., nullptr};
    return FormatText_n(lpszOut, N, lpszFormat, list, sizeof...(Args));
}

template <size_t N>
LPSTR CopyText(char (&lpszDest)[N], LPCSTR lpszSrc)
{
    return CopyText_n(lpszDest, N, lpszSrc);
}

#endif
