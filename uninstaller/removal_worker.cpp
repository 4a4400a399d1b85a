#include "removal_worker.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>

#include "access_takeover.h"
#include "removal_plan.h"
#include "resource.h"
#include "shared_state.h"

const WorkerCalls kPlatformWorkerCalls = {::DeleteFileW};
WorkerCalls g_workerCalls = kPlatformWorkerCalls;

namespace {

void EnableItem(HWND dlg, int id, BOOL enable) {
    EnableWindow(GetDlgItem(dlg, id), enable);
}

// One file of the plan: deleted, or opened up and tried once more. A file that stays after its
// access list was widened gets its old list back.
void RemoveFile(const std::wstring& path) {
    const wchar_t* p = path.c_str();
    if (g_workerCalls.deleteFile(p)) return;

    SavedDacl saved;
    if (!TakeOverFileAccess(p, &saved)) {
        if (saved.Changed() && PathFileExistsW(p)) saved.Restore(p);
        return;
    }
    if (g_workerCalls.deleteFile(p)) return;
    const DWORD error = GetLastError();
    const bool stays = PathFileExistsW(p) != FALSE;
    if (error == ERROR_ACCESS_DENIED && stays) g_leftoverList.push_back(path);
    if (stays && saved.Changed()) saved.Restore(p);
}

void RemoveFiles(CUninstallDlg* dlg) {
    HWND status = GetDlgItem(dlg->m_hWnd, IDC_STATUS);
    const int total = static_cast<int>(g_fileList.size());
    int counter = 1;
    for (const std::wstring& path : g_fileList) {
        DWORD attrs = GetFileAttributesW(path.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        SendMessageW(dlg->m_hProgress, PBM_SETPOS, MulDiv(counter, 100, total), 0);
        SetWindowTextW(status, path.c_str());
        RemoveFile(path);
        counter++;
    }
}

void DeleteTree(std::wstring& work) {
    SHFILEOPSTRUCTW op = {};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = work.c_str();
    op.pTo = nullptr;
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    op.fAnyOperationsAborted = FALSE;
    op.hNameMappings = nullptr;
    op.lpszProgressTitle = nullptr;
    SHFileOperationW(&op);
}

// Each folder goes as a whole tree; the last one, the install root, once more.
void RemoveFolders() {
    std::wstring work;   // the path, then a second NUL behind the string's own
    for (const std::wstring& folder : g_folderList) {
        work = folder;
        work.push_back(L'\0');
        Sleep(100);
        DeleteTree(work);
    }
    if (work.empty()) return;
    Sleep(100);
    DeleteTree(work);
}

void Report(CUninstallDlg* dlg) {
    if (!g_leftoverList.empty()) {
        MessageBoxW(nullptr, LoadText(IDS_LEFTOVER).c_str(), LoadText(IDS_WARNING).c_str(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::wstring success = LoadText(IDS_SUCCESS);
    SetWindowTextW(GetDlgItem(dlg->m_hWnd, IDC_STATUS), success.c_str());
    MessageBoxW(nullptr, success.c_str(), LoadText(IDS_NOTICE).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

}  // namespace

unsigned __stdcall UninstallThreadProc(void* arg) {
    auto* dlg = static_cast<CUninstallDlg*>(arg);
    if (!dlg) return 0;

    EnableItem(dlg->m_hWnd, IDOK, FALSE);
    EnableItem(dlg->m_hWnd, IDCANCEL, FALSE);
    EnterCriticalSection(&g_csUninstall);
    g_bRemoving = 1;

    CollectFolderFiles(dlg->m_pszInstallDir ? dlg->m_pszInstallDir : L"");
    RemoveFiles(dlg);
    g_bRemoving = 0;

    RemoveFolders();
    Sleep(100);
    if (dlg->m_pszInstallDir) RemoveDirectoryW(dlg->m_pszInstallDir);
    LeaveCriticalSection(&g_csUninstall);

    Report(dlg);
    EnableItem(dlg->m_hWnd, IDCANCEL, TRUE);
    return 0;
}
