// Plays the product's detector for the tests: a process named QuarnDetect.exe that idles until it
// is ended. Its exit code tells who ended it: the uninstaller terminates it with 0.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    Sleep(INFINITE);
    return 3;
}
