#include "uninstall_dlg.h"
#include "shared_state.h"

// Placeholder bodies so that the library links while the real ones are written.
BOOL CUninstallDlg::InitDialog() { return TRUE; }
INT_PTR CUninstallDlg::RunModal() { return 0; }
