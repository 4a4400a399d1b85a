#include "removal_worker.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>

#include "access_takeover.h"
#include "progress_view.h"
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
    const int total = static_cast<int>(g_fileList.size());
    ProgressView view(dlg, total);
    int counter = 1;
    for (const std::wstring& path : g_fileList) {
        DWORD attrs = GetFileAttributesW(path.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        view.Publish(counter, path);
        RemoveFile(path);
        counter++;
    }
    view.Finish();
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

bool IsLink(DWORD attrs) {
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a link itself, never what it points at. Windows removes a folder link with
// RemoveDirectoryW; Wine cannot remove one at all, and then the link stays.
bool RemoveLink(const std::wstring& path, DWORD attrs) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(path.c_str());
    else DeleteFileW(path.c_str());
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The shell's tree deletion cannot form a path of MAX_PATH characters or more (with the "\*" it
// appends to a folder). Wine's then goes on with an empty path, that is the current folder, and
// empties that instead.
bool FitsTheShell(const std::wstring& path) {
    return path.size() + 2 < MAX_PATH;
}

// Removes the links below folder; false when one of them stays or when the tree holds a path too
// long for the shell. Empties the tree on the way when asked, without ever entering a link.
bool ClearTree(const std::wstring& folder, bool empty) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return true;
    bool shellSafe = true;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        shellSafe = FitsTheShell(path) && shellSafe;
        if (IsLink(fd.dwFileAttributes)) {
            shellSafe = RemoveLink(path, fd.dwFileAttributes) && shellSafe;
        } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            shellSafe = ClearTree(path, empty) && shellSafe;
            if (empty) RemoveDirectoryW(path.c_str());
        } else if (empty) {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return shellSafe;
}

// The shell's tree deletion follows links to folders and deletes what they point at (seen under
// Wine with a link to a folder outside the install root), and a path too long for it turns it on
// the current folder. So links go first; a tree in which one stays or that holds such a path, or a
// folder that is itself a link, is never handed to the shell: our own walk empties it instead.
void RemoveTree(std::wstring& work) {
    const std::wstring folder = work.c_str();
    const DWORD attrs = GetFileAttributesW(folder.c_str());
    if (IsLink(attrs)) {
        RemoveLink(folder, attrs);
        return;
    }
    if (FitsTheShell(folder) && ClearTree(folder, false)) {
        DeleteTree(work);
        return;
    }
    ClearTree(folder, true);
    RemoveDirectoryW(folder.c_str());
}

// Each folder goes as a whole tree; the last one, the install root, once more.
void RemoveFolders() {
    std::wstring work;   // the path, then a second NUL behind the string's own
    for (const std::wstring& folder : g_folderList) {
        work = folder;
        work.push_back(L'\0');
        Sleep(100);
        RemoveTree(work);
    }
    if (work.empty()) return;
    Sleep(100);
    RemoveTree(work);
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
