// Files reached through handles that were opened on the entry itself, never through a link, and
// checked to lie inside the tree they were collected from before anything is changed.
#pragma once

#include <windows.h>

#include <string>

// One open entry; closes itself.
class EntryHandle {
public:
    EntryHandle() = default;
    explicit EntryHandle(HANDLE h) : h_(h) {}
    ~EntryHandle() { Close(); }
    EntryHandle(const EntryHandle&) = delete;
    EntryHandle& operator=(const EntryHandle&) = delete;
    EntryHandle(EntryHandle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    EntryHandle& operator=(EntryHandle&& other) noexcept;

    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    void Close();

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

namespace entry {

// Opens the file at a verbatim path itself (a link is opened as the link, a folder is refused),
// shared for everything, with the given access. Sets the last error on failure.
EntryHandle OpenFile(const std::wstring& verbatim, DWORD access);
// Opens the folder (or folder link) at a verbatim path itself, with FILE_READ_ATTRIBUTES and the
// given access.
EntryHandle OpenFolder(const std::wstring& verbatim, DWORD access = 0);
// Removes the link at a verbatim path itself, never what it points at: only through a handle that
// the platform confirms is the link (a reparse point, named where the link stands). Wine opens
// the target instead and would delete it when empty; such a link stays. True once the platform
// says that nothing is there any more.
bool RemoveLink(const std::wstring& verbatim);

// The name the platform holds for the open entry, in one form for every entry (volume device
// path); empty when it cannot be read.
std::wstring FinalName(HANDLE h);
// Attributes of the open entry; INVALID_FILE_ATTRIBUTES when they cannot be read.
DWORD Attributes(HANDLE h);
// Attributes and number of names of the open file; false when they cannot be read.
bool Describe(HANDLE h, DWORD* attrs, DWORD* links);
// Clears every attribute of the open file (FILE_ATTRIBUTE_NORMAL).
bool ResetAttributes(HANDLE h);
// Marks the open file for deletion; it goes when the last handle on it closes.
BOOL DeleteThrough(HANDLE h);

}  // namespace entry

// The folder a tree was collected from, as the platform names it when the run starts. Entries
// collected below it are changed only when their own handle still names a place inside it: a
// folder replaced by a link in the meantime leads elsewhere, and is then left alone.
class TreeGuard {
public:
    // False (and nothing is inside) when root is missing, is not a folder or is a link.
    bool Init(const std::wstring& plainRoot);
    // Whether plainPath was collected below the root (by its text).
    bool Covers(const std::wstring& plainPath) const;
    // Whether the open entry lies below the root now (or is the root itself, when asked).
    bool Holds(HANDLE h, bool orRoot = false) const;

private:
    std::wstring plainRoot_;
    std::wstring finalRoot_;   // with a trailing backslash; empty when nothing is inside
};
