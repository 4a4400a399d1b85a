// Holds the named mutexes given on its command line until it is ended, as the running product
// ("NimbrelQuarn") or its setup ("QuarnSetupMutex") would.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return 1;
    for (int i = 1; i < count; ++i)
        if (!CreateMutexW(nullptr, TRUE, argv[i])) return 2;
    LocalFree(argv);
    Sleep(INFINITE);
    return 0;
}
