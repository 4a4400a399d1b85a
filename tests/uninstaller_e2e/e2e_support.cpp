/*
 * Helpers for the uninstaller end-to-end tests. They find the built Uninstall.exe and the test
 * tools, look into other processes (command line, handle types, the process behind a handle),
 * start processes that inherit handles, and plant, check and clean the product's fixed target
 * files and folders. They also set, test and delete the detector's Run value under
 * HKEY_CURRENT_USER, and find, wait for and end the relocated copy and other leftover processes.
 * Apart from the constant key path and detector name, the functions share no state, so they can be
 * called in any order.
 */
#include "e2e_support.h"

#include <shlobj.h>
#include <winternl.h>

#include <algorithm>

namespace ut {

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kDetector[] = L"QuarnDetect.exe";

// Adds a trailing backslash so callers can append a name. If the shell call fails, the path stays
// empty and so does the result. TRUE creates the folder if it is missing.
std::wstring SpecialFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE);
    std::wstring s = path;
    if (!s.empty() && s.back() != L'\\') s += L'\\';
    return s;
}

// Ends each match with exit code 9 and waits up to 5 seconds for it to go before moving on;
// processes that can't be opened are skipped.
void EndAll(const wchar_t* name) {
    for (DWORD pid : qt::FindProcesses(name)) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!h) continue;
        TerminateProcess(h, 9);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
}

}  // namespace

std::wstring UninstallExe() {
    // QUARN_UNINSTALL_EXE is a slash-separated path, put on drive Z: with backslashes, so
    // "/b/Uninstall.exe" becomes Z:\b\Uninstall.exe. Each char is widened as it is, so only ASCII
    // paths come through intact.
    std::string unix = QUARN_UNINSTALL_EXE;
    std::wstring path = L"Z:";
    for (char c : unix) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

std::wstring Tool(const wchar_t* name) { return qt::ExeDir() + name; }

// Follows the target's PEB to its process parameters and copies CommandLine out of its memory; the
// two markers tell whether the open or the read failed.
std::wstring ProcessCommandLine(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!h) return L"<cannot open>";
    std::wstring result = L"<cannot read>";
    PROCESS_BASIC_INFORMATION pbi = {};
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS params = {};
    if (NtQueryInformationProcess(h, ProcessBasicInformation, &pbi, sizeof pbi, nullptr) == 0 &&
        ReadProcessMemory(h, pbi.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(h, peb.ProcessParameters, &params, sizeof params, nullptr)) {
        // Length counts bytes with no terminator, so dividing it by the size of wchar_t gives the
        // character count.
        std::wstring text(params.CommandLine.Length / sizeof(wchar_t), L'\0');
        if (ReadProcessMemory(h, params.CommandLine.Buffer, text.data(), params.CommandLine.Length,
                              nullptr))
            result = text;
    }
    CloseHandle(h);
    return result;
}

// Returns "" when the handle can't be duplicated into this process and "?" when its type can't be
// queried; OwnedHandle closes the duplicate on every return.
std::wstring HandleTypeIn(HANDLE process, INT_PTR value) {
    HANDLE dup = nullptr;
    if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &dup, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        return L"";
    OwnedHandle owned(dup);
    alignas(8) unsigned char info[1024] = {};
    if (NtQueryObject(dup, ObjectTypeInformation, info, sizeof info, nullptr) != 0) return L"?";
    const auto* type = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(info);
    return std::wstring(type->TypeName.Buffer, type->TypeName.Length / sizeof(wchar_t));
}

DWORD ProcessIdIn(HANDLE process, INT_PTR value) {
    if (HandleTypeIn(process, value) != L"Process") return 0;
    // The handle may carry SYNCHRONIZE alone; our duplicate asks for what reading the id needs.
    HANDLE dup = nullptr;
    if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &dup,
                         PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0))
        return 0;
    OwnedHandle owned(dup);
    return GetProcessId(dup);
}

bool StartInheriting(const std::wstring& image, const std::wstring& cmdLine,
                     const std::wstring& workDir, PROCESS_INFORMATION* pi) {
    // CreateProcessW may write into the command line, so it gets a writable copy with its own
    // terminator.
    std::vector<wchar_t> buf(cmdLine.begin(), cmdLine.end());
    buf.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    return CreateProcessW(image.c_str(), buf.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          workDir.c_str(), &si, pi) != FALSE;
}

