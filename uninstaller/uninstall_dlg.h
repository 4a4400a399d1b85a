// The uninstall dialog: its procedure, the confirmation and the detector stop.
#pragma once

#include <windows.h>

class CUninstallDlg;

INT_PTR CALLBACK UninstallDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void CenterDialogOnScreen(CUninstallDlg* dlg);
void DrawBanner(const DRAWITEMSTRUCT* item, UINT id);
void OnUninstallClicked();
// The removal worker's thread procedure as OnUninstallClicked starts it: UninstallThreadProc. A
// test puts a procedure there that holds the worker before its first line.
extern unsigned(__stdcall* g_workerEntry)(void*);
void StopDetectorProcess();

// Blocks until a removal worker that was started has returned; at once when none was started.
// The relocated copy calls it after the dialog has ended and before the instance goes away.
void WaitForRemovalWorker();
