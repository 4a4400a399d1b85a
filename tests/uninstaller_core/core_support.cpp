#include "core_support.h"

#include <commctrl.h>
#include <sddl.h>

#include <cstring>

#include "progress_view.h"
#include "resource.h"
#include "shared_state.h"

namespace ct {

void UseTestModule() { g_hInstance = GetModuleHandleW(nullptr); }

// As the dialog procedure does, it hands the worker's progress drawing on to its view.
static LRESULT CALLBACK StandInProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Every other message gets default handling, so the window behaves as a plain top-level
    // window.
    if (msg == kProgressViewMessage) return ProgressViewMessage(hwnd, wp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND CreateWorkerStandIn() {
    // The progress class has to be registered before the PROGRESS_CLASSW child below is created.
    // The RegisterClassW result is ignored, so a second call reuses the first registration.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WorkerStandIn";
    RegisterClassW(&wc);
    HWND dlg = CreateWindowExW(0, wc.lpszClassName, L"Nimbrel Quarn Uninstall", WS_OVERLAPPEDWINDOW,
                               0, 0, 500, 300, nullptr, nullptr, wc.hInstance, nullptr);
    // Each control is 400 by 20 at x 10 and the given y. For a child window the HMENU argument is
    // its control id, so GetDlgItem(dlg, id) finds it just as it would in the real dialog.
    auto child = [&](const wchar_t* cls, const wchar_t* text, int id, int y) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE, 10, y, 400, 20, dlg,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc.hInstance,
                               nullptr);
    };
    child(L"BUTTON", L"&Uninstall", IDOK, 10);
    child(L"BUTTON", L"&Exit", IDCANCEL, 40);
    HWND progress = child(PROGRESS_CLASSW, L"", IDC_PROGRESS, 70);
    child(L"STATIC", L"", IDC_STATUS, 100);
    SendMessageW(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ShowWindow(dlg, SW_SHOW);
    return dlg;
}

std::wstring SidString(PSID sid) {
    LPWSTR text = nullptr;
    // A failed conversion shows up as "?" in the assertion output rather than as an empty string.
    if (!ConvertSidToStringSidW(sid, &text)) return L"?";
    std::wstring out = text;
    LocalFree(text);
    return out;
}

std::vector<BYTE> SidFromString(const wchar_t* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid)) return {};
    auto* p = static_cast<BYTE*>(sid);
    // The binary SID is copied out so that the LocalAlloc block can be freed. Text that does not
    // parse gives an empty vector.
    std::vector<BYTE> out(p, p + GetLengthSid(sid));
    LocalFree(sid);
    return out;
}

// A null DACL still counts as read (ok true) but not present. Each ACE is read through the
// ACCESS_ALLOWED_ACE layout (header, then a 4-byte mask, then the SID), whatever its type. A
// GetAce failure ends the list early.
static DaclInfo Describe(PACL dacl) {
    DaclInfo info;
    info.ok = true;
    info.present = dacl != nullptr;
    if (!dacl) return info;
    ACL_SIZE_INFORMATION size = {};
    GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation);
    for (DWORD i = 0; i < size.AceCount; i++) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) break;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        info.aces.push_back({allowed->Header.AceType, allowed->Mask,
                             SidString(reinterpret_cast<PSID>(&allowed->SidStart))});
    }
    return info;
}

DaclInfo ReadDacl(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return {};
    // The DACL lives inside sd, so Describe has to copy everything out before the LocalFree.
    DaclInfo info = Describe(dacl);
    LocalFree(sd);
    return info;
}

std::vector<BYTE> RawAce(BYTE type, ACCESS_MASK mask, const std::vector<BYTE>& sid,
                         WORD aceSize) {
    // Layout: byte 0 is the type, byte 1 the flags (0), bytes 2-3 AceSize, bytes 4-7 the mask, and
    // the SID from byte 8. The buffer is first grown to at least the stated size so that the SID
    // copy stays in bounds, and only then cut. Example: with a 12-byte SID the ACE is 20 bytes. An
    // aceSize of 12 keeps 4 SID bytes, and an aceSize of 24 adds 4 zero bytes.
    std::vector<BYTE> ace(8 + sid.size());
    WORD size = aceSize ? aceSize : static_cast<WORD>(ace.size());
    ace.resize(size > ace.size() ? size : ace.size());
    ace[0] = type;
    ace[1] = 0;
    std::memcpy(&ace[2], &size, 2);
    std::memcpy(&ace[4], &mask, 4);
    std::memcpy(&ace[8], sid.data(), sid.size());
    ace.resize(size);   // a short size cuts the SID off
    return ace;
}

std::vector<BYTE> RawAcl(const std::vector<std::vector<BYTE>>& aces) {
    // Starts with a zeroed ACL header, so the Sbz fields stay 0. Example: 8 header bytes plus ACEs
    // of 20 and 13 bytes make 41, padded to 44. AclSize counts the padding, and AceCount is simply
    // the number of ACEs passed.
    std::vector<BYTE> acl(sizeof(ACL));
    for (const auto& ace : aces) acl.insert(acl.end(), ace.begin(), ace.end());
    while (acl.size() % 4) acl.push_back(0);
    auto* header = reinterpret_cast<ACL*>(acl.data());
    header->AclRevision = ACL_REVISION_DS;
    header->AclSize = static_cast<WORD>(acl.size());
    header->AceCount = static_cast<WORD>(aces.size());
    return acl;
}

