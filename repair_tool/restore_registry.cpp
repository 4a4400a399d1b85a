#include "restore_registry.h"

#include "framework/afx_file.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t kRegistryFile[] = L"config\\regsys.dat";

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Removes a temporary file on every path that does not hand it on.
class TempFile {
public:
    explicit TempFile(const wchar_t* path) : m_path(path) {}
    ~TempFile() {
        if (m_path.empty()) return;
        SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    void Release() { m_path.clear(); }

private:
    std::wstring m_path;
};

// Whether the registry data file may be replaced now: read-only or held open by someone who does
// not share it refuses, as a copy over it would, before anything is copied. The attribute is
// checked by hand because Wine running as root renames over a read-only file.
bool CanReplace(const wchar_t* target) {
    DWORD attributes = GetFileAttributesW(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;   // nothing there yet
    if (attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    HANDLE probe = CreateFileW(target, GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

// Puts a copy of source in target's place in one step: the copy goes to a temporary file in the
// config folder first, so a copy that fails part-way leaves target as it was.
bool ReplaceWithCopy(const wchar_t* source, const wchar_t* target, const wchar_t* configDir) {
    if (!CanReplace(target)) return false;
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempFileNameW(configDir, L"rs", 0, temp)) return false;
    TempFile guard(temp);
    // No flush of its own: the write-through move is the one step that must reach the medium, and
    // a restore is to cost no more than the copy it replaces.
    if (!CopyFileW(source, temp, FALSE)) return false;
    if (!MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
    guard.Release();
    return true;
}

// Copies every patch file of the backup folder into the config folder; the outcome is not read.
void CopyPatchFiles(const wchar_t* backupDir, const wchar_t* configDir) {
    CString from = CollectPatchFiles(backupDir);
    std::wstring to(configDir);
    to.push_back(L'\0');   // the destination is a double-NUL list as well
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_COPY;
    op.pFrom = from;
    op.pTo = to.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
    SHFileOperationW(&op);
}

BOOL RestoreNewest(const std::wstring& startup, const std::wstring& exit, const std::wstring& last,
                   const wchar_t* target, const wchar_t* configDir) {
    std::vector<std::wstring> candidates;
    if (PathFileExistsW(last.c_str())) candidates.push_back(last);
    if (PathFileExistsW(exit.c_str())) candidates.push_back(exit);
    if (!PathFileExistsW(startup.c_str())) return FALSE;
    candidates.push_back(startup);
    std::stable_sort(candidates.begin(), candidates.end(), [](const std::wstring& a, const std::wstring& b) {
        return IsNewerBackup(a.c_str(), b.c_str()) != FALSE;
    });
    return ReplaceWithCopy(candidates.front().c_str(), target, configDir);
}

}  // namespace

BOOL RestoreRegistryFrom(LPCWSTR programPath, LPCWSTR backupDir, int code) {
    if (code < RESTORE_INSTALLED || code > RESTORE_NEWEST) return FALSE;

    // The registry data file and the config folder sit next to the program.
    const size_t folderLength = static_cast<size_t>(PathFindFileNameW(programPath) - programPath);
    if (folderLength + wcslen(kRegistryFile) >= MAX_PATH) return FALSE;
    wchar_t registryFile[MAX_PATH] = {};
    wmemcpy(registryFile, programPath, folderLength);
    wcscpy_s(registryFile + folderLength, MAX_PATH - folderLength, kRegistryFile);
    wchar_t configDir[MAX_PATH] = {};
    wcscpy_s(configDir, registryFile);
    *PathFindFileNameW(configDir) = L'\0';

    if (!PathFileExistsW(backupDir)) return FALSE;
    const std::wstring folder(backupDir);
    const std::wstring installed = folder + L"Regsys.dat";
    const std::wstring startup = folder + L"StartupRegBak.dat";
    const std::wstring last = folder + L"LastRegBak.dat";
    const std::wstring exit = folder + L"ExitRegBak.dat";

    BOOL result = FALSE;
    switch (code) {
    case RESTORE_INSTALLED:
        result = ReplaceWithCopy(installed.c_str(), registryFile, configDir);
        CopyPatchFiles(backupDir, configDir);
        break;
    case RESTORE_STARTUP: result = ReplaceWithCopy(startup.c_str(), registryFile, configDir); break;
    case RESTORE_EXIT: result = ReplaceWithCopy(exit.c_str(), registryFile, configDir); break;
    case RESTORE_LAST: result = ReplaceWithCopy(last.c_str(), registryFile, configDir); break;
    case RESTORE_NEWEST: result = RestoreNewest(startup, exit, last, registryFile, configDir); break;
    }
    return result;
}

CString CollectPatchFiles(const CString& folder) {
    CString prefix = folder;
    if (!prefix.IsEmpty()) {
        wchar_t lastChar = prefix[prefix.GetLength() - 1];
        if (lastChar != L'\\' && lastChar != L'/') prefix += L"\\";
    }
    CString list;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((prefix.Str() + L"*.patch").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return list;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        list += prefix;
        list += entry.cFileName;
        list.AppendChar(L'\0');
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return list;
}

BOOL IsNewerBackup(CString first, CString second) {
    CFileStatus firstStatus;
    if (!CFile::GetStatus(first, firstStatus)) return FALSE;
    CFileStatus secondStatus;
    if (!CFile::GetStatus(second, secondStatus)) return FALSE;
    return firstStatus.m_mtime.GetTime() > secondStatus.m_mtime.GetTime();
}
