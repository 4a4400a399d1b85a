#include "removal_plan.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "folder_walk.h"
#include "private_heap.h"
#include "shared_state.h"

PathList g_fileList;
PathList g_folderList;
PathList g_leftoverList;

namespace {

// Longest path a 260-character buffer holds with its terminator.
constexpr size_t kMaxPathChars = MAX_PATH - 1;

bool EndsWithSeparator(const wchar_t* s, size_t len) {
    return len > 0 && (s[len - 1] == L'\\' || s[len - 1] == L'/');
}

// Appends path to list when it fits the platform's limit and exists.
void AddIfExists(PathList& list, const std::wstring& path) {
    if (path.size() > kMaxPathChars) return;
    if (PathFileExistsW(path.c_str())) list.push_back(path);
}

// A shell folder, or empty when the lookup fails.
std::wstring ShellFolder(int csidl, BOOL create) {
    WCHAR buf[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, create) || !buf[0]) return std::wstring();
    return buf;
}

void AddDrivers(PathList& files) {
    WCHAR sys[MAX_PATH] = {};
    UINT len = GetSystemDirectoryW(sys, MAX_PATH);
    if (len == 0 || len >= MAX_PATH) return;
    for (const wchar_t* name : {L"Korvel.sys", L"Saltrimcore.sys", L"Saltrimfsflt.sys"}) {
        AddIfExists(files, std::wstring(sys) + L"\\drivers\\" + name);
    }
}

// Rows whose folder may already end in a backslash: no second one then.
void AddInShellFolder(PathList& list, int csidl, const wchar_t* name) {
    std::wstring dir = ShellFolder(csidl, FALSE);
    if (dir.empty()) return;
    if (dir.back() != L'\\') dir += L'\\';
    AddIfExists(list, dir + name);
}

// Rows whose name carries its own backslash; the shell creates the folder when it is missing.
void AddBelowCreatedFolder(PathList& list, int csidl) {
    std::wstring dir = ShellFolder(csidl, TRUE);
    if (dir.empty()) return;
    AddIfExists(list, dir + L"\\NimbrelQuarn");
}

// Collects below folder[0..len), a real folder. Each level keeps its pattern and entry paths in a
// heap of its own; the list gets the plain paths, the search the verbatim ones.
void CollectBelow(const wchar_t* folder, size_t len) {
    PrivateHeap heap;
    if (!heap.Handle()) return;
    PrivateHeapAllocator<wchar_t> alloc(heap.Handle());

    PrivateWString base(folder, len, alloc);
    if (!EndsWithSeparator(folder, len)) base += L'\\';
    PrivateWString pattern(alloc);
    walk::AppendVerbatim(base.c_str(), base.size(), pattern);
    pattern += L'*';

    walk::FolderEntries entries(pattern.c_str());
    PrivateWString path(alloc);
    while (entries.Next()) {
        path.assign(base);
        path += entries.Name();
        const DWORD attrs = entries.Attrs();
        if (walk::IsFolder(attrs))
            CollectBelow(path.c_str(), path.size());
        else if (!(attrs & FILE_ATTRIBUTE_DIRECTORY))
            g_fileList.emplace_back(path.c_str(), path.size());
        // A junction or folder link leads outside the tree: neither it nor its target is listed.
    }
}

}  // namespace

void BuildRemovalPlan(CUninstallDlg* dlg) {
    if (!dlg || !dlg->m_pszInstallDir) return;
    const wchar_t* root = dlg->m_pszInstallDir;

    AddDrivers(g_fileList);
    AddInShellFolder(g_fileList, CSIDL_DESKTOP, L"Nimbrel Quarn.lnk");
    AddInShellFolder(g_folderList, CSIDL_PROGRAMS, L"Nimbrel Quarn");
    AddBelowCreatedFolder(g_folderList, CSIDL_APPDATA);
    AddBelowCreatedFolder(g_folderList, CSIDL_PROGRAM_FILES);
    AddBelowCreatedFolder(g_folderList, CSIDL_WINDOWS);
    if (root[0]) {
        std::wstring starter = L"X:\\StartQuarn.exe";
        starter[0] = root[0];
        AddIfExists(g_fileList, starter);
    }
    g_folderList.push_back(root);
}

void CollectFolderFiles(const std::wstring& folder) {
    if (folder.empty()) return;
    // A root that is a link, or no folder, is never entered.
    if (!walk::IsFolder(walk::Attributes(walk::Verbatim(folder)))) return;
    CollectBelow(folder.c_str(), folder.size());
}