PSECURITY_DESCRIPTOR MakeDescriptor(const std::vector<BYTE>& acl, bool present, PACL* daclOut) {
    // Self-relative: header, then the ACL right behind it.
    const size_t headerSize = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
    const size_t total = headerSize + (present ? acl.size() : 0);
    // LPTR zero-fills the block, so the Owner, Group and Sacl offsets stay 0 (none). The caller
    // frees the result with LocalFree, and *daclOut points into it.
    auto* sd = static_cast<SECURITY_DESCRIPTOR_RELATIVE*>(LocalAlloc(LPTR, total));
    sd->Revision = SECURITY_DESCRIPTOR_REVISION;
    // SE_SELF_RELATIVE makes Dacl an offset from the start of the block rather than a pointer.
    sd->Control = SE_SELF_RELATIVE;
    *daclOut = nullptr;
    if (present) {
        sd->Control |= SE_DACL_PRESENT;
        sd->Dacl = static_cast<DWORD>(headerSize);
        std::memcpy(reinterpret_cast<BYTE*>(sd) + headerSize, acl.data(), acl.size());
        *daclOut = reinterpret_cast<PACL>(reinterpret_cast<BYTE*>(sd) + headerSize);
    }
    return sd;
}

// Null whenever no recorder is alive.
AccessRecorder* AccessRecorder::current = nullptr;

namespace {

DWORD WINAPI RecordedGet(LPCWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION info,
                         PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                         PSECURITY_DESCRIPTOR* sd) {
    AccessRecorder* r = AccessRecorder::current;
    // Every read is counted, faked or not. A fake applies only to a case-insensitive match of
    // fakeReadPath and only while fakeReads lasts. With the default of 1, the second read of that
    // path goes to the platform. A fake error returns before any out parameter is written.
    r->reads++;
    if (!r->fakeReadPath.empty() && lstrcmpiW(path, r->fakeReadPath.c_str()) == 0 &&
        r->fakeReads > 0) {
        r->fakeReads--;
        if (r->fakeReadError != ERROR_SUCCESS) return r->fakeReadError;
        *sd = MakeDescriptor(r->fakeAcl, r->fakeDaclPresent, dacl);
        return ERROR_SUCCESS;
    }
    return kPlatformAccessCalls.getNamedSecurityInfo(path, type, info, owner, group, dacl, sacl,
                                                     sd);
}

DWORD WINAPI RecordedSet(LPWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                         PSID group, PACL dacl, PACL sacl) {
    AccessRecorder* r = AccessRecorder::current;
    // The write is recorded before failWrite is asked, so refused writes appear in writes too.
    // Describe copies the DACL, so the record outlives the caller's buffer.
    r->writes.push_back({path, Describe(dacl)});
    if (r->failWrite && r->failWrite(path)) return ERROR_ACCESS_DENIED;
    return kPlatformAccessCalls.setNamedSecurityInfo(path, type, info, owner, group, dacl, sacl);
}

BOOL WINAPI RecordedLookupName(LPCWSTR system, LPCWSTR name, PSID sid, LPDWORD sidSize,
                               LPWSTR domain, LPDWORD domainSize, PSID_NAME_USE use) {
    AccessRecorder* r = AccessRecorder::current;
    r->nameLookups.push_back(name);
    // The fake answer writes the SID, the domain "ELSEWHERE" and SidTypeUser. It leaves sidSize
    // and domainSize unchanged.
    if (!r->fakeNameSid.empty()) {
        std::memcpy(sid, r->fakeNameSid.data(), r->fakeNameSid.size());
        lstrcpyW(domain, L"ELSEWHERE");
        *use = SidTypeUser;
        return TRUE;
    }
    return kPlatformAccessCalls.lookupAccountName(system, name, sid, sidSize, domain, domainSize,
                                                  use);
}

BOOL WINAPI RecordedAdjust(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length,
                           PTOKEN_PRIVILEGES previous, PDWORD returnLength) {
    // Only the first privilege entry's enable bit is recorded. disableAll is passed on but is not
    // part of the record.
    AccessRecorder::current->privilegeSwitches.push_back(
        (state->Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0);
    return kPlatformAccessCalls.adjustTokenPrivileges(token, disableAll, state, length, previous,
                                                      returnLength);
}

}  // namespace

AccessRecorder::AccessRecorder() {
    // current is set before the recording functions are installed, and the destructor clears it
    // only after the platform table is back. This way, on this thread, the recording functions
    // always find a recorder.
    current = this;
    g_accessCalls = {RecordedGet, RecordedSet, RecordedLookupName, RecordedAdjust};
}

AccessRecorder::~AccessRecorder() {
    g_accessCalls = kPlatformAccessCalls;
    current = nullptr;
}

}  // namespace ct