FixedTargets ProductTargets() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring drivers = std::wstring(system) + L"\\drivers\\";
    FixedTargets t;
    t.files = {drivers + L"Korvel.sys", drivers + L"Saltrimcore.sys", drivers + L"Saltrimfsflt.sys",
               SpecialFolder(CSIDL_DESKTOP) + L"Nimbrel Quarn.lnk"};
    t.folders = {SpecialFolder(CSIDL_PROGRAMS) + L"Nimbrel Quarn",
                 SpecialFolder(CSIDL_APPDATA) + L"NimbrelQuarn",
                 SpecialFolder(CSIDL_PROGRAM_FILES) + L"NimbrelQuarn",
                 SpecialFolder(CSIDL_WINDOWS) + L"NimbrelQuarn"};
    return t;
}

// Each folder gets a file in a subfolder, so only a recursive removal clears it; the write results
// are ignored.
void FixedTargets::Create() const {
    for (const auto& f : files) qt::WriteFileBytes(f, "fixed target");
    for (const auto& d : folders) {
        qt::MakeDirs(d + L"\\sub");
        qt::WriteFileBytes(d + L"\\sub\\data.bin", "fixed folder");
    }
}

bool FixedTargets::AllGone() const {
    for (const auto& p : files) if (qt::FileExists(p)) return false;
    for (const auto& p : folders) if (qt::FileExists(p)) return false;
    return true;
}

// AllGone checks the folder paths themselves and AllThere checks the planted file, so a folder
// that exists but is empty satisfies neither.
bool FixedTargets::AllThere() const {
    for (const auto& p : files) if (!qt::FileExists(p)) return false;
    for (const auto& p : folders) if (!qt::FileExists(p + L"\\sub\\data.bin")) return false;
    return true;
}

void FixedTargets::Remove() const {
    for (const auto& f : files) {
        // Attributes are cleared first so that a read-only file can still be deleted.
        SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(f.c_str());
    }
    for (const auto& d : folders) qt::RemoveTree(d);
}

bool SetDetectorRunValue(const std::wstring& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating zero: "C:\QuarnDetect.exe" has 18 characters and gives 38
    // bytes.
    LONG rc = RegSetValueExW(key, kDetector, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             DWORD((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool DetectorRunValueExists() {
    // Accepts any value type, and the null outputs make this only a test of whether the value
    // exists.
    return RegGetValueW(HKEY_CURRENT_USER, kRunKey, kDetector, RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
}

void DeleteDetectorRunValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kDetector); }

std::vector<DWORD> RelocatedCopies() { return qt::FindProcesses(L"Uninstall.tmp"); }

// Yields a pid only when exactly one copy runs; it returns 0 after the timeout, including when
// several copies run.
DWORD WaitRelocatedCopy(DWORD timeoutMs) {
    DWORD pid = 0;
    qt::WaitUntil([&] {
        auto pids = RelocatedCopies();
        if (pids.size() == 1) pid = pids[0];
        return pid != 0;
    }, timeoutMs);
    return pid;
}

void EndLeftoverProcesses() {
    EndAll(L"Uninstall.tmp");
    EndAll(L"Uninstall.exe");
    EndAll(kDetector);
    EndAll(L"mutex_holder.exe");
}

// STILL_ACTIVE also serves as the result when the process doesn't end in time.
DWORD ExitCodeWithin(HANDLE process, DWORD timeoutMs) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    return code;
}

DWORD WaitExitCode(DWORD pid, DWORD timeoutMs) {
    OwnedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // Also gives STILL_ACTIVE when the process can't be opened.
    return process.h ? ExitCodeWithin(process.h, timeoutMs) : STILL_ACTIVE;
}

std::wstring RelocatedCopyPath() {
    wchar_t temp[MAX_PATH] = {};
    // GetTempPathW ends its path with a backslash, so the name is appended directly.
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"Uninstall.tmp";
}

}  // namespace ut
