// Start-up of the uninstaller: the guards, the relocation to the temp folder and the hand-over.
#pragma once

#include <windows.h>

// Signed decimal as the environment flag and the handle element are read: leading white space,
// one optional sign, digits up to the first other character; no digits give 0; clamped to 32 bits.
int ConvertSignedDecimal(const wchar_t* text);

// The command line less the program's own name and the blanks after it.
const wchar_t* CommandLineTail(const wchar_t* commandLine);

// True when "v3runprogramflag" reads as a non-zero number: we run inside the virtual system.
bool IsInVirtualEnvironment();
// True when the product ("NimbrelQuarn") or its setup ("QuarnSetupMutex") holds its mutex.
bool IsProductRunning();

void RelaunchFromTemp();
BOOL EnableDebugPrivilege();

// The relocated copy deletes element 3 as a whole tree, so it takes only what a first instance
// forms: one character followed by ":\NimbrelQuarn".
bool IsAcceptedInstallRoot(const wchar_t* element);

// Splits the relocated copy's command line. On success fills the first instance's process handle
// (element 2) and the install root (element 3, at most MAX_PATH characters with the terminator).
bool ParseRelocatedCommandLine(const wchar_t* commandLine, HANDLE* parent,
                               wchar_t* installDir, size_t installDirChars);

// True when value is a handle of this process on a process (not a pseudo handle): the only kind
// of element 2 that the relocated copy waits on.
bool NamesProcess(HANDLE value);

// The two roles; both end the program with 0.
int RunFirstInstance();
int RunRelocatedCopy();
