// The removal worker: carries out a confirmed uninstall on a thread of its own.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

class TreeGuard;

// The deletions the worker makes, replaceable by a test where the platform cannot produce the
// condition (Wine enforces no file access lists, and its shell removes what it is given at once).
struct WorkerCalls {
    // Deletes the file open at handle; path is the plan's entry for it.
    BOOL (*deleteFile)(HANDLE file, LPCWSTR path);
    // The shell's tree deletion.
    int(WINAPI* shellDelete)(LPSHFILEOPSTRUCTW op);
};
extern WorkerCalls g_workerCalls;
extern const WorkerCalls kPlatformWorkerCalls;

// What became of one file of the plan.
struct FileOutcome {
    bool deleted = false;
    bool leftover = false;       // still refuses for lack of access after the take-over
    bool restoreTried = false;   // the file stayed after its access list was read for a take-over
    bool restored = false;       // ...and that list was written back
};
// Deletes one file of the plan, with the access take-over and one more try when it refuses.
FileOutcome RemovePlanFile(const std::wstring& path, const TreeGuard& tree);

// Thread procedure for _beginthreadex; arg is the CUninstallDlg instance. Always returns 0.
unsigned __stdcall UninstallThreadProc(void* arg);
