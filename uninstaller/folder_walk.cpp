/*
 * Path and folder helpers for the walk. FolderEntries fetches the first entry in its constructor,
 * hands it out on the first Next, and fetches each later entry with FindNextFileW.
 */
#include "folder_walk.h"

namespace walk {

std::wstring Verbatim(const std::wstring& path) {
    std::wstring out;
    out.reserve(path.size() + 8);
    AppendVerbatim(path.c_str(), path.size(), out);
    return out;
}

DWORD Attributes(const std::wstring& verbatim) {
    return GetFileAttributesW(verbatim.c_str());
}

bool IsGone(const std::wstring& verbatim) {
    if (GetFileAttributesW(verbatim.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    // Access refused or any other failure returns false.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool ShellWouldRewrite(const wchar_t* name) {
    size_t len = wcslen(name);
    return len == 0 || name[len - 1] == L'.' || name[len - 1] == L' ';
}

FolderEntries::FolderEntries(const wchar_t* pattern) : first_(true), data_() {
    // Basic information only: the short names are never looked at.
    find_ = FindFirstFileExW(pattern, FindExInfoBasic, &data_, FindExSearchNameMatch, nullptr,
                             FIND_FIRST_EX_LARGE_FETCH);
}

FolderEntries::~FolderEntries() {
    if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
}

bool FolderEntries::Next() {
    if (find_ == INVALID_HANDLE_VALUE) return false;
    for (;;) {
        // first_ makes the first call deliver the entry that the constructor already fetched.
        if (!first_ && !FindNextFileW(find_, &data_)) return false;
        first_ = false;
        const wchar_t* n = data_.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        return true;
    }
}

}  // namespace walk
