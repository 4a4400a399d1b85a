#include "worker_window.h"

#include <process.h>

#include "core_support.h"
#include "removal_plan.h"
#include "removal_worker.h"
#include "resource.h"
#include "shared_state.h"

namespace ft {

WorkerWindow::WorkerWindow(const std::wstring& installDir) {
    ct::UseTestModule();
    wcsncpy_s(installDir_, installDir.c_str(), _TRUNCATE);
    window_ = ct::CreateWorkerStandIn();
    // The dialog gets the installDir_ buffer; as a member declared before dlg_, that buffer
    // outlives it.
    dlg_ = std::make_unique<CUninstallDlg>(installDir_);
    dlg_->m_hWnd = window_;
    dlg_->m_hProgress = GetDlgItem(window_, IDC_PROGRESS);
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
            // WAIT_OBJECT_0 means the thread handle is signalled, so the worker has ended; a
            // message or the one-second timeout falls through to pumping, which the worker's
            // messages to the window need in order to be handled.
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
        // The handle is closed on a timeout too, while the thread may still be running.
        CloseHandle(thread);
        boxes_ = responder.Seen();
    }
    // Messages the worker left behind for the window.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return ended;
}

std::wstring WorkerWindow::Status() const { return qt::ItemText(window_, IDC_STATUS); }

}  // namespace ft
