// Opening up the access list of a file that refuses deletion.
#pragma once

#include <windows.h>

BOOL SetTakeOwnershipPrivilege(BOOL enable, HANDLE token);
BOOL GrantFullAccess(PSID sid, LPCWSTR path);
BOOL TakeOverFileAccess(LPCWSTR path);
