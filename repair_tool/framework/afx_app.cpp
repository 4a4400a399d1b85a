/*
 * Keeps the one live application object in a global for AfxGetApp; the resource handle is the
 * executable's module.
 */
#include "afx_app.h"

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp() { g_pApp = this; }

CWinApp::~CWinApp() {
    if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }

HINSTANCE AfxGetResourceHandle() { return GetModuleHandleW(nullptr); }
