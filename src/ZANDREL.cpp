/* ZANDREL.cpp: the main dialog, the tracker that makes the attached window
   dodge the cursor, and the About box. Every dialog message passes a thin
   dialog procedure first, which turns the message switch's window-procedure
   result into what the dialog manager expects. */
#include "ZANDREL.h"

#include <stdio.h>
#include <string.h>

#include "WMAINDLG.h"

/* ------------------------------------------------------------------------ */
/* Program-wide state                                                        */

int executeMode = MODE_PICK;    /* tracker state, MODE_PICK .. MODE_DODGED */
HWND fWndw = 0;                 /* the target; 0 while none is attached or picked */
RECT fWndRect;                  /* the target's outer screen rectangle as last read */
int orgX, orgY;                 /* left and top of the target when it was attached */
int orgW, orgH;                 /* its width and height when it was attached */
RECT rDeskTop;                  /* the rectangle whose corners the target dodges to */
POINT curCursorPos;             /* cursor position read at each tick */
char lpWindowTitle[TITLE_SIZE]; /* the target's title, at most 39 characters */
char lpText[TEXT_SIZE];         /* the formatted caption and label */
UINT uTimerID = 0;              /* id of the tracking timer; 0 after it was killed */
BOOL Minimize = 0;              /* when set, the next tick folds the tool into its icon */
BOOL OnTop = 0;                 /* always-on-top option */
BOOL UseMonitor = 0;            /* the corners are those of the target's own monitor */
BOOL UseWorkArea = 0;           /* the corners keep clear of panels and docks */
int HideMove = 1;               /* dodge mode: 1 move mode, 0 hide mode */
int wLocation = 0;              /* next screen corner in move mode */
HWND oldWnd = 0;                /* window active before an activation sequence */
BOOL fTargetHidden = 0;         /* the target is hidden by us and must be shown again */
BOOL fTargetKept = 0;           /* the last dodge's move left the target where it was */
BOOL fKeptSaid = 0;             /* stderr has said so for this target */
int bRecursing = 0;             /* set between a switch's DefDlgProc call and its call back */

static const char szAttached[] = "Zandrel is now attached";
static const char szUseHint[] = "To use Window: Hold CTRL key and move Cursor over Window";
static const char szReleased[] = "Quorrin";

void ResetTrackerState(void)
{
    executeMode = MODE_PICK;
    fWndw = 0;
    memset(&fWndRect, 0, sizeof fWndRect);
    orgX = orgY = orgW = orgH = 0;
    memset(&rDeskTop, 0, sizeof rDeskTop);
    memset(&curCursorPos, 0, sizeof curCursorPos);
    lpWindowTitle[0] = '\0';
    lpText[0] = '\0';
    uTimerID = 0;
    Minimize = 0;
    OnTop = 0;
    UseMonitor = 0;
    UseWorkArea = 0;
    HideMove = 1;
    wLocation = 0;
    oldWnd = 0;
    fTargetHidden = 0;
    fTargetKept = 0;
    fKeptSaid = 0;
    bRecursing = 0;
}

/* ------------------------------------------------------------------------ */
/* The dialog procedure layer                                                */

/* Runs a message switch for the dialog manager. The switch's default branch
   sets bRecursing and calls DefDlgProc, which calls this procedure back: that
   call returns FALSE at once so that the default processing runs, once. */
static BOOL ThinDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                        LRESULT (*lpfnSwitch)(HWND, UINT, WPARAM, LPARAM))
{
    if (bRecursing) {
        bRecursing = 0;
        return FALSE;
    }
    LRESULT lResult = lpfnSwitch(hDlg, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return (BOOL)LOWORD(lResult);
    default: SetWindowLong(hDlg, DWL_MSGRESULT, lResult); return TRUE;
    }
}

BOOL X_OLDDLGPROC(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ThinDlgProc(hDlg, uMsg, wParam, lParam, Quorrin_DlgProc);
}

BOOL ABOUT_OLDDLGPROC(HWND hDlg, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    return ThinDlgProc(hDlg, uMessage, wParam, lParam, About_DlgProc);
}

