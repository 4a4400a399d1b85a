/*
 * Opens files and folders on the entry itself rather than through a link, reads their attributes,
 * link count and the name the platform holds for an open handle, and marks them for deletion
 * through that handle. TreeGuard records the root's final name in Init, and Holds compares an open
 * handle's final name against it, so an entry that now resolves outside the root is refused.
 * RemoveLink combines these steps before deleting anything. Init must succeed before Holds can
 * answer true, because finalRoot_ stays empty until then.
 */
#include "entry_guard.h"

#include <winternl.h>

#include <vector>

#include "folder_walk.h"

EntryHandle& EntryHandle::operator=(EntryHandle&& other) noexcept {
    // Guards self-move, where Close would otherwise close the handle that is about to be kept.
    if (this != &other) {
        Close();
        h_ = other.h_;
        other.h_ = INVALID_HANDLE_VALUE;
    }
    return *this;
}

void EntryHandle::Close() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
}

namespace entry {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

EntryHandle OpenFile(const std::wstring& verbatim, DWORD access) {
    return EntryHandle(CreateFileW(verbatim.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

EntryHandle OpenFolder(const std::wstring& verbatim, DWORD access) {
    return EntryHandle(CreateFileW(verbatim.c_str(), FILE_READ_ATTRIBUTES | access, kShareAll,
                                   nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr));
}

std::wstring FinalName(HANDLE h) {
    // The object's own name (device and path, after any link on the way was followed): the
    // documented GetFinalPathNameByHandleW fails on paths past MAX_PATH under Wine.
    alignas(UNICODE_STRING) BYTE small[1024];
    ULONG needed = 0;
    // NtQueryObject returns an NTSTATUS, and a value of 0 or more means success; a name too long
    // for 1024 bytes fails here and is retried below with a buffer large enough.
    if (NtQueryObject(h, ObjectNameInformation, small, sizeof small, &needed) >= 0) {
        const auto* name = reinterpret_cast<const UNICODE_STRING*>(small);
        return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
    }
    // Room for the longest name there is, with its header.
    std::vector<ULONGLONG> big((sizeof(UNICODE_STRING) + 65536) / sizeof(ULONGLONG) + 1);
    const ULONG size = static_cast<ULONG>(big.size() * sizeof(ULONGLONG));
    if (NtQueryObject(h, ObjectNameInformation, big.data(), size, &needed) < 0)
        return std::wstring();
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(big.data());
    return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

DWORD Attributes(HANDLE h) {
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return INVALID_FILE_ATTRIBUTES;
    return basic.FileAttributes;
}

bool Describe(HANDLE h, DWORD* attrs, DWORD* links) {
    FILE_BASIC_INFO basic = {};
    FILE_STANDARD_INFO standard = {};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return false;
    if (!GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return false;
    *attrs = basic.FileAttributes;
    *links = standard.NumberOfLinks;
    return true;
}

bool ResetAttributes(HANDLE h) {
    FILE_BASIC_INFO basic = {};   // zero times: left as they are
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

BOOL DeleteThrough(HANDLE h) {
    // The handle must carry DELETE access, as the one RemoveLink opens does.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace entry

namespace {

bool SameTextNoCase(const wchar_t* a, const wchar_t* b, size_t n) {
    return CompareStringOrdinal(a, static_cast<int>(n), b, static_cast<int>(n), TRUE) ==
           CSTR_EQUAL;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    // The text must be strictly longer, so the prefix itself does not match: with prefix
    // "C:\App\", "C:\App\" gives false and "C:\App\x" gives true.
    return text.size() > prefix.size() && SameTextNoCase(text.c_str(), prefix.c_str(),
                                                         prefix.size());
}

std::wstring WithSeparator(std::wstring path) {
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path;
}

}  // namespace

namespace entry {

bool RemoveLink(const std::wstring& verbatim) {
    const size_t cut = verbatim.find_last_of(L'\\');
    // With no backslash, or one at the end, there is no leaf name to check against the parent.
    if (cut == std::wstring::npos || cut + 1 >= verbatim.size()) return false;
    {
        EntryHandle link = OpenFolder(verbatim, DELETE);   // a link to a file opens this way too
        if (!link.Valid()) return walk::IsGone(verbatim);
        if (!walk::IsLink(Attributes(link.Get()))) return false;   // Wine opened the target
        std::wstring parentName;
        {
            std::wstring parent = verbatim.substr(0, cut);
            // "\\?\C:" without a backslash names the volume rather than its root folder.
            if (parent.back() == L':') parent += L'\\';   // a drive's root folder
            EntryHandle folder = OpenFolder(parent);
            if (!folder.Valid()) return false;
            parentName = WithSeparator(FinalName(folder.Get()));
        }
        const std::wstring name = FinalName(link.Get());
        const std::wstring leaf = verbatim.substr(cut + 1);
        // The link's own name must be exactly the parent's final name plus the leaf, for example
        // "\Device\V\App\" plus "lnk"; a size of 1 or less means the parent's name could not be
        // read.
        if (parentName.size() <= 1 || name.size() != parentName.size() + leaf.size() ||
            !SameTextNoCase(name.c_str(), (parentName + leaf).c_str(), name.size()))
            return false;
        // The result is not used, because deletion happens only when the handle closes at the end
        // of this block, and IsGone below then decides the answer.
        DeleteThrough(link.Get());
    }
    return walk::IsGone(verbatim);
}

}  // namespace entry

bool TreeGuard::Init(const std::wstring& plainRoot) {
    plainRoot_ = WithSeparator(plainRoot);
    finalRoot_.clear();
    // plainRoot_ is still set, but finalRoot_ stays empty, so Holds answers false.
    if (plainRoot.empty()) return false;
    const std::wstring verbatim = walk::Verbatim(plainRoot);
    // IsFolder rejects reparse points, so a root that is a link fails here.
    if (!walk::IsFolder(walk::Attributes(verbatim))) return false;
    EntryHandle root = entry::OpenFolder(verbatim);
    if (!root.Valid()) return false;
    std::wstring name = entry::FinalName(root.Get());
    if (name.empty()) return false;
    finalRoot_ = WithSeparator(name);
    return true;
}

bool TreeGuard::Covers(const std::wstring& plainPath) const {
    // A root of one character or none would match nearly every path.
    return plainRoot_.size() > 1 && StartsWithNoCase(plainPath, plainRoot_);
}

bool TreeGuard::Holds(HANDLE h, bool orRoot) const {
    if (finalRoot_.empty()) return false;
    std::wstring name = entry::FinalName(h);
    // The root's final name lacks the trailing separator, so it is exactly one character shorter
    // than finalRoot_.
    if (orRoot && name.size() + 1 == finalRoot_.size() &&
        SameTextNoCase(name.c_str(), finalRoot_.c_str(), name.size()))
        return true;
    return StartsWithNoCase(name, finalRoot_);
}
