// The one way the uninstaller looks at a folder: a search that closes itself, paths in the form
// the platform takes verbatim, and links recognised so that nobody enters one.
#pragma once

#include <windows.h>

#include <string>

namespace walk {

// The "\\?\" form of a full path, so that no name is rewritten on the way (the plain rules drop
// trailing dots and spaces, and "d.\" then means "d\"). Forward slashes become backslashes, as
// the plain rules would make them; a path already in that form is returned as it is.
std::wstring Verbatim(const std::wstring& path);
// Appends the verbatim form of path[0..len) to out; for strings of any allocator.
template <class String>
void AppendVerbatim(const wchar_t* path, size_t len, String& out);

// Any reparse point (junction, folder or file link): never entered, never followed.
inline bool IsLink(DWORD attrs) {
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}
// A real folder, one that may be entered.
inline bool IsFolder(DWORD attrs) {
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(attrs);
}
// What the look-up says of a verbatim path, INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD Attributes(const std::wstring& verbatim);
// True only when the platform says that nothing is there any more; another failure of the
// look-up (access refused, say) is not taken for "gone".
bool IsGone(const std::wstring& verbatim);

// A name that the shell's tree deletion, which takes no verbatim form, would read as another one.
bool ShellWouldRewrite(const wchar_t* name);

// The entries of one folder, "." and ".." left out, in the order the search delivers them.
class FolderEntries {
public:
    // pattern: the folder's verbatim path followed by "\*".
    explicit FolderEntries(const wchar_t* pattern);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // Moves to the next entry; false at the end (or when the folder could not be searched).
    bool Next();
    const wchar_t* Name() const { return data_.cFileName; }
    DWORD Attrs() const { return data_.dwFileAttributes; }

private:
    HANDLE find_;
    bool first_;
    WIN32_FIND_DATAW data_;
};

template <class String>
void AppendVerbatim(const wchar_t* path, size_t len, String& out) {
    auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    size_t from = 0;
    if (len >= 4 && sep(path[0]) && sep(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
        sep(path[3])) {
        out.append(L"\\\\?\\");   // already verbatim (or a device path): taken as it is
        from = 4;
    } else if (len >= 2 && sep(path[0]) && sep(path[1])) {
        out.append(L"\\\\?\\UNC\\");
        from = 2;
    } else {
        out.append(L"\\\\?\\");
    }
    for (size_t i = from; i < len; ++i) out.push_back(path[i] == L'/' ? L'\\' : path[i]);
}

}  // namespace walk
