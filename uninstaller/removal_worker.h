// The removal worker: carries out a confirmed uninstall on a thread of its own.
#pragma once

#include <windows.h>

// The file deletion the worker makes, replaceable by a test where the platform cannot produce a
// refusal (Wine enforces no file access lists).
struct WorkerCalls {
    decltype(&::DeleteFileW) deleteFile;
};
extern WorkerCalls g_workerCalls;
extern const WorkerCalls kPlatformWorkerCalls;

// Thread procedure for _beginthreadex; arg is the CUninstallDlg instance. Always returns 0.
unsigned __stdcall UninstallThreadProc(void* arg);
