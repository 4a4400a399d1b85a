// What the uninstaller removes: the files deleted one by one, the folders deleted as whole trees,
// and the files that stayed behind.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

class CUninstallDlg;

// A deque: it grows without moving what it holds, so a list of many paths never needs twice its
// size while it grows.
using PathList = std::deque<std::wstring>;

extern PathList g_fileList;
extern PathList g_folderList;
extern PathList g_leftoverList;

// Appends the fixed targets that exist, then the install root (untested). Never empties the lists.
void BuildRemovalPlan(CUninstallDlg* dlg);
// Appends every file below folder (with or without a trailing "\" or "/"), depth first in the
// order the directory search delivers entries. Folders behind reparse points are passed over.
void CollectFolderFiles(const std::wstring& folder);