/* ------------------------------------------------------------------------ */
/* The tracker                                                               */

/* Reads the rectangle whose corners the target dodges to into rDeskTop: the
   desktop's (the primary monitor's), or with /MONITOR that of the monitor
   that holds the centre the target had at attach (the nearest monitor when
   none holds it); with /WORKAREA only its work area, clear of panels and
   docks. */
static void readDeskTop(void)
{
    HMONITOR hMonitor;
    MONITORINFO mi;
    POINT pt;

    if (!UseMonitor) {
        if (UseWorkArea) {
            SystemParametersInfo(SPI_GETWORKAREA, 0, &rDeskTop, 0);
        } else {
            GetWindowRect(GetDesktopWindow(), &rDeskTop);
        }
        return;
    }
    pt.x = (int16_t)(orgX + orgW / 2);
    pt.y = (int16_t)(orgY + orgH / 2);
    hMonitor = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
    memset(&mi, 0, sizeof mi);
    mi.cbSize = sizeof mi;
    if (GetMonitorInfo(hMonitor, &mi)) rDeskTop = UseWorkArea ? mi.rcWork : mi.rcMonitor;
}

/* Reads the target's geometry, the rectangle of its corners and its title. A
   new target: nothing has been said about it yet. */
static void captureTarget(void)
{
    fKeptSaid = 0;
    GetWindowRect(fWndw, &fWndRect);
    orgX = fWndRect.left;
    orgY = fWndRect.top;
    orgW = fWndRect.right - fWndRect.left;
    orgH = fWndRect.bottom - fWndRect.top;
    readDeskTop();
    GetWindowText(fWndw, lpWindowTitle, TITLE_CHARS);
}

/* Names the target in the status line, both captions and text 260, and
   enables Unattach. The title is text, never a format. */
static void attachLabels(HWND hDlg)
{
    SetDlgItemText(hDlg, IDC_STATUS, szAttached);
    FormatText(lpText, "Zandrel -> %s", lpWindowTitle);
    SetWindowText(hDlg, lpText);
    SetWindowText(GetParent(hDlg), lpText);
    FormatText(lpText, "%s", lpWindowTitle);
    SetDlgItemText(hDlg, IDC_TITLE, lpText);
    EnableWindow(GetDlgItem(hDlg, IDC_UNATTACH), TRUE);
}

/* Records on the target where it goes back to, held by the main dialog: should
   the program die without putting it back, the next start does. */
static void rememberHome(HWND hDlg)
{
    RECT rcHome;

    rcHome.left = (int16_t)orgX;
    rcHome.top = (int16_t)orgY;
    rcHome.right = (int16_t)(orgX + orgW);
    rcHome.bottom = (int16_t)(orgY + orgH);
    RememberWindowHome(fWndw, &rcHome, hDlg);
}

