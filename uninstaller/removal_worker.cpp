#include "removal_worker.h"

#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <string>

#include "access_takeover.h"
#include "entry_guard.h"
#include "folder_walk.h"
#include "progress_view.h"
#include "removal_plan.h"
#include "resource.h"
#include "shared_state.h"

namespace {

// A file that could not be opened is not deleted; the open's error stays the last error. A
// read-only file refuses the deletion: its attributes are then cleared (all of them) and it is
// deleted at once. Asking for the attributes only then spares a query for every other file.
BOOL DeleteOpenFile(HANDLE file, LPCWSTR) {
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    if (entry::DeleteThrough(file)) return TRUE;
    const DWORD error = GetLastError();
    const DWORD attrs = entry::Attributes(file);
    if (error != ERROR_ACCESS_DENIED || attrs == INVALID_FILE_ATTRIBUTES ||
        !(attrs & FILE_ATTRIBUTE_READONLY) || !entry::ResetAttributes(file)) {
        SetLastError(error);
        return FALSE;
    }
    return entry::DeleteThrough(file);
}

}  // namespace

const WorkerCalls kPlatformWorkerCalls = {DeleteOpenFile, ::SHFileOperationW};
WorkerCalls g_workerCalls = kPlatformWorkerCalls;

namespace {

void EnableItem(HWND dlg, int id, BOOL enable) {
    EnableWindow(GetDlgItem(dlg, id), enable);
}

constexpr DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

// One deletion attempt through a handle on the file itself. A file collected below the install
// root is touched only while its handle still names a place below it. Leaves the attempt's error
// code as the last error.
bool TryDelete(const std::wstring& path, const std::wstring& verbatim, const TreeGuard& tree,
               bool* outside) {
    EntryHandle file = entry::OpenFile(verbatim, kDeleteAccess);
    DWORD error = GetLastError();
    if (file.Valid()) {
        if (tree.Covers(path) && !tree.Holds(file.Get())) {
            *outside = true;
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        error = ERROR_SUCCESS;
    }
    SetLastError(error);
    return g_workerCalls.deleteFile(file.Get(), path.c_str()) != FALSE;
}

// Whether the take-over may widen this file's access list: it must be the file collected (below
// the root when collected there), looked at through a handle of its own. That handle stays open
// through the take-over: on Windows no folder above an open file can be renamed or replaced.
bool MayTakeOver(const std::wstring& path, const std::wstring& verbatim, const TreeGuard& tree,
                 EntryHandle* pin) {
    if (!tree.Covers(path)) return true;
    *pin = entry::OpenFile(verbatim, FILE_READ_ATTRIBUTES);
    return pin->Valid() && tree.Holds(pin->Get());
}

bool Exists(const std::wstring& verbatim) {
    return walk::Attributes(verbatim) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

FileOutcome RemovePlanFile(const std::wstring& path, const TreeGuard& tree) {
    FileOutcome outcome;
    const std::wstring verbatim = walk::Verbatim(path);
    bool outside = false;
    if (TryDelete(path, verbatim, tree, &outside)) {
        outcome.deleted = true;
        return outcome;
    }
    EntryHandle pin;
    if (outside || !MayTakeOver(path, verbatim, tree, &pin)) return outcome;   // leads elsewhere

    SavedDacl saved;
    const BOOL opened = TakeOverFileAccess(verbatim.c_str(), &saved);
    if (opened) {
        outcome.deleted = TryDelete(path, verbatim, tree, &outside);
        const DWORD error = GetLastError();
        if (!outcome.deleted && error == ERROR_ACCESS_DENIED && !outside && Exists(verbatim))
            outcome.leftover = true;
    }
    // The access list as it was goes back on a file that stays.
    if (!outcome.deleted && saved.Held() && Exists(verbatim)) {
        outcome.restoreTried = true;
        outcome.restored = saved.Restore(verbatim.c_str());
    }
    return outcome;
}

namespace {

void RemoveFiles(CUninstallDlg* dlg, const TreeGuard& tree) {
    const int total = static_cast<int>(g_fileList.size());
    ProgressView view(dlg, total);
    int counter = 1;
    for (const std::wstring& path : g_fileList) {
        view.Publish(counter, path);
        if (RemovePlanFile(path, tree).leftover) g_leftoverList.push_back(path);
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
    g_workerCalls.shellDelete(&op);
}

// The shell's tree deletion cannot form a path of MAX_PATH characters or more (with the "\*" it
// appends to a folder). Wine's then goes on with an empty path, that is the current folder, and
// empties that instead.
bool FitsTheShell(size_t plainLength) {
    return plainLength + 2 < MAX_PATH;
}

// Removes a file or folder of the tree through a handle on the entry itself, read-only cleared
// first, and only while it lies inside the tree.
void RemoveEntry(const std::wstring& verbatim, const TreeGuard& tree, bool folder, bool isRoot) {
    EntryHandle entry = folder ? entry::OpenFolder(verbatim, DELETE | FILE_WRITE_ATTRIBUTES)
                               : entry::OpenFile(verbatim, kDeleteAccess);
    if (!entry.Valid() || !tree.Holds(entry.Get(), isRoot)) return;
    const DWORD attrs = entry::Attributes(entry.Get());
    if (attrs == INVALID_FILE_ATTRIBUTES || walk::IsLink(attrs)) return;
    if (attrs & FILE_ATTRIBUTE_READONLY) entry::ResetAttributes(entry.Get());
    entry::DeleteThrough(entry.Get());
}

// Whether a file of the tree is what it seems: a file that Wine shows in place of a host link
// leads outside, and stays like any link.
bool FileStaysInside(const std::wstring& verbatim, const TreeGuard& tree) {
    EntryHandle file = entry::OpenFile(verbatim, FILE_READ_ATTRIBUTES);
    return !file.Valid() || tree.Holds(file.Get());
}

// Walks the tree below verbatim (whose plain form has plainLength characters), never entering a
// link. Removes the links; when asked, empties the tree as well. Returns whether the shell may
// take the tree: no link stays, no name it would read as another, no path too long for it.
bool ClearTree(const std::wstring& verbatim, size_t plainLength, const TreeGuard& tree,
               bool empty) {
    walk::FolderEntries entries((verbatim + L"\\*").c_str());
    bool shellSafe = true;
    while (entries.Next()) {
        const std::wstring path = verbatim + L"\\" + entries.Name();
        const size_t length = plainLength + 1 + wcslen(entries.Name());
        const DWORD attrs = entries.Attrs();
        shellSafe = FitsTheShell(length) && !walk::ShellWouldRewrite(entries.Name()) && shellSafe;
        if (walk::IsLink(attrs)) {
            shellSafe = entry::RemoveLink(path) && shellSafe;
        } else if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
            shellSafe = ClearTree(path, length, tree, empty) && shellSafe;
            if (empty) RemoveEntry(path, tree, true, false);
        } else if (empty) {
            RemoveEntry(path, tree, false, false);   // checks the file's place itself
        } else if (!FileStaysInside(path, tree)) {
            shellSafe = false;
        }
    }
    return shellSafe;
}

// One folder of the plan as a whole tree. A folder that is itself a link is removed as a link; a
// tree in which a link stays, or that the shell would misread, is emptied by our own walk.
void RemoveTree(std::wstring& work) {
    const std::wstring folder = work.c_str();
    if (folder.empty()) return;
    const std::wstring verbatim = walk::Verbatim(folder);
    const DWORD attrs = walk::Attributes(verbatim);
    if (walk::IsLink(attrs)) {
        entry::RemoveLink(verbatim);
        return;
    }
    TreeGuard tree;
    if (!tree.Init(folder)) return;   // missing, or not a folder
    if (FitsTheShell(folder.size()) && ClearTree(verbatim, folder.size(), tree, false)) {
        DeleteTree(work);
        return;
    }
    ClearTree(verbatim, folder.size(), tree, true);
    RemoveEntry(verbatim, tree, true, true);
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

// The install root's last removal, as a folder: never through a link.
void RemoveRootFolder(const wchar_t* root) {
    if (!root) return;
    TreeGuard tree;
    if (tree.Init(root)) RemoveEntry(walk::Verbatim(root), tree, true, true);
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

    const std::wstring root = dlg->m_pszInstallDir ? dlg->m_pszInstallDir : L"";
    // Taken before the collection: what is collected below the root is deleted only while it
    // still lies below the folder the root was then.
    TreeGuard tree;
    tree.Init(root);
    CollectFolderFiles(root);
    RemoveFiles(dlg, tree);
    g_bRemoving = 0;

    RemoveFolders();
    Sleep(100);
    RemoveRootFolder(dlg->m_pszInstallDir);
    LeaveCriticalSection(&g_csUninstall);

    Report(dlg);
    EnableItem(dlg->m_hWnd, IDCANCEL, TRUE);
    return 0;
}
