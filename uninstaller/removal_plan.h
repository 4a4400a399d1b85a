// What the uninstaller removes: the files deleted one by one, the folders deleted as whole trees,
// and the files that stayed behind.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CUninstallDlg;

using PathList = std::vector<std::wstring>;

extern PathList g_fileList;
extern PathList g_folderList;
extern PathList g_leftoverList;

void BuildRemovalPlan(CUninstallDlg* dlg);
void CollectFolderFiles(const std::wstring& folder);
