// The application object: one global instance derived from CWinAppEx, whose InitInstance the
// program's entry point runs. The program ends when InitInstance returns FALSE. Commands that no
// dialog maps reach its message map.
#pragma once

#include <windows.h>

#include "afx_cmd_target.h"

class CWnd;

// The framework's standard Help command.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }

    // The standard Help command. The program ships no help file, so there is nothing to open.
    void OnHelp() {}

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
