#include "afx_wnd.h"

#include "afx_app.h"
#include "afx_wait_cursor.h"

// ---- CWnd ------------------------------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int id) {
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return nullptr;
    // A temporary object per call, like the framework's handle map; kept until the next call.
    delete m_pTempItem;
    m_pTempItem = new CWnd(item);
    return m_pTempItem;
}

HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The window class's own answer: colours and brush of the default processing.
    return reinterpret_cast<HBRUSH>(DefWindowProcW(m_hWnd, WM_CTLCOLORMSGBOX + nCtlColor,
                                                   reinterpret_cast<WPARAM>(pDC->GetSafeHdc()),
                                                   reinterpret_cast<LPARAM>(pWnd->GetSafeHwnd())));
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT key = message;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) key = WM_CTLCOLOR;
    UINT code = message == WM_COMMAND ? HIWORD(wParam) : 0;
    UINT id = message == WM_COMMAND ? LOWORD(wParam) : 0;
    const AFX_MSGMAP_ENTRY* e = FindEntry(key, code, id);
    if (!e) return false;
    // Handlers may run nested message loops (a modal box): keep each message's own flag.
    const bool outer = m_bDefault;
    m_bDefault = false;
    *result = e->pfn(this, message, wParam, lParam);
    const bool handled = !m_bDefault;
    m_bDefault = outer;
    return handled;
}

// ---- data exchange ---------------------------------------------------------------------------

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (!control.m_hWnd) control.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
}

// ---- CDialog ---------------------------------------------------------------------------------

HWND CDialog::ModalOwner() const {
    if (m_pParentWnd) return m_pParentWnd->m_hWnd;
    HWND owner = nullptr;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd != this) owner = app->m_pMainWnd->m_hWnd;
    if (!owner || !IsWindow(owner)) owner = GetActiveWindow();
    return owner ? GetAncestor(owner, GA_ROOT) : nullptr;
}

INT_PTR CDialog::DoModal() {
    // The system disables the owner while the dialog runs and enables it again at its end, so the
    // window beneath cannot be used (or end) under it.
    HWND owner = ModalOwner();
    INT_PTR result = DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner,
                                     &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_hWnd = nullptr;
    return result;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        reinterpret_cast<CDialog*>(lParam)->m_hWnd = hwnd;
    }
    auto* dlg = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return dlg ? dlg->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    // While a handler works under a wait cursor, a mouse move over the dialog must not bring the
    // arrow back.
    if (message == WM_SETCURSOR && CWaitCursor::Active()) {
        SetCursor(CWaitCursor::Cursor());
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) {
        // These answer through the procedure's return value; the rest through DWLP_MSGRESULT.
        if ((message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_QUERYDRAGICON)
            return static_cast<INT_PTR>(result);
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    // Unmapped OK and Cancel (the close box and Esc arrive as IDCANCEL too) end the dialog.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) { OnOK(); return TRUE; }
        if (LOWORD(wParam) == IDCANCEL) { OnCancel(); return TRUE; }
    }
    // A menu or accelerator command that the dialog does not map goes to the application.
    if (message == WM_COMMAND && lParam == 0 && LOWORD(wParam) < 0xF000) {
        CWinApp* app = AfxGetApp();
        if (app && app->OnCmdMsg(LOWORD(wParam))) {
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
            return TRUE;
        }
    }
    return FALSE;
}
