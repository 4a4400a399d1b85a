// Windows and dialogs: CWnd (a window handle with the calls the tool makes), CStatic, CDialog with a
// message map, and dialog data exchange (DDX_Control).
#pragma once

#include <windows.h>

#include "afx_cmd_target.h"
#include "afx_dc.h"
#include "afx_menu.h"
#include "afx_string.h"

// The one map key for every WM_CTLCOLORxxx message.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
    virtual ~CWnd() { delete m_pTempItem; }
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    CWnd* GetDlgItem(int id);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big, reinterpret_cast<LPARAM>(icon)));
    }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK) {
        return ::MessageBoxW(m_hWnd, text, caption, type);
    }

    HWND m_hWnd = nullptr;

protected:
    // Hands the current message on to the default processing.
    void Default() { m_bDefault = true; }

    // Default handlers of the messages the tool maps.
    void OnSysCommand(UINT, LPARAM) { Default(); }
    void OnPaint() { Default(); }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    // Finds the handler of a message in this class's map and its bases'; false when none
    // handles it or the handler asked for the default processing.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    bool m_bDefault = false;

private:
    CWnd* m_pTempItem = nullptr;   // the object GetDlgItem last handed out
};

class CStatic : public CWnd {};

#define ON_WM_SYSCOMMAND()                                                            \
    {WM_SYSCOMMAND, 0, 0, [](CCmdTarget* w, UINT, WPARAM wp, LPARAM lp) -> LRESULT {        \
         static_cast<ThisClass*>(w)->OnSysCommand(static_cast<UINT>(wp), lp);         \
         return 0;                                                                    \
     }},
#define ON_WM_PAINT()                                                     \
    {WM_PAINT, 0, 0, [](CCmdTarget* w, UINT, WPARAM, LPARAM) -> LRESULT {       \
         static_cast<ThisClass*>(w)->OnPaint();                           \
         return 0;                                                        \
     }},
#define ON_WM_QUERYDRAGICON()                                                             \
    {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* w, UINT, WPARAM, LPARAM) -> LRESULT {               \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(w)->OnQueryDragIcon()); \
     }},
// WM_CTLCOLOR stands for every WM_CTLCOLORxxx message; the kind is message - WM_CTLCOLORMSGBOX.
#define ON_WM_CTLCOLOR()                                                                   \
    {WM_CTLCOLOR, 0, 0, [](CCmdTarget* w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {           \
         CDC dc(reinterpret_cast<HDC>(wp));                                                \
         CWnd control(reinterpret_cast<HWND>(lp));                                         \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(w)->OnCtlColor(          \
             &dc, &control, msg - WM_CTLCOLORMSGBOX));                                     \
     }},
#define ON_BN_CLICKED(id, memberFxn)                                        \
    {WM_COMMAND, BN_CLICKED, id, [](CCmdTarget* w, UINT, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(w)->memberFxn();                           \
         return 0;                                                          \
     }},

// Dialog data exchange: binds controls to member objects (the tool exchanges nothing else).
class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    virtual void OnOK();
    virtual void OnCancel() { EndDialog(IDCANCEL); }

private:
    // The given parent, else the application's main window (not this dialog), else this thread's
    // active window; always a top-level window.
    HWND ModalOwner() const;
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
};
