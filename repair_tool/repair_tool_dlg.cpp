/*
 * Implements the main dialog. OnInitDialog adds the about entry to the system menu, sets the icon
 * and builds the backup folder path on the program's drive, disabling OK when that folder is not
 * found. OnBnClickedOk turns the checked radio button into a restore code and hands it, with the
 * program path and that folder, to RestoreRegistryFrom.
 */
#include "repair_tool_dlg.h"

#include "about_dlg.h"
#include "resource.h"
#include "restore_registry.h"

namespace {
// The leading '?' is overwritten with the program's drive letter in OnInitDialog.
const wchar_t kBackupDirTemplate[] = L"?:\\NimbrelQuarn\\NimbrelQuarn\\config\\RegBak\\";
}

CQuarnRepairToolDlg::CQuarnRepairToolDlg() : CDialog(IDD_REPAIRTOOL_DIALOG), m_szBackupDir() {
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

void CQuarnRepairToolDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATIC_STATUS, m_stcStatus);
}

BEGIN_MESSAGE_MAP(CQuarnRepairToolDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDOK, OnBnClickedOk)
END_MESSAGE_MAP()

BOOL CQuarnRepairToolDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CMenu sysMenu(::GetSystemMenu(m_hWnd, FALSE));
    if (sysMenu.m_hMenu) {
        CString aboutText;
        aboutText.LoadString(IDS_ABOUTBOX);
        // When the string resource is missing, neither the separator nor the entry is added.
        if (!aboutText.IsEmpty()) {
            sysMenu.AppendMenu(MF_SEPARATOR);
            sysMenu.AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The backups live at a fixed place on the program's own drive.
    wchar_t programPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    wcscpy_s(m_szBackupDir, kBackupDirTemplate);
    m_szBackupDir[0] = programPath[0];

    if (GetFileAttributesW(m_szBackupDir) != FILE_ATTRIBUTE_DIRECTORY) {
        MessageBox(L"Nimbrel Quarn backup files can not be found. Please make sure the repair tool is "
                   L"located in the Nimbrel Quarn system folder !",
                   L"Error", MB_ICONERROR);
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
    return TRUE;
}

void CQuarnRepairToolDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The system uses the low four bits of a system command, so they are masked off before the
    // comparison.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CQuarnRepairToolDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    // Centres the icon: a 100-pixel client area and a 32-pixel icon give (100 - 32 + 1) / 2 = 34.
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CQuarnRepairToolDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

HBRUSH CQuarnRepairToolDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // Keeps the default brush and only turns text red, for the warning label (matched by handle)
    // and the status label (matched by id).
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_STATIC) {
        CWnd* warning = GetDlgItem(IDC_STATIC_WARNING);
        if ((warning && pWnd->GetSafeHwnd() == warning->GetSafeHwnd()) ||
            pWnd->GetDlgCtrlID() == IDC_STATIC_STATUS)
            pDC->SetTextColor(RGB(255, 0, 0));
    }
    return brush;
}

void CQuarnRepairToolDlg::OnBnClickedOk() {
    // While this object lives, the dialog answers WM_SETCURSOR with the hourglass, and OK stays
    // disabled until the handler re-enables it.
    CWaitCursor wait;
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_stcStatus.SetWindowText(L"Being selected into the operation, please wait...");

    int code = -1;
    // The first checked button wins; the last-used button selects the newest-backup restore.
    if (IsDlgButtonChecked(IDC_RADIO_INSTALLED)) code = RESTORE_INSTALLED;
    else if (IsDlgButtonChecked(IDC_RADIO_LASTUSED)) code = RESTORE_NEWEST;
    else if (IsDlgButtonChecked(IDC_RADIO_STARTUP)) code = RESTORE_STARTUP;
    else if (IsDlgButtonChecked(IDC_RADIO_EXIT)) code = RESTORE_EXIT;

    if (code < 0) {
        MessageBox(L"Please select the option to restore!", L"Warning", MB_ICONWARNING);
    } else if (RestoreRegistry(code)) {
        MessageBox(L"To restore the registry operation success!", L"Notice", MB_ICONINFORMATION);
        // Ends the dialog with IDOK; the return skips re-enabling OK.
        OnOK();
        return;
    } else {
        MessageBox(L"To restore the registry operation failed!", L"Error", MB_ICONERROR);
    }
    m_stcStatus.SetWindowText(L"");
    GetDlgItem(IDOK)->EnableWindow(TRUE);
}

BOOL CQuarnRepairToolDlg::RestoreRegistry(int code) {
    wchar_t programPath[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it is refused.
    if (length == 0 || length >= MAX_PATH) return FALSE;
    return RestoreRegistryFrom(programPath, m_szBackupDir, code);
}
