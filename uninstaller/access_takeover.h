// Opening up the access list of a file that refuses deletion.
#pragma once

#include <windows.h>

#include <aclapi.h>

// The security calls the take-over makes, in one table so that a test can stand in for what the
// platform cannot produce (Wine neither stores nor enforces file access lists).
struct AccessCalls {
    decltype(&::GetNamedSecurityInfoW) getNamedSecurityInfo;
    decltype(&::SetNamedSecurityInfoW) setNamedSecurityInfo;
    decltype(&::LookupAccountNameW) lookupAccountName;
    decltype(&::AdjustTokenPrivileges) adjustTokenPrivileges;
};
extern AccessCalls g_accessCalls;
extern const AccessCalls kPlatformAccessCalls;

// The access list a file had before a take-over, kept so that it can be written back when the
// file stays. Owns the security descriptor that holds it.
class SavedDacl {
public:
    SavedDacl() = default;
    ~SavedDacl() { Reset(); }
    SavedDacl(const SavedDacl&) = delete;
    SavedDacl& operator=(const SavedDacl&) = delete;

    void Reset();
    // Takes over a descriptor from the security calls (released with LocalFree).
    void Adopt(PSECURITY_DESCRIPTOR sd, PACL dacl);
    // True when a list was read and kept.
    bool Held() const { return dacl_ != nullptr; }
    // True once a grant has been written over the saved list.
    bool Changed() const { return changed_; }
    void MarkChanged() { changed_ = true; }
    // Writes the saved list back to the file; true on success.
    bool Restore(LPCWSTR path) const;

private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
    PACL dacl_ = nullptr;
    bool changed_ = false;
};

BOOL SetTakeOwnershipPrivilege(BOOL enable, HANDLE token);
BOOL GrantFullAccess(PSID sid, LPCWSTR path);
// Grants every account that the file's access list names full access to it. TRUE when the last
// grant made succeeded; FALSE when none was made. With saved, the list as it was before is kept.
// A file with more than one name, or a link, is refused before anything is read: its access list
// is shared with a file elsewhere.
BOOL TakeOverFileAccess(LPCWSTR path, SavedDacl* saved = nullptr);
