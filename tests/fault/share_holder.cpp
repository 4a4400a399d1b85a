// Holds the file named on its command line open without any sharing until it is ended, as another
// program that locks a backup would. Exit code 2 when the file cannot be opened.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 2) return 1;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LocalFree(argv);
    if (file == INVALID_HANDLE_VALUE) return 2;
    Sleep(INFINITE);
    return 0;
}
