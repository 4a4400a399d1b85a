// The main dialog: the user picks a backup and presses OK to restore the registry data file.
#pragma once

#include "framework/afxwin.h"

class CQuarnRepairToolDlg : public CDialog {
public:
    CQuarnRepairToolDlg();
    ~CQuarnRepairToolDlg() override = default;

    // Restores the registry data file from the backup that code names; TRUE when it succeeded.
    BOOL RestoreRegistry(int code);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnBnClickedOk();

    HICON m_hIcon;
    wchar_t m_szBackupDir[MAX_PATH];
    CStatic m_stcStatus;

    DECLARE_MESSAGE_MAP()
};
