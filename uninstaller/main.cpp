// Entry point of Uninstall: the guards, then the first instance or the relocated copy.
#include <windows.h>

#include "resource.h"
#include "shared_state.h"
#include "startup.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
    g_hInstance = hInstance;
    if (IsInVirtualEnvironment()) {
        MessageBoxW(nullptr, LoadText(IDS_VIRTUAL_ENV).c_str(), LoadText(IDS_WARNING).c_str(),
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (IsProductRunning()) {
        MessageBoxW(nullptr, LoadText(IDS_PRODUCT_RUNNING).c_str(), LoadText(IDS_WARNING).c_str(),
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    // The role follows from the tail alone: the relocated copy always has one.
    if (*CommandLineTail(GetCommandLineW()) == L'\0') return RunFirstInstance();
    return RunRelocatedCopy();
}
