#include "access_takeover.h"

#include "entry_guard.h"

const AccessCalls kPlatformAccessCalls = {
    ::GetNamedSecurityInfoW,
    ::SetNamedSecurityInfoW,
    ::LookupAccountNameW,
    ::AdjustTokenPrivileges,
};
AccessCalls g_accessCalls = kPlatformAccessCalls;

namespace {

struct TokenHandle {
    HANDLE h = nullptr;
    ~TokenHandle() {
        if (h) CloseHandle(h);
    }
};

struct LocalMem {
    HLOCAL p = nullptr;
    ~LocalMem() {
        if (p) LocalFree(p);
    }
};

// Entry types laid out as header, access mask, then the SID. Object entries put flags and GUIDs
// in front of their SID and are not read this way.
bool HasSidAfterMask(BYTE type) {
    switch (type) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_DENIED_ACE_TYPE:
    case SYSTEM_AUDIT_ACE_TYPE:
    case SYSTEM_ALARM_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case SYSTEM_AUDIT_CALLBACK_ACE_TYPE:
    case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
        return true;
    default:
        return false;
    }
}

// The entry's SID when a valid one lies wholly inside the entry, else null.
PSID SidOfAce(const void* ace) {
    auto* header = static_cast<const ACE_HEADER*>(ace);
    if (!HasSidAfterMask(header->AceType)) return nullptr;
    const size_t sidOffset = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
    const size_t minSid = 8;   // revision, count, 6-byte authority
    if (header->AceSize < sidOffset + minSid) return nullptr;
    auto* sid = const_cast<BYTE*>(static_cast<const BYTE*>(ace) + sidOffset);
    const size_t room = header->AceSize - sidOffset;
    if (minSid + sizeof(DWORD) * sid[1] > room) return nullptr;
    if (!IsValidSid(sid) || GetLengthSid(sid) > room) return nullptr;
    return sid;
}

// The entry's account name, or "Unknown" when the SID names no known account.
void AccountName(PSID sid, WCHAR (&name)[1024]) {
    WCHAR domain[1024] = {};
    DWORD nameLen = ARRAYSIZE(name), domainLen = ARRAYSIZE(domain);
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, sid, name, &nameLen, domain, &domainLen, &use))
        lstrcpyW(name, L"Unknown");
}

// The bare name turned back into a SID; it must be the entry's own SID, not that of another
// account of the same name elsewhere.
bool NameLeadsBackTo(const WCHAR* name, PSID sid, BYTE (&found)[128]) {
    WCHAR domain[128] = {};
    DWORD sidLen = sizeof(found), domainLen = ARRAYSIZE(domain);
    SID_NAME_USE use;
    if (!g_accessCalls.lookupAccountName(nullptr, name, found, &sidLen, domain, &domainLen, &use))
        return false;
    return IsValidSid(found) && EqualSid(found, sid);
}

// Only an entry with one name has an access list of its own: a hard link shares it with
// names elsewhere, and a link's target is not ours.
bool IsSingleNamedFile(LPCWSTR path) {
    EntryHandle file = entry::OpenFolder(path);   // opens a file or a folder, never through a link
    DWORD attrs = 0, links = 0;
    if (!file.Valid() || !entry::Describe(file.Get(), &attrs, &links)) return false;
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    return (attrs & FILE_ATTRIBUTE_DIRECTORY) || links == 1;   // folders have no second names
}

}  // namespace

void SavedDacl::Reset() {
    if (sd_) LocalFree(sd_);
    sd_ = nullptr;
    dacl_ = nullptr;
    changed_ = false;
}

void SavedDacl::Adopt(PSECURITY_DESCRIPTOR sd, PACL dacl) {
    Reset();
    sd_ = sd;
    dacl_ = dacl;
}

bool SavedDacl::Restore(LPCWSTR path) const {
    if (!sd_ || !dacl_) return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    SECURITY_INFORMATION info = DACL_SECURITY_INFORMATION;
    if (GetSecurityDescriptorControl(sd_, &control, &revision))
        info |= (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                               : UNPROTECTED_DACL_SECURITY_INFORMATION;
    return g_accessCalls.setNamedSecurityInfo(const_cast<LPWSTR>(path), SE_FILE_OBJECT, info,
                                              nullptr, nullptr, dacl_, nullptr) == ERROR_SUCCESS;
}

BOOL SetTakeOwnershipPrivilege(BOOL enable, HANDLE token) {
    TOKEN_PRIVILEGES tp = {};
    if (!LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege", &tp.Privileges[0].Luid))
        return FALSE;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    g_accessCalls.adjustTokenPrivileges(token, FALSE, &tp, sizeof(tp), nullptr, nullptr);
    return GetLastError() == ERROR_SUCCESS;
}

BOOL GrantFullAccess(PSID sid, LPCWSTR path) {
    PACL oldDacl = nullptr;
    LocalMem sd;
    if (g_accessCalls.getNamedSecurityInfo(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                           nullptr, nullptr, &oldDacl, nullptr,
                                           &sd.p) != ERROR_SUCCESS)
        return FALSE;

    EXPLICIT_ACCESS_W ea = {};
    ea.grfAccessPermissions = GENERIC_ALL;
    ea.grfAccessMode = SET_ACCESS;
    ea.grfInheritance = NO_INHERITANCE;
    ea.Trustee.pMultipleTrustee = nullptr;
    ea.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    ea.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    ea.Trustee.ptstrName = static_cast<LPWSTR>(sid);

    LocalMem newDacl;
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &ea, oldDacl, &acl) != ERROR_SUCCESS) return FALSE;
    newDacl.p = acl;
    return g_accessCalls.setNamedSecurityInfo(const_cast<LPWSTR>(path), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                              nullptr) == ERROR_SUCCESS;
}

BOOL TakeOverFileAccess(LPCWSTR path, SavedDacl* saved) {
    if (saved) saved->Reset();
    if (!IsSingleNamedFile(path)) return FALSE;
    TokenHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token.h)) return FALSE;

    BOOL result = FALSE;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (g_accessCalls.getNamedSecurityInfo(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                           nullptr, nullptr, &dacl, nullptr,
                                           &sd) != ERROR_SUCCESS)
        return FALSE;

    ACL_SIZE_INFORMATION size = {};
    if (dacl && GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation)) {
        for (DWORD i = 0; i < size.AceCount; i++) {
            void* ace = nullptr;
            if (!GetAce(dacl, i, &ace)) break;
            PSID sid = SidOfAce(ace);
            if (!sid) continue;
            WCHAR name[1024] = {};
            AccountName(sid, name);
            SetTakeOwnershipPrivilege(TRUE, token.h);
            BYTE found[128] = {};
            if (NameLeadsBackTo(name, sid, found)) {
                result = GrantFullAccess(found, path);
                if (result && saved) saved->MarkChanged();
            }
            SetTakeOwnershipPrivilege(FALSE, token.h);
        }
    }

    // The walk read this copy; the worker may need it back when the file stays.
    if (saved) {
        bool changed = saved->Changed();
        saved->Adopt(sd, dacl);
        if (changed) saved->MarkChanged();
    } else {
        LocalFree(sd);
    }
    return result;
}
