/*
 * Defines the single application object, whose InitInstance waits briefly when the product's mutex
 * exists, sets up the common controls and runs the main dialog modally.
 */
#include "repair_tool_app.h"

#include <commctrl.h>

#include "repair_tool_dlg.h"

CQuarnRepairToolApp theApp;

CQuarnRepairToolApp::CQuarnRepairToolApp() : CWinAppEx(TRUE) {}

BEGIN_MESSAGE_MAP(CQuarnRepairToolApp, CWinAppEx)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CQuarnRepairToolApp::InitInstance() {
    // A running product holds this mutex; give it a moment, but never refuse to start.
    HANDLE product = OpenMutexW(READ_CONTROL, FALSE, L"NimbrelQuarn");
    if (product) {
        // This is only a delay: start-up goes on the same way whether or not the mutex was found.
        Sleep(1200);
        CloseHandle(product);
    }

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    CQuarnRepairToolDlg dlg;
    // Set so that the about box gets the main dialog as its owner, and cleared before dlg goes out
    // of scope.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
