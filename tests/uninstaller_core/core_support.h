// Helpers shared by the uninstaller core tests: the module's own instance for texts, the
// security descriptors of real files, and stand-ins for what Wine cannot produce.
#pragma once

#include <windows.h>

#include <aclapi.h>

#include <functional>
#include <string>
#include <vector>

#include "access_takeover.h"

namespace ct {

// The test executable carries the string table; the code under test loads from g_hInstance.
void UseTestModule();

// A stand-in for the uninstall dialog: a plain top-level window, shown, with the controls the
// removal worker drives (buttons IDOK and IDCANCEL, progress bar IDC_PROGRESS with range 0..100,
// status line IDC_STATUS), which draws the worker's progress on its own thread as the dialog does.
HWND CreateWorkerStandIn();

struct AceInfo {
    BYTE type;
    ACCESS_MASK mask;
    std::wstring sid;   // "S-1-..."
};
// The DACL of a real file as the platform reports it; ok false when it cannot be read.
struct DaclInfo {
    bool ok = false;
    bool present = false;
    std::vector<AceInfo> aces;
};
DaclInfo ReadDacl(const std::wstring& path);
std::wstring SidString(PSID sid);
std::vector<BYTE> SidFromString(const wchar_t* text);

// A self-relative security descriptor in LocalAlloc memory, as GetNamedSecurityInfoW hands out,
// whose DACL is raw ACL bytes (or none when dacl is empty and present is false).
PSECURITY_DESCRIPTOR MakeDescriptor(const std::vector<BYTE>& acl, bool present, PACL* daclOut);
// Raw ACL with the given raw ACEs.
std::vector<BYTE> RawAcl(const std::vector<std::vector<BYTE>>& aces);
// Raw ACE of type with mask and SID, AceSize as given (0: exact).
std::vector<BYTE> RawAce(BYTE type, ACCESS_MASK mask, const std::vector<BYTE>& sid,
                         WORD aceSize = 0);

// Records the security calls the take-over makes and lets a test stand in for single calls.
// Installed for the life of the object; the platform's table is back afterwards.
class AccessRecorder {
public:
    AccessRecorder();
    ~AccessRecorder();

    struct Write {
        std::wstring path;
        DaclInfo dacl;
    };
    std::vector<Write> writes;
    std::vector<std::wstring> nameLookups;
    std::vector<bool> privilegeSwitches;   // true: on, false: off
    int reads = 0;

    // When set, the first fakeReads reads of this path (the take-over's own read; the grants
    // then read the real file) answer with this DACL or this error.
    std::wstring fakeReadPath;
    int fakeReads = 1;
    std::vector<BYTE> fakeAcl;
    bool fakeDaclPresent = true;
    DWORD fakeReadError = ERROR_SUCCESS;
    // When set and true for a path, that write is refused with ERROR_ACCESS_DENIED.
    std::function<bool(const std::wstring&)> failWrite;
    // When set, every name lookup answers with this SID.
    std::vector<BYTE> fakeNameSid;

    static AccessRecorder* current;
};

}  // namespace ct
