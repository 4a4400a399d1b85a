// What the uninstaller's tests share: where the program and the helpers are, the product's fixed
// targets in the Wine prefix, and a look at another process's command line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace ut {

// Uninstall.exe of this build, as a Windows path.
std::wstring UninstallExe();
// A helper program built next to the test executable (QuarnDetect.exe, mutex_holder.exe).
std::wstring Tool(const wchar_t* name);

// The command line another process was started with, read from its parameters block.
std::wstring ProcessCommandLine(DWORD pid);

// What value names in another process's handle table (process opened with PROCESS_DUP_HANDLE):
// the object's type ("Process", "Event", "File"...), empty when it names nothing; and, when it
// names a process, that process's id (0 otherwise).
std::wstring HandleTypeIn(HANDLE process, INT_PTR value);
DWORD ProcessIdIn(HANDLE process, INT_PTR value);

// Starts image with cmdLine, letting the child inherit the inheritable handles (for the handle on
// the first instance that the relocated copy waits on).
bool StartInheriting(const std::wstring& image, const std::wstring& cmdLine,
                     const std::wstring& workDir, PROCESS_INFORMATION* pi);

// The files and folders that the product leaves on the host, in this Wine prefix.
struct FixedTargets {
    std::vector<std::wstring> files;     // drivers, desktop shortcut
    std::vector<std::wstring> folders;   // start menu, appdata, program files, windows
    void Create() const;                 // with a file inside each folder
    bool AllGone() const;
    bool AllThere() const;
    void Remove() const;
};
FixedTargets ProductTargets();

// The Run value that starts the detector at logon.
bool SetDetectorRunValue(const std::wstring& data);
bool DetectorRunValueExists();
void DeleteDetectorRunValue();

// Relocated copies ("Uninstall.tmp") that run now.
std::vector<DWORD> RelocatedCopies();
// Waits for exactly one relocated copy to run and gives its process id; 0 when none came.
DWORD WaitRelocatedCopy(DWORD timeoutMs = 10000);
// Ends every relocated copy and every QuarnDetect.exe that is still running (test clean-up).
void EndLeftoverProcesses();
// Exit code of process pid once it has ended within timeoutMs; STILL_ACTIVE otherwise.
DWORD WaitExitCode(DWORD pid, DWORD timeoutMs);
// The same for an open process handle.
DWORD ExitCodeWithin(HANDLE process, DWORD timeoutMs);

// A handle closed when it goes out of scope.
struct OwnedHandle {
    HANDLE h = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : h(handle) {}
    ~OwnedHandle() { if (h) CloseHandle(h); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
};

// "C:\users\<user>\Temp\Uninstall.tmp"
std::wstring RelocatedCopyPath();

}  // namespace ut
