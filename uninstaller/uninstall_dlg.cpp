#include "uninstall_dlg.h"

#include <commctrl.h>
#include <process.h>
#include <tlhelp32.h>

#include "progress_view.h"
#include "removal_plan.h"
#include "removal_worker.h"
#include "resource.h"
#include "shared_state.h"

namespace {

// The one removal worker of this run, kept so that the end can wait for it. Touched only on the
// dialog's thread.
HANDLE g_hWorker = nullptr;
// True while the question is open: the box's own message loop dispatches a press that arrives
// meanwhile (a posted command, Enter) into OnUninstallClicked again.
bool g_asking = false;

// PROCESS_ALL_ACCESS as Windows Vista and later define it, whatever the headers' target.
constexpr DWORD kProcessAllAccess = 0x001FFFFF;
const wchar_t kDetectorName[] = L"QuarnDetect.exe";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void SetText(HWND hwnd, UINT id) { SetWindowTextW(hwnd, LoadText(id).c_str()); }

void DeleteDetectorRunValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, kDetectorName);
    RegCloseKey(key);
}

INT_PTR OnClose(WPARAM wParam) {
    if (g_bRemoving) return FALSE;
    if (g_pDlg) {
        HWND hwnd = g_pDlg->m_hWnd;
        DestroyWindow(hwnd);
        EndDialog(hwnd, LOWORD(wParam));
    }
    return TRUE;
}

INT_PTR OnCtlColorStatic(HDC dc, HWND control) {
    if (!g_pDlg || (control != g_pDlg->m_hTitle && control != g_pDlg->m_hSubtitle)) return FALSE;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace

unsigned(__stdcall* g_workerEntry)(void*) = UninstallThreadProc;

BOOL CUninstallDlg::InitDialog() {
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIconBig));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconSmall));
    SetText(m_hWnd, IDS_CAPTION);
    SetText(GetDlgItem(m_hWnd, IDOK), IDS_BTN_UNINSTALL);
    SetText(GetDlgItem(m_hWnd, IDCANCEL), IDS_BTN_EXIT);
    m_hProgress = GetDlgItem(m_hWnd, IDC_PROGRESS);
    m_hBanner = GetDlgItem(m_hWnd, IDC_BANNER);
    m_hTitle = GetDlgItem(m_hWnd, IDC_TITLE);
    m_hSubtitle = GetDlgItem(m_hWnd, IDC_SUBTITLE);
    SetText(m_hTitle, IDS_HEADER_TITLE);
    SetText(m_hSubtitle, IDS_HEADER_SUBTITLE);
    if (IsWindow(m_hProgress)) {
        SendMessageW(m_hProgress, PBM_SETRANGE32, 0, 100);
        SendMessageW(m_hProgress, PBM_SETSTEP, 1, 0);
    }
    CenterDialogOnScreen(this);
    return TRUE;
}

INT_PTR CUninstallDlg::RunModal() {
    // The template holds a progress bar: its class must be registered before the dialog is made.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    return DialogBoxParamW(g_hInstance, MAKEINTRESOURCEW(IDD_UNINSTALL), m_hWndParent,
                           UninstallDlgProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK UninstallDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        g_pDlg = reinterpret_cast<CUninstallDlg*>(lParam);
        if (g_pDlg) {
            g_pDlg->m_hWnd = hwnd;
            g_pDlg->InitDialog();
        }
        return TRUE;
    case WM_CLOSE:
    case WM_DESTROY:
        return OnClose(wParam);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (g_pDlg) OnUninstallClicked();
            return FALSE;
        case IDCANCEL:
            if (!g_bRemoving) EndDialog(hwnd, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DRAWITEM:
        if (g_pDlg) DrawBanner(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), UINT(wParam));
        return FALSE;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case kProgressViewMessage:
        return ProgressViewMessage(hwnd, wParam);
    default:
        return FALSE;
    }
}

void CenterDialogOnScreen(CUninstallDlg* dlg) {
    if (!dlg) return;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT rc = {};
    GetWindowRect(dlg->m_hWnd, &rc);
    int x = (screenWidth - (rc.right - rc.left)) / 2;
    int y = (screenHeight - (rc.bottom - rc.top)) / 2;
    SetWindowPos(dlg->m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE);
}

void DrawBanner(const DRAWITEMSTRUCT* item, UINT id) {
    if (id != IDC_BANNER || !item || !g_pDlg) return;
    HDC memory = CreateCompatibleDC(item->hDC);
    if (!memory) return;
    BITMAP bm = {};
    GetObjectW(g_pDlg->m_hBannerBitmap, sizeof bm, &bm);
    HGDIOBJ previous = SelectObject(memory, g_pDlg->m_hBannerBitmap);
    RECT rc = {};
    GetClientRect(item->hwndItem, &rc);
    StretchBlt(item->hDC, rc.left, rc.top, bm.bmWidth, bm.bmHeight, memory, 0, 0, bm.bmWidth,
               bm.bmHeight, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void OnUninstallClicked() {
    CUninstallDlg* dlg = g_pDlg;
    // One removal per run: a second press (or Enter) while or after it runs must not empty the
    // lists under the worker or start another one.
    if (!dlg || g_asking || g_hWorker || g_bRemoving) return;

    g_fileList.clear();
    g_leftoverList.clear();
    g_folderList.clear();
    BuildRemovalPlan(dlg);
    g_asking = true;
    int answer = MessageBoxW(dlg->m_hWnd, LoadText(IDS_CONFIRM).c_str(),
                             LoadText(IDS_QUESTION).c_str(), MB_YESNO | MB_ICONQUESTION);
    g_asking = false;
    // Whatever ran while the box was open, one removal per run.
    if (answer != IDYES || g_hWorker || g_bRemoving) return;

    StopDetectorProcess();
    DeleteDetectorRunValue();

    // Exit, Escape and close are refused from before the thread exists, not from its first line.
    HWND uninstallButton = GetDlgItem(dlg->m_hWnd, IDOK);
    EnableWindow(uninstallButton, FALSE);
    g_bRemoving = 1;
    uintptr_t thread = _beginthreadex(nullptr, 0, g_workerEntry, dlg, 0, nullptr);
    if (!thread) {
        g_bRemoving = 0;   // no removal: the dialog stays idle
        EnableWindow(uninstallButton, TRUE);
        return;
    }
    g_hWorker = reinterpret_cast<HANDLE>(thread);
}

void StopDetectorProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, kDetectorName) != 0) continue;
        HANDLE process = OpenProcess(kProcessAllAccess, FALSE, entry.th32ProcessID);
        if (!process) continue;
        TerminateProcess(process, 0);
        CloseHandle(process);
        break;
    }
    CloseHandle(snapshot);
}

void WaitForRemovalWorker() {
    if (!g_hWorker) return;
    WaitForSingleObject(g_hWorker, INFINITE);
    CloseHandle(g_hWorker);
    g_hWorker = nullptr;
}
