#include "worker_window.h"

#include <commctrl.h>
#include <process.h>

#include "removal_plan.h"
#include "removal_worker.h"
#include "shared_state.h"

namespace ft {

namespace {

const int kProgress = 1000;
const int kStatus = 1001;

HWND CreateStandIn() {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FaultTestDialog";
    RegisterClassW(&wc);
    HWND dlg = CreateWindowExW(0, wc.lpszClassName, L"Nimbrel Quarn Uninstall", WS_OVERLAPPEDWINDOW,
                               0, 0, 500, 300, nullptr, nullptr, wc.hInstance, nullptr);
    auto child = [&](const wchar_t* cls, const wchar_t* text, int id, int y) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE, 10, y, 400, 20, dlg,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc.hInstance,
                               nullptr);
    };
    child(L"BUTTON", L"&Uninstall", IDOK, 10);
    child(L"BUTTON", L"&Exit", IDCANCEL, 40);
    HWND progress = child(PROGRESS_CLASSW, L"", kProgress, 70);
    child(L"STATIC", L"...", kStatus, 100);
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
    SendMessageW(progress, PBM_SETSTEP, 1, 0);
    ShowWindow(dlg, SW_SHOW);
    return dlg;
}

}  // namespace

WorkerWindow::WorkerWindow(const std::wstring& installDir) {
    g_hInstance = GetModuleHandleW(nullptr);   // the test carries the string table
    wcsncpy_s(installDir_, installDir.c_str(), _TRUNCATE);
    window_ = CreateStandIn();
    dlg_ = std::make_unique<CUninstallDlg>(installDir_);
    dlg_->m_hWnd = window_;
    dlg_->m_hProgress = GetDlgItem(window_, kProgress);
}

WorkerWindow::~WorkerWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
    dlg_.reset();
    g_fileList.clear();
    g_folderList.clear();
    g_leftoverList.clear();
}

bool WorkerWindow::RunOnce() {
    // What the Uninstall button leaves: the lists emptied, the install root last among the folders.
    g_fileList.clear();
    g_folderList.clear();
    g_leftoverList.clear();
    g_folderList.push_back(installDir_);
    EnableWindow(GetDlgItem(window_, IDOK), TRUE);

    bool ended = false;
    {
        qt::MessageBoxResponder responder(IDOK);
        HANDLE thread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, UninstallThreadProc, dlg_.get(), 0, nullptr));
        if (!thread) return false;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 120000) {   // hang guard only
            if (MsgWaitForMultipleObjects(1, &thread, FALSE, 1000, QS_ALLINPUT) == WAIT_OBJECT_0) {
                ended = true;
                break;
            }
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        CloseHandle(thread);
        boxes_ = responder.Seen();
    }
    // Messages the worker left behind for the window.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return ended;
}

std::wstring WorkerWindow::Status() const { return qt::ItemText(window_, kStatus); }

}  // namespace ft
