#include "shared_state.h"

#include "resource.h"

HINSTANCE g_hInstance = nullptr;
WCHAR g_szModulePath[MAX_PATH] = {};
WCHAR g_szInstallDir[MAX_PATH] = {};
WCHAR g_szTempPath[MAX_PATH] = {};
CUninstallDlg* g_pDlg = nullptr;
CRITICAL_SECTION g_csUninstall;
HANDLE g_hUninstallEvent = nullptr;
std::atomic<int> g_bRemoving{0};

CUninstallDlg::CUninstallDlg(LPWSTR pszInstallDir)
    : m_hWndParent(nullptr),
      m_hWnd(nullptr),
      m_hProgress(nullptr),
      m_hBanner(nullptr),
      m_hTitle(nullptr),
      m_hSubtitle(nullptr),
      m_hIconBig(LoadIconW(g_hInstance, MAKEINTRESOURCEW(IDI_UNINSTALL_BIG))),
      m_hIconSmall(LoadIconW(g_hInstance, MAKEINTRESOURCEW(IDI_UNINSTALL_SMALL))),
      m_hBannerBitmap(LoadBitmapW(g_hInstance, MAKEINTRESOURCEW(IDB_BANNER))),
      m_pszInstallDir(pszInstallDir) {
    InitializeCriticalSection(&g_csUninstall);
    g_hUninstallEvent = CreateEventW(nullptr, FALSE, FALSE, L"UnInstallEvent");
}

// The icons and the banner stay loaded for the life of the process.
CUninstallDlg::~CUninstallDlg() {
    DeleteCriticalSection(&g_csUninstall);
    if (g_hUninstallEvent) {
        CloseHandle(g_hUninstallEvent);
        g_hUninstallEvent = nullptr;
    }
}

namespace {

struct FoundLanguage {
    WORD lang = 0;
    bool any = false;
};

BOOL CALLBACK TakeFirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR param) {
    auto* found = reinterpret_cast<FoundLanguage*>(param);
    found->lang = lang;
    found->any = true;
    return FALSE;
}

// The table is stored under one language only, and the loader's own choice of language follows
// the thread's UI language; so find the block of sixteen by number in whatever language it has.
HRSRC FindStringBlock(UINT id) {
    LPCWSTR block = MAKEINTRESOURCEW(id / 16 + 1);
    HRSRC res = FindResourceExW(g_hInstance, RT_STRING, block,
                                MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    if (res) return res;
    FoundLanguage found;
    EnumResourceLanguagesW(g_hInstance, RT_STRING, block, TakeFirstLanguage,
                           reinterpret_cast<LONG_PTR>(&found));
    if (!found.any) return nullptr;
    return FindResourceExW(g_hInstance, RT_STRING, block, found.lang);
}

}  // namespace

// A block holds sixteen counted strings (a length word, then that many characters); an absent
// entry has length 0.
std::wstring LoadText(UINT id) {
    HRSRC res = FindStringBlock(id);
    if (!res) return std::wstring();
    HGLOBAL mem = LoadResource(g_hInstance, res);
    auto* p = mem ? static_cast<const WCHAR*>(LockResource(mem)) : nullptr;
    if (!p) return std::wstring();
    const WCHAR* end = p + SizeofResource(g_hInstance, res) / sizeof(WCHAR);
    for (UINT i = 0; i < id % 16; i++) {
        if (p >= end) return std::wstring();
        p += 1 + *p;
    }
    if (p >= end || p + 1 + *p > end) return std::wstring();
    return std::wstring(p + 1, *p);
}
