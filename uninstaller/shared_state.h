// Process-wide state of the uninstaller: the globals of one run, the one dialog record, and the
// texts of the string table by number.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

class CUninstallDlg;

extern HINSTANCE g_hInstance;
extern WCHAR g_szModulePath[MAX_PATH];
extern WCHAR g_szInstallDir[MAX_PATH];
extern WCHAR g_szTempPath[MAX_PATH];
extern CUninstallDlg* g_pDlg;
extern CRITICAL_SECTION g_csUninstall;
extern HANDLE g_hUninstallEvent;
// Written by the removal worker, read by the dialog's thread: atomic, not a plain int.
extern std::atomic<int> g_bRemoving;

// The one dialog instance of the relocated copy. No base class; the two virtual operations are
// the dialog's set-up and its modal run.
class CUninstallDlg {
public:
    explicit CUninstallDlg(LPWSTR pszInstallDir);
    ~CUninstallDlg();
    CUninstallDlg(const CUninstallDlg&) = delete;
    CUninstallDlg& operator=(const CUninstallDlg&) = delete;

    virtual BOOL InitDialog();
    virtual INT_PTR RunModal();

    HWND m_hWndParent;
    HWND m_hWnd;
    HWND m_hProgress;
    HWND m_hBanner;
    HWND m_hTitle;
    HWND m_hSubtitle;
    HICON m_hIconBig;
    HICON m_hIconSmall;
    HBITMAP m_hBannerBitmap;
    LPWSTR m_pszInstallDir;
};

// Text N of the string table, found by number whatever the user's language; empty when missing.
std::wstring LoadText(UINT id);
