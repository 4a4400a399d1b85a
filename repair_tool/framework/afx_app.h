// The application object: one global instance derived from CWinAppEx, whose InitInstance the
// program's entry point runs. The program ends when InitInstance returns FALSE.
#pragma once

#include <windows.h>

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }

    // Names the registry key under which framework settings would be kept; nothing is stored.
    void SetRegistryKey(LPCWSTR company) { m_pszRegistryKey = company; }

    CWnd* m_pMainWnd = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
};

class CWinAppEx : public CWinApp {
public:
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}

protected:
    BOOL m_bResourceSmartUpdate;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
// No ActiveX controls are hosted: nothing to prepare.
inline void AfxEnableControlContainer() {}
