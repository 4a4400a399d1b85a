// Restoring the registry data file from one of its backups.
#pragma once

#include <windows.h>

#include "framework/afx_string.h"

enum RestoreSource {
    RESTORE_INSTALLED = 0,   // "Regsys.dat", plus the patch files
    RESTORE_STARTUP = 1,     // "StartupRegBak.dat"
    RESTORE_EXIT = 2,        // "ExitRegBak.dat"
    RESTORE_LAST = 3,        // "LastRegBak.dat"
    RESTORE_NEWEST = 4,      // the newest of the three, provided "StartupRegBak.dat" exists
};

// The restore for a program at programPath (its config folder holds the registry data file) from
// backupDir (ends with a backslash). TRUE when the registry data file now holds the backup's bytes.
BOOL RestoreRegistryFrom(LPCWSTR programPath, LPCWSTR backupDir, int code);

// Full paths of the "*.patch" files directly in folder, each followed by a NUL: with the string's
// own terminator, the double-NUL list the shell's file operation takes.
CString CollectPatchFiles(const CString& folder);

// TRUE when first was last written in a later second than second; FALSE when either is unreadable.
BOOL IsNewerBackup(CString first, CString second);
