#include "startup.h"

#include <shellapi.h>
#include <shlwapi.h>
#include <winternl.h>

#include <climits>
#include <cwchar>
#include <memory>

#include "shared_state.h"
#include "uninstall_dlg.h"

namespace {

const wchar_t kInstallRootTemplate[] = L"?:\\NimbrelQuarn";
const wchar_t kRelocatedName[] = L"Uninstall.tmp";

struct HandleCloser {
    void operator()(HANDLE h) const { if (h) CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct ArgvFreer {
    void operator()(LPWSTR* argv) const { LocalFree(argv); }
};

// A mutex counts as held when it can be opened for READ_CONTROL; one that refuses counts as absent.
bool MutexExists(const wchar_t* name) {
    HANDLE h = OpenMutexW(READ_CONTROL, FALSE, name);
    return h && CloseHandle(h);
}

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

int ConvertSignedDecimal(const wchar_t* text) {
    if (!text) return 0;
    const wchar_t* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        if (value > 1LL + INT_MAX) value = 1LL + INT_MAX;   // stays clamped, never overflows
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

const wchar_t* CommandLineTail(const wchar_t* commandLine) {
    const wchar_t* p = commandLine ? commandLine : L"";
    bool quoted = false;
    for (; *p > L' ' || (quoted && *p); ++p)
        if (*p == L'"') quoted = !quoted;
    while (*p && *p <= L' ') ++p;
    return p;
}

bool IsInVirtualEnvironment() {
    wchar_t value[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"v3runprogramflag", value, MAX_PATH)) return false;
    return ConvertSignedDecimal(value) != 0;
}

bool IsProductRunning() {
    return MutexExists(L"NimbrelQuarn") || MutexExists(L"QuarnSetupMutex");
}

void RelaunchFromTemp() {
    wchar_t workDir[MAX_PATH] = {};
    size_t folderLength = wcslen(g_szTempPath);
    if (folderLength + wcslen(kRelocatedName) >= MAX_PATH) return;
    wcscpy_s(workDir, g_szTempPath);
    wcscpy_s(g_szTempPath + folderLength, MAX_PATH - folderLength, kRelocatedName);
    if (!CopyFileW(g_szModulePath, g_szTempPath, FALSE)) return;

    // Inheritable, so that the copy can wait on it under the same value.
    HANDLE self = OpenProcess(SYNCHRONIZE, TRUE, GetCurrentProcessId());
    wchar_t commandLine[MAX_PATH] = {};
    _snwprintf_s(commandLine, MAX_PATH, _TRUNCATE, L" /tmp %d %ls",
                 static_cast<int>(reinterpret_cast<INT_PTR>(self)), g_szInstallDir);

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(g_szTempPath, commandLine, nullptr, nullptr, TRUE, 0, nullptr, workDir, &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (self) CloseHandle(self);
}

BOOL EnableDebugPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY | READ_CONTROL,
                          &token))
        return FALSE;
    UniqueHandle tokenOwner(token);
    TOKEN_PRIVILEGES tp = {};
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &tp.Privileges[0].Luid)) return FALSE;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr);
}

bool IsAcceptedInstallRoot(const wchar_t* element) {
    return element && element[0] && wcscmp(element + 1, kInstallRootTemplate + 1) == 0;
}

bool ParseRelocatedCommandLine(const wchar_t* commandLine, HANDLE* parent,
                               wchar_t* installDir, size_t installDirChars) {
    int count = 0;
    std::unique_ptr<LPWSTR, ArgvFreer> argv(CommandLineToArgvW(commandLine, &count));
    if (!argv || count < 4) return false;
    LPWSTR* args = argv.get();
    if (!IsAcceptedInstallRoot(args[3])) return false;
    if (wcsncpy_s(installDir, installDirChars, args[3], _TRUNCATE) != 0) return false;
    *parent = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(ConvertSignedDecimal(args[2])));
    return true;
}

int RunFirstInstance() {
    GetModuleFileNameW(nullptr, g_szModulePath, MAX_PATH);
    wcsncpy_s(g_szInstallDir, kInstallRootTemplate, _TRUNCATE);
    g_szInstallDir[0] = g_szModulePath[0];
    if (!PathFileExistsW(g_szInstallDir)) return 0;
    DWORD len = GetTempPathW(MAX_PATH, g_szTempPath);
    if (len == 0 || len >= MAX_PATH) return 0;
    RelaunchFromTemp();
    return 0;
}

bool NamesProcess(HANDLE value) {
    // A negative value is a pseudo handle (-1 this process, -2 this thread): never the first
    // instance, and a wait on it would not end.
    if (!value || reinterpret_cast<INT_PTR>(value) < 0) return false;
    // The first instance hands over SYNCHRONIZE access alone, which GetProcessId cannot use; the
    // object's type needs no access at all.
    alignas(8) unsigned char info[1024] = {};
    if (NtQueryObject(value, ObjectTypeInformation, info, sizeof info, nullptr) < 0) return false;
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(info);   // the type's name leads
    if (!name->Buffer || CompareStringOrdinal(name->Buffer, name->Length / sizeof(wchar_t),
                                              L"Process", -1, TRUE) != CSTR_EQUAL)
        return false;
    // Nor this process itself, which some numbers name under Wine (0x7FFFFFFF, for one).
    HANDLE dup = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), value, GetCurrentProcess(), &dup,
                         PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0))
        return true;
    UniqueHandle owner(dup);
    return GetProcessId(dup) != GetCurrentProcessId();
}

// The value comes from the command line. Only a process is waited on and closed: any other
// handle of ours that the number happens to name stays as it is.
static void WaitForFirstInstance(HANDLE parent) {
    if (!NamesProcess(parent)) return;
    WaitForSingleObject(parent, INFINITE);
    CloseHandle(parent);
}

int RunRelocatedCopy() {
    HANDLE parent = nullptr;
    if (!ParseRelocatedCommandLine(GetCommandLineW(), &parent, g_szInstallDir, MAX_PATH)) return 0;
    WaitForFirstInstance(parent);
    EnableDebugPrivilege();

    CUninstallDlg dlg(g_szInstallDir);
    dlg.RunModal();
    // The worker borrows the instance, the lock and the lists: they must outlive it.
    WaitForRemovalWorker();
    return 0;
}
