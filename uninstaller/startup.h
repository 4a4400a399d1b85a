// Start-up of the uninstaller: the guards, the relocation to the temp folder and the hand-over.
#pragma once

#include <windows.h>

bool IsInVirtualEnvironment();
void RelaunchFromTemp();
BOOL EnableDebugPrivilege();
