#include "restore_registry.h"

#include "framework/afx_file.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t kRegistryFile[] = L"config\\regsys.dat";

// Our temporary files in the config folder are named by GetTempFileNameW: this prefix, one to four
// hex digits, ".tmp". The prefix is our own so that a leftover can be told from anything else.
const wchar_t kTempPrefix[] = L"~qr";
// GetTempFileNameW refuses a folder longer than this on Windows.
const size_t kMaxTempFolder = MAX_PATH - 14;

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

// Whether the registry data file may be replaced now: read-only, hidden, system or held open by
// someone who does not share it refuses, as a copy over it would, before anything is copied. The
// attributes are checked by hand because Wine (as root) lets a rename or copy replace such a file.
bool CanReplace(const wchar_t* target) {
    DWORD attributes = GetFileAttributesW(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;   // nothing there yet
    const DWORD refused = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (attributes & refused) return Fail(ERROR_ACCESS_DENIED);
    HANDLE probe = CreateFileW(target, GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

bool IsHexDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Whether name is one that our temporary naming produces: prefix, 1 to 4 hex digits, ".tmp".
bool IsOurTempName(const wchar_t* name) {
    const size_t prefix = wcslen(kTempPrefix);
    const size_t length = wcslen(name);
    if (length < prefix + 1 + 4 || length > prefix + 4 + 4) return false;
    if (_wcsnicmp(name, kTempPrefix, prefix) != 0) return false;
    if (_wcsicmp(name + length - 4, L".tmp") != 0) return false;
    for (size_t i = prefix; i < length - 4; ++i)
        if (!IsHexDigit(name[i])) return false;
    return true;
}

// Removes what an interrupted restore left in the config folder: only plain files under names our
// temporary naming produces. Links are left alone, so nothing outside the folder is reached.
void RemoveStaleTempFiles(const wchar_t* configDir) {
    const std::wstring folder(configDir);
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + kTempPrefix + L"*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (!IsOurTempName(entry.cFileName)) continue;   // the pattern also matches short names
        const std::wstring path = folder + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// Pushes a file's data to the medium. The copy carries the backup's attributes, and a read-only
// file cannot be opened for writing, so that attribute is lifted for the flush.
bool FlushToMedium(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool flushed = false;
    if (file != INVALID_HANDLE_VALUE) {
        flushed = FlushFileBuffers(file) != FALSE;
        CloseHandle(file);
    }
    if (readOnly && !SetFileAttributesW(path, attributes)) return false;
    return flushed;
}

// Puts a copy of source in target's place in one step: the copy goes to a temporary file in the
// config folder first and reaches the medium before the write-through move names it, so neither a
// copy that fails part-way nor a pulled drive leaves target half-written.
bool ReplaceWithCopy(const wchar_t* source, const wchar_t* target, const wchar_t* configDir) {
    if (!CanReplace(target)) return false;
    RemoveStaleTempFiles(configDir);
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempFileNameW(configDir, kTempPrefix, 0, temp)) return false;
    TempFile guard(temp);
    if (!CopyFileW(source, temp, FALSE)) return false;
    if (!FlushToMedium(temp)) return false;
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

// A candidate's last-write time, read once: a time that changes while the list is sorted cannot
// break the sort. One that cannot be read counts as the oldest.
struct Candidate {
    std::wstring path;
    int64_t time;
};

Candidate ReadCandidate(const std::wstring& path) {
    CFileStatus status;
    if (!CFile::GetStatus(path.c_str(), status)) return {path, INT64_MIN};
    return {path, status.m_mtime.GetTime()};
}

BOOL RestoreNewest(const std::wstring& startup, const std::wstring& exit, const std::wstring& last,
                   const wchar_t* target, const wchar_t* configDir) {
    std::vector<std::wstring> paths;
    if (PathFileExistsW(last.c_str())) paths.push_back(last);
    if (PathFileExistsW(exit.c_str())) paths.push_back(exit);
    if (!PathFileExistsW(startup.c_str())) return FALSE;
    paths.push_back(startup);
    std::vector<Candidate> candidates;
    for (const std::wstring& path : paths) candidates.push_back(ReadCandidate(path));
    // Stable: within the same second the list order decides (Last, Exit, Startup).
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time > b.time; });
    return ReplaceWithCopy(candidates.front().path.c_str(), target, configDir);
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
    // No temporary file can be made in a folder this long: refuse before anything is touched.
    if (wcslen(configDir) > kMaxTempFolder) return FALSE;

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
