/* WMAINDLG.cpp: WinMain with the command line and the message loop, and the
   hidden parent window: never seen as a normal window, it owns the main dialog
   and shows as the program's icon while the tool is folded away. */
#include "WMAINDLG.h"

#include <string.h>

#include "ZANDREL.h"

/* ------------------------------------------------------------------------ */
/* Program-wide state                                                        */

HINSTANCE hAppInstance = 0;   /* the program's instance */
char szWinName[WINNAME_SIZE]; /* the window title from the command line; may be empty */
HWND hMainWindow = 0;         /* the hidden parent window */
HWND hDlgMain = 0;            /* the main dialog; 0 until it is made */
const char szNullParWinClass[] = "NullParWinClass"; /* class of the hidden parent window */

/* ------------------------------------------------------------------------ */
/* Start-up and the message loop                                             */

/* The command line is a window title followed by the switches "/ONTOP",
   "/QUORRIN", "/MONITOR" and "/WORKAREA", in any letter case and order. The
   switches are found anywhere in the whole command line; the title is the
   text before the first '/', less the one space just before it. szWinName
   keeps at most 255 bytes of it. */
void ParseCommandLine(LPCSTR lpszCmdLine)
{
    char* szTemp;
    char* lpSlash;
    size_t cbCmdLine = lpszCmdLine ? strlen(lpszCmdLine) : 0;

    szWinName[0] = '\0';
    if (cbCmdLine > 0) CopyText(szWinName, lpszCmdLine);

    szTemp = new char[cbCmdLine + 1];
    memcpy(szTemp, cbCmdLine ? lpszCmdLine : "", cbCmdLine + 1);
    AnsiUpper(szTemp);
    if (strstr(szTemp, "/ONTOP")) OnTop = 1;
    if (strstr(szTemp, "/QUORRIN")) HideMove = 0;
    if (strstr(szTemp, "/MONITOR")) UseMonitor = 1;
    if (strstr(szTemp, "/WORKAREA")) UseWorkArea = 1;
    delete[] szTemp;

    lpSlash = strchr(szWinName, '/');
    if (lpSlash) {
        if (lpSlash > szWinName && lpSlash[-1] == ' ') lpSlash--;
        *lpSlash = '\0';
    }
}

int WinMain(HINSTANCE hinstThis, HINSTANCE hinstPrev, LPSTR lpszCmdLine, int iCmdShow)
{
    char szCaption[256];
    MSG msg;
    FARPROC lpfn;

    /* Every start begins from the initial values of the program's state. */
    ResetTrackerState();
    hMainWindow = 0;
    hDlgMain = 0;

    hAppInstance = hinstThis;
    ParseCommandLine(lpszCmdLine);
    PutBackOrphans();

    if (!hinstPrev && !RegisterNullParWinClass(hinstThis)) return 0;

    LoadString(hinstThis, IDS_CAPTION, szCaption, sizeof szCaption);
    hMainWindow = CreateWindow(szNullParWinClass, szCaption, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0, 0,
                               hinstThis, NULL);
    if (!hMainWindow) return 0;

    lpfn = MakeProcInstance(reinterpret_cast<FARPROC>(X_OLDDLGPROC), hinstThis);
    hDlgMain = CreateDialog(hinstThis, MAKEINTRESOURCE(IDD_MAIN), hMainWindow,
                            reinterpret_cast<DLGPROC>(lpfn));
    if (!hDlgMain) {
        DestroyWindow(hMainWindow);
        FreeProcInstance(lpfn);
        return 0;
    }
    ShowWindow(hDlgMain, iCmdShow);

    while (GetMessage(&msg, 0, 0, 0)) {
        if (hDlgMain == 0 || !IsDialogMessage(hDlgMain, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    FreeProcInstance(lpfn);
    return (int)msg.wParam;
}

ATOM RegisterNullParWinClass(HINSTANCE hInstance)
{
    WNDCLASS wc;

    wc.style = 0;
    wc.lpfnWndProc = NULLPAR_WINPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_ZANDREL));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = szNullParWinClass;
    return RegisterClass(&wc);
}

/* ------------------------------------------------------------------------ */
/* The hidden parent window                                                  */

/* The tool's icon was destroyed (with the main dialog it owns): the program ends. */
static void NullPar_OnDestroy(HWND hWnd)
{
    (void)hWnd;
    PostQuitMessage(0);
}

/* Closing from the icon: the always-on-top question and the target back at its
   place (and shown), then the default close destroys this window. */
static void NullPar_OnClose(HWND hWnd)
{
    if (IsWindow(fWndw)) {
        if (OnTop) askOnTopQuestion();
        if (HideMove == 1) moveTargetBack();
        restoreTarget();
    }
    DefWindowProc(hWnd, WM_CLOSE, 0, 0);
}

/* Restoring or maximising the icon brings the main dialog back. */
static void NullPar_OnSysCommand(HWND hWnd, UINT uCmd, int x, int y)
{
    if (uCmd == SC_MAXIMIZE || uCmd == SC_RESTORE) {
        ShowWindow(hWnd, SW_HIDE);
        ShowWindow(hDlgMain, SW_SHOW);
    } else {
        DefWindowProc(hWnd, WM_SYSCOMMAND, uCmd, SYSCOMMAND_LPARAM(x, y));
    }
}

LRESULT NULLPAR_WINPROC(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_DESTROY: return ON_WM_DESTROY(hWnd, wParam, lParam, NullPar_OnDestroy);
    case WM_CLOSE: return ON_WM_CLOSE(hWnd, wParam, lParam, NullPar_OnClose);
    case WM_SYSCOMMAND: return ON_WM_SYSCOMMAND(hWnd, wParam, lParam, NullPar_OnSysCommand);
    default: return DefWindowProc(hWnd, uMsg, wParam, lParam);
    }
}