static void makeTopmost(BOOL fTopmost)
{
    SetWindowPos(fWndw, fTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
}

void attachTarget(HWND hDlg)
{
    captureTarget();
    rememberHome(hDlg);
    attachLabels(hDlg);
}

int cursorInTarget(void)
{
    GetWindowRect(fWndw, &fWndRect);
    return PtInRect(&fWndRect, curCursorPos) ? 1 : 0;
}

/* The activation sequences: the target is activated around the change so that
   the window manager lets it go or brings it back, then the window that was
   active gets the activation back. */
static void hideTarget(void)
{
    oldWnd = SetActiveWindow(fWndw);
    ShowWindow(fWndw, SW_HIDE);
    fTargetHidden = 1;
    SetActiveWindow(oldWnd);
}

static void showTarget(void)
{
    oldWnd = SetActiveWindow(fWndw);
    ShowWindow(fWndw, SW_SHOW);
    fTargetHidden = 0;
    SetActiveWindow(oldWnd);
}

/* Places the target with its outer top-left corner at x, y on the screen and
   its size of attach time. A child window (picked in another window's client
   area) is placed in its parent's coordinates, so the screen point is turned
   into those: it lands where asked and goes back where it was. */
static void placeTarget(int x, int y)
{
    POINT pt;

    pt.x = (int16_t)x;
    pt.y = (int16_t)y;
    if (GetWindowLong(fWndw, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(fWndw), &pt);
    MoveWindow(fWndw, pt.x, pt.y, orgW, orgH, TRUE);
}

/* Puts the target back at its place and size of attach time. */
void moveTargetBack(void) { placeTarget(orgX, orgY); }

/* After a move to x, y: a target that stayed exactly where it was, although
   the corner lies elsewhere, is kept there by the window manager (a tiling one
   keeps its tiled windows so). The user hears of it once for each target, with
   the mode that works there; and the target counts as dodged until the cursor
   has left it, so that the move is tried again at the next entry rather than
   at every tick. lprcBefore is the rectangle read just before the move. */
static void noteKeptTarget(const RECT* lprcBefore, int x, int y)
{
    RECT rcNow;
    char szTitle[TITLE_REPORT_SIZE];

    if (lprcBefore->left == x && lprcBefore->top == y) return;
    if (!IsWindow(fWndw)) return;
    GetWindowRect(fWndw, &rcNow);
    if (memcmp(&rcNow, lprcBefore, sizeof rcNow) != 0) return;
    fTargetKept = 1;
    if (fKeptSaid) return;
    fKeptSaid = 1;
    szTitle[0] = '\0';
    GetWindowText(fWndw, szTitle, sizeof szTitle);
    fprintf(stderr,
            "zandrel: the window manager keeps \"%s\" where it is (is it tiled?); /QUORRIN hides "
            "it instead\n",
            szTitle);
}

/* Moves the target to the corner of rDeskTop that wLocation names, with its
   size of attach time, and advances wLocation: top left, bottom left, bottom
   right, top right, and round again. The rectangle need not start at 0, 0: a
   monitor, or a work area, may lie anywhere on the screen. */
static void moveToNextCorner(void)
{
    RECT rcBefore = fWndRect;
    int x = rDeskTop.left;
    int y = rDeskTop.top;
    switch (wLocation) {
    case 0: wLocation = 1; break;
    case 1:
        y = rDeskTop.bottom - orgH;
        wLocation = 2;
        break;
    case 2:
        x = rDeskTop.right - orgW;
        y = rDeskTop.bottom - orgH;
        wLocation = 3;
        break;
    case 3:
        x = rDeskTop.right - orgW;
        wLocation = 0;
        break;
    default: return;
    }
    placeTarget(x, y);
    noteKeptTarget(&rcBefore, x, y);
}

/* MODE_PICK: with F7 down, the window under the cursor becomes the target,
   unless it is the main dialog itself. */
static void pickTarget(HWND hDlg)
{
    fWndw = 0;
    if (!(GetKeyState(VK_F7) & 0x8000)) return;
    fWndw = WindowFromPoint(curCursorPos);
    if (fWndw == 0 || fWndw == hDlg) return;
    captureTarget();
    rememberHome(hDlg);
    executeMode = MODE_ATTACHED;
    attachLabels(hDlg);
    if (OnTop) makeTopmost(TRUE);
}

/* MODE_WATCH: a vanished target is dropped; the cursor entering the target
   makes it dodge, unless CTRL is down or the target is minimised or maximised. */
static void watchTarget(HWND hDlg)
{
    WINDOWPLACEMENT wp;

    if (!IsWindow(fWndw)) {
        executeMode = MODE_PICK;
        resetLineText(hDlg);
        return;
    }
    if (!cursorInTarget()) return;
    if (GetKeyState(VK_CONTROL) & 0x8000) {
        executeMode = MODE_BYPASS;
        return;
    }
    memset(&wp, 0, sizeof wp);
    wp.length = sizeof wp;
    GetWindowPlacement(fWndw, &wp);
    if (wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_SHOWMAXIMIZED) return;
    fTargetKept = 0;
    if (HideMove == 1) {
        moveToNextCorner();
    } else {
        hideTarget();
    }
    executeMode = MODE_DODGED;
}

/* MODE_DODGED: a moved target is watched again at once; a target that the
   cursor has left is shown (it may have been hidden) and watched again. One
   that the window manager kept in place waits for the cursor to leave, as a
   hidden one does. */
static void dodgedTarget(void)
{
    if (HideMove == 1 && !fTargetKept) executeMode = MODE_WATCH;
    if (!cursorInTarget()) {
        showTarget();
        executeMode = MODE_WATCH;
    }
}

void releaseTarget(HWND hDlg)
{
    executeMode = MODE_PICK;
    resetLineText(hDlg);
    SetWindowText(hDlg, szReleased);
    SetWindowText(GetParent(hDlg), szReleased);
    if (IsWindow(fWndw)) {
        if (HideMove == 1) {
            moveTargetBack();
            /* A target hidden in hide mode before the switch to move mode
               comes back too. */
            if (fTargetHidden) showTarget();
        } else {
            showTarget();
        }
        ForgetWindowHome(fWndw);
    }
    EnableWindow(GetDlgItem(hDlg, IDC_UNATTACH), FALSE);
}

void applyOnTop(HWND hDlg)
{
    if (IsDlgButtonChecked(hDlg, IDC_ONTOP)) {
        OnTop = 1;
        if (executeMode != MODE_PICK) makeTopmost(TRUE);
    } else {
        OnTop = 0;
        if (executeMode != MODE_PICK) makeTopmost(FALSE);
    }
}

void askOnTopQuestion(void)
{
    if (MessageBox(0, "Always On Top Option was chosen, should we disable it?",
                   "Alwyas On Top Disable", MB_YESNO) == IDYES) {
        makeTopmost(FALSE);
    }
}

/* A target that is hidden when the program closes is shown again, so that no
   window is left invisible after the program has gone; it is the program's
   no more, so its record goes. */
void restoreTarget(void)
{
    if (fTargetHidden) showTarget();
    ForgetWindowHome(fWndw);
}

/* Writes the line that names a window put back and its place. The title is
   another program's text, read as every title is: cut short, valid UTF-8, on
   one line, with control characters (which a terminal would obey) as spaces. */
static void ORPHAN_HOMEPROC(HWND hwnd, const RECT* lprcHome, LPARAM lParam)
{
    char szTitle[TITLE_REPORT_SIZE];

    (void)lParam;
    szTitle[0] = '\0';
    GetWindowText(hwnd, szTitle, sizeof szTitle);
    fprintf(stderr, "zandrel: put \"%s\" back at %d,%d, %d x %d\n", szTitle, lprcHome->left,
            lprcHome->top, lprcHome->right - lprcHome->left, lprcHome->bottom - lprcHome->top);
}

/* Puts back the windows that a Zandrel which died left where they were moved or
   hidden; windows held by another running Zandrel stay as they are. */
void PutBackOrphans(void) { PutBackOrphanedWindows(ORPHAN_HOMEPROC, 0); }

/* ------------------------------------------------------------------------ */
/* The main dialog                                                           */

void resetLineText(HWND hDlg)
{
    SetDlgItemText(hDlg, IDC_STATUS, "Move Cursor Over Desired\r\nWindow Title Bar And Press F7");
    SetDlgItemText(hDlg, IDC_HINT,
                   "Command Line Options are:\r\nTITLE (of Window), /QUORRIN, /ONTOP");
    SetDlgItemText(hDlg, IDC_TITLE, "-None-");
}

/* Folds the tool away: the dialog is hidden and the hidden parent window shows
   as the program's icon. */
static void foldAway(HWND hDlg)
{
    ShowWindow(hDlg, SW_HIDE);
    ShowWindow(GetParent(hDlg), SW_SHOWMINIMIZED);
}

/* Starts the tracking timer, writes the unattached wording, attaches to the
   window named on the command line, adds "About..." to the system menu and
   checks the radio button of the current mode. */
static BOOL Quorrin_OnInitDialog(HWND hDlg, HWND hwndFocus, LPARAM lParam)
{
    HMENU hMenu;

    (void)hwndFocus;
    (void)lParam;
    uTimerID = hAppInstance;
    SetTimer(hDlg, uTimerID, 100, NULL);
    resetLineText(hDlg);
    if (szWinName[0] != '\0') {
        fWndw = FindWindow(NULL, szWinName);
        if (fWndw) {
            attachTarget(hDlg);
            SetDlgItemText(hDlg, IDC_HINT, szUseHint);
            executeMode = MODE_WATCH;
            Minimize = 1;
            if (OnTop) {
                makeTopmost(TRUE);
                CheckDlgButton(hDlg, IDC_ONTOP, 1);
            }
        } else {
            OnTop = 0;
        }
    }
    hMenu = GetSystemMenu(hDlg, FALSE);
    AppendMenu(hMenu, MF_SEPARATOR, 0, NULL);
    AppendMenu(hMenu, MF_STRING, IDM_ABOUT, "About...");
    SendDlgItemMessage(hDlg, HideMove == 1 ? IDC_MOVEIT : IDC_QUORRIN, BM_SETCHECK, 1, 0);
    return TRUE;
}

/* The dialog's controls: Unattach, Close, always on top, the two modes,
   Minimize and About. Everything else (Enter and Esc among it) does nothing. */
static void Quorrin_OnCommand(HWND hDlg, int iCmd, HWND hDlgCntl, UINT uCodeNotify)
{
    (void)hDlgCntl;
    (void)uCodeNotify;
    switch (iCmd) {
    case IDC_UNATTACH: releaseTarget(hDlg); break;
    case IDC_CLOSE: PostMessage(hDlg, WM_CLOSE, 0, 0); break;
    case IDC_ONTOP: applyOnTop(hDlg); break;
    case IDC_MOVEIT: HideMove = 1; break;
    case IDC_QUORRIN: HideMove = 0; break;
    case IDC_MINIMIZE: foldAway(hDlg); break;
    case IDC_ABOUT: MakeAbout(hDlg); break;
    default: break;
    }
}

/* "About..." opens the About box, minimise folds the tool away; every other
   system command gets the default handling. */
static void Quorrin_OnSysCommand(HWND hDlg, UINT uCmd, int x, int y)
{
    if (uCmd == IDM_ABOUT) {
        MakeAbout(hDlg);
    } else if (uCmd == SC_MINIMIZE) {
        foldAway(hDlg);
    } else {
        DefWindowProc(hDlg, WM_SYSCOMMAND, uCmd, SYSCOMMAND_LPARAM(x, y));
    }
}

/* One tick of the tracker: fold away once after a command-line attach, read
   the cursor, and advance the state machine.

     state           at this tick                                 next state
     MODE_PICK       F7 down over a window other than the dialog  MODE_ATTACHED
     MODE_ATTACHED   cursor outside the rectangle of attach time  MODE_WATCH
     MODE_WATCH      target gone                                  MODE_PICK
     MODE_WATCH      cursor in target, CTRL down                  MODE_BYPASS
     MODE_WATCH      cursor in target, neither minimised nor      MODE_DODGED, after the
                     maximised                                    move or the hide
     MODE_BYPASS     cursor outside target                        MODE_WATCH
     MODE_DODGED     move mode                                    MODE_WATCH
     MODE_DODGED     cursor outside target (either mode)          MODE_WATCH, after showing */
static void Quorrin_OnTimer(HWND hDlg, UINT uID)
{
    (void)uID;
    if (Minimize) {
        ShowWindow(GetParent(hDlg), SW_MINIMIZE);
        Minimize = 0;
    }
    GetCursorPos(&curCursorPos);
    switch (executeMode) {
    case MODE_PICK: pickTarget(hDlg); break;
    case MODE_ATTACHED:
        if (!PtInRect(&fWndRect, curCursorPos)) {
            SetDlgItemText(hDlg, IDC_HINT, szUseHint);
            executeMode = MODE_WATCH;
        }
        break;
    case MODE_WATCH: watchTarget(hDlg); break;
    case MODE_BYPASS:
        if (!cursorInTarget()) executeMode = MODE_WATCH;
        break;
    case MODE_DODGED: dodgedTarget(); break;
    default: break;
    }
}

/* The dialog draws nothing of its own: its face and its controls paint
   themselves. */
static void Quorrin_OnPaint(HWND hDlg) { (void)hDlg; }

/* Closing the dialog: the always-on-top question, the target back at its place
   (and shown), then the close goes on to the hidden parent window. OnTop and
   HideMove are cleared so that the parent's close asks and moves nothing again. */
static void Quorrin_OnClose(HWND hDlg)
{
    HWND hParent = GetParent(hDlg);

    if (IsWindow(fWndw)) {
        if (OnTop) {
            askOnTopQuestion();
            OnTop = 0;
        }
        if (HideMove == 1) {
            moveTargetBack();
            HideMove = 0;
        }
        restoreTarget();
    }
    PostMessage(hParent, WM_CLOSE, 0, 0);
}

/* Monitors came, went or changed, or panels did: an attached target's corners
   are read again, so that no dodge sends it where no monitor shows it. With
   /MONITOR they are those of the monitor that now holds the target's centre
   of attach time, or of the nearest one. */
static void Quorrin_OnDisplayChange(HWND hDlg, UINT cBitsPerPixel, UINT cxScreen, UINT cyScreen)
{
    (void)hDlg;
    (void)cBitsPerPixel;
    (void)cxScreen;
    (void)cyScreen;
    if (executeMode != MODE_PICK) readDeskTop();
}

static void Quorrin_OnDestroy(HWND hDlg)
{
    KillTimer(hDlg, uTimerID);
    uTimerID = 0;
    PostQuitMessage(0);
}

LRESULT Quorrin_DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG: return ON_WM_INITDIALOG(hDlg, wParam, lParam, Quorrin_OnInitDialog);
    case WM_COMMAND: return ON_WM_COMMAND(hDlg, wParam, lParam, Quorrin_OnCommand);
    case WM_SYSCOMMAND: return ON_WM_SYSCOMMAND(hDlg, wParam, lParam, Quorrin_OnSysCommand);
    case WM_TIMER: return ON_WM_TIMER(hDlg, wParam, lParam, Quorrin_OnTimer);
    case WM_PAINT: return ON_WM_PAINT(hDlg, wParam, lParam, Quorrin_OnPaint);
    case WM_CLOSE: return ON_WM_CLOSE(hDlg, wParam, lParam, Quorrin_OnClose);
    case WM_DESTROY: return ON_WM_DESTROY(hDlg, wParam, lParam, Quorrin_OnDestroy);
    case WM_DISPLAYCHANGE:
        return ON_WM_DISPLAYCHANGE(hDlg, wParam, lParam, Quorrin_OnDisplayChange);
    default: bRecursing = 1; return DefDlgProc(hDlg, uMsg, wParam, lParam);
    }
}

