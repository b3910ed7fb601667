/* ZANDREL.h: the main dialog, the tracker and the About box. */
#ifndef ZANDREL_H
#define ZANDREL_H

#include "winsys/winsys.h"

/* Tracker states. */
#define MODE_PICK 0     /* nothing attached; F7 picks the window under the cursor */
#define MODE_ATTACHED 1 /* just picked; waiting for the cursor to leave the target */
#define MODE_WATCH 2    /* watching; the target dodges when the cursor enters it */
#define MODE_BYPASS 3   /* CTRL was held on entry; the user works in the target */
#define MODE_DODGED 4   /* the target was moved or hidden; waiting for the cursor to leave */

/* Resources and controls of the main dialog. */
#define IDD_MAIN 1000
#define IDS_CAPTION 1000
#define IDI_ZANDREL 1000
#define IDC_STATUS 250 /* status line */
#define IDC_HINT 252   /* hint */
#define IDC_TITLE 260  /* the target's title */
#define IDC_UNATTACH 201
#define IDC_CLOSE 202
#define IDC_ONTOP 203
#define IDC_MINIMIZE 207
#define IDC_ABOUT 208
#define IDC_MOVEIT 102  /* move mode */
#define IDC_QUORRIN 105 /* hide mode */
#define IDM_ABOUT 10    /* "About..." in the system menu */

#define TITLE_CHARS 40 /* the target's title: 39 characters and a NUL */
#define TITLE_SIZE (4 * (TITLE_CHARS - 1) + 1) /* bytes: a character is up to 4 */
#define TEXT_SIZE (11 + TITLE_SIZE)            /* "Zandrel -> " and the title */
#define TITLE_REPORT_SIZE 128 /* a title in the line about a window put back */

/* Tracker state. */
extern int executeMode;
extern HWND fWndw;
extern RECT fWndRect;
extern int orgX, orgY, orgW, orgH;
extern RECT rDeskTop;
extern POINT curCursorPos;
extern char lpWindowTitle[TITLE_SIZE];
extern char lpText[TEXT_SIZE];
extern UINT uTimerID;
extern BOOL Minimize;
extern BOOL OnTop;
extern BOOL UseMonitor;
extern BOOL UseWorkArea;
extern int HideMove;
extern int wLocation;
extern HWND oldWnd;
extern BOOL fTargetHidden;
extern BOOL fTargetKept;
extern BOOL fKeptSaid;
extern int bRecursing;

/* Puts the tracker's state back to its initial values (at every start). */
void ResetTrackerState(void);

/* The dialog procedure layer. */
BOOL X_OLDDLGPROC(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL ABOUT_OLDDLGPROC(HWND hDlg, UINT uMessage, WPARAM wParam, LPARAM lParam);
LRESULT Quorrin_DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT About_DlgProc(HWND hDlg, UINT uMessage, WPARAM wParam, LPARAM lParam);

/* The main dialog. */
void resetLineText(HWND hDlg);
void MakeAbout(HWND hDlg);

/* The tracker. */
void attachTarget(HWND hDlg);
int cursorInTarget(void);
void releaseTarget(HWND hDlg);
void applyOnTop(HWND hDlg);
void askOnTopQuestion(void);
void restoreTarget(void);
void moveTargetBack(void);
void PutBackOrphans(void);

#endif
