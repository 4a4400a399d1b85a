// The uninstall dialog: its procedure, the confirmation and the detector stop.
#pragma once

#include <windows.h>

class CUninstallDlg;

INT_PTR CALLBACK UninstallDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void CenterDialogOnScreen(CUninstallDlg* dlg);
void DrawBanner(const DRAWITEMSTRUCT* item, UINT id);
void OnUninstallClicked();
void StopDetectorProcess();
