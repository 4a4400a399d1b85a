#include "shared_state.h"

// Placeholder bodies so that the library links while the real ones are written.
CUninstallDlg::CUninstallDlg(LPWSTR pszInstallDir) : m_hWndParent(), m_hWnd(), m_hProgress(), m_hBanner(), m_hTitle(), m_hSubtitle(), m_hIconBig(), m_hIconSmall(), m_hBannerBitmap(), m_pszInstallDir(pszInstallDir) {}
CUninstallDlg::~CUninstallDlg() {}
