/* WMAINDLG.h: the program's entry, its command line and the hidden parent
   window that owns the main dialog and serves as the program's icon. */
#ifndef WMAINDLG_H
#define WMAINDLG_H

#include "winsys/winsys.h"

#define WINNAME_SIZE 256 /* the window title from the command line: 255 bytes and a NUL */

extern HINSTANCE hAppInstance;
extern char szWinName[WINNAME_SIZE];
extern HWND hMainWindow;
extern HWND hDlgMain;
extern const char szNullParWinClass[];

int WinMain(HINSTANCE hinstThis, HINSTANCE hinstPrev, LPSTR lpszCmdLine, int iCmdShow);
ATOM RegisterNullParWinClass(HINSTANCE hInstance);
LRESULT NULLPAR_WINPROC(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Reads the command line into szWinName, OnTop and HideMove. */
void ParseCommandLine(LPCSTR lpszCmdLine);

#endif