/* ------------------------------------------------------------------------ */
/* The About box                                                             */

/* Runs the About box modally over the main dialog. Timers go on meanwhile. */
void MakeAbout(HWND hDlg)
{
    HINSTANCE hInst = GetWindowWord(GetWindow(hDlg, GW_OWNER), GWW_HINSTANCE);
    FARPROC lpfnAbout = MakeProcInstance(reinterpret_cast<FARPROC>(ABOUT_OLDDLGPROC), hInst);

    DialogBoxParam(hInst, "about", hDlg, reinterpret_cast<DLGPROC>(lpfnAbout), 0);
    FreeProcInstance(lpfnAbout);
}

static BOOL About_OnInitDialog(HWND hDlg, HWND hwndFocus, LPARAM lParam)
{
    (void)hDlg;
    (void)hwndFocus;
    (void)lParam;
    return TRUE;
}

/* Any command ends the box: OK, Enter, Esc and Close alike. */
static void About_OnCommand(HWND hDlg, int iCmd, HWND hwndCntl, UINT uCodeNotify)
{
    (void)iCmd;
    (void)hwndCntl;
    (void)uCodeNotify;
    EndDialog(hDlg, 1);
}

LRESULT About_DlgProc(HWND hDlg, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    switch (uMessage) {
    case WM_INITDIALOG: return ON_WM_INITDIALOG(hDlg, wParam, lParam, About_OnInitDialog);
    case WM_COMMAND: return ON_WM_COMMAND(hDlg, wParam, lParam, About_OnCommand);
    default: bRecursing = 1; return DefDlgProc(hDlg, uMessage, wParam, lParam);
    }
}
