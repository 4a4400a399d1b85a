// Holds the file named on its command line open without any sharing until it is ended, as another
// program that locks a backup would. Once the file is held it sets the named event given as the
// second argument, so that the test waits on that instead of guessing. Exit code 2 when the file
// cannot be opened, 3 when the event cannot be set.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 3) return 1;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    LocalFree(argv);
    if (file == INVALID_HANDLE_VALUE) return 2;
    if (!held || !SetEvent(held)) return 3;
    CloseHandle(held);
    Sleep(INFINITE);
    return 0;
}
