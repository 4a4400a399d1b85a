// Drives another program's windows from a shell script, as a user would:
//   ui_driver wait <caption> [ms]          exit 0 once a visible window with that caption shows
//   ui_driver rect <caption>               prints "left top right bottom screen-width screen-height"
//   ui_driver click <caption> <id>         presses the control with that id (posted)
//   ui_driver answer <caption> <id> [ms]   waits for a message box with that caption, presses id
//   ui_driver text <caption> <id>          prints the text of control id
//   ui_driver gone <caption> [ms]          prints "gone" once no visible window has that caption
//   ui_driver --desktop <name> <command> ...  works on that desktop (a Wine virtual desktop made
//                                            by "explorer /desktop=name,..."), waiting for it
// Exit code 0 on success, 1 when the window did not show, 2 on a usage error.
#include <windows.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND WaitWindow(const wchar_t* caption, const wchar_t* cls, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND hwnd = FindWindowW(cls, caption);
        if (hwnd && IsWindowVisible(hwnd)) return hwnd;
        if (GetTickCount() - start >= timeoutMs) return nullptr;
        Sleep(50);
    }
}

void Print(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    vwprintf(format, args);
    va_end(args);
    fflush(stdout);
}

void Press(HWND dlg, int id) {
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Windows are found on the calling thread's desktop: switch to the named one first.
bool UseDesktop(const wchar_t* name) {
    for (int i = 0; i < 400; ++i) {
        HDESK desk = OpenDesktopW(name, 0, FALSE, GENERIC_ALL);
        if (desk) return SetThreadDesktop(desk) != FALSE;
        Sleep(50);
    }
    return false;
}

int Run(int argc, wchar_t** argv) {
    if (argc > 2 && std::wstring(argv[1]) == L"--desktop") {
        if (!UseDesktop(argv[2])) return 1;
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) return 2;
    std::wstring cmd = argv[1];
    const wchar_t* caption = argv[2];
    if (cmd == L"wait") {
        DWORD ms = argc > 3 ? wcstoul(argv[3], nullptr, 10) : 10000;
        return WaitWindow(caption, nullptr, ms) ? 0 : 1;
    }
    if (cmd == L"gone") {
        DWORD ms = argc > 3 ? wcstoul(argv[3], nullptr, 10) : 10000;
        DWORD start = GetTickCount();
        for (;;) {
            HWND hwnd = FindWindowW(nullptr, caption);
            if (!hwnd || !IsWindowVisible(hwnd)) {
                Print(L"gone\n");
                return 0;
            }
            if (GetTickCount() - start >= ms) return 1;
            Sleep(50);
        }
    }
    if (cmd == L"rect") {
        HWND hwnd = WaitWindow(caption, nullptr, 10000);
        if (!hwnd) return 1;
        RECT rc = {};
        GetWindowRect(hwnd, &rc);
        Print(L"%ld %ld %ld %ld %d %d\n", rc.left, rc.top, rc.right, rc.bottom,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    if (cmd == L"click" && argc > 3) {
        HWND hwnd = WaitWindow(caption, nullptr, 10000);
        if (!hwnd) return 1;
        Press(hwnd, _wtoi(argv[3]));
        return 0;
    }
    if (cmd == L"answer" && argc > 3) {
        DWORD ms = argc > 4 ? wcstoul(argv[4], nullptr, 10) : 10000;
        HWND box = WaitWindow(caption, L"#32770", ms);
        if (!box) return 1;
        Press(box, _wtoi(argv[3]));
        return 0;
    }
    if (cmd == L"text" && argc > 3) {
        HWND hwnd = WaitWindow(caption, nullptr, 10000);
        if (!hwnd) return 1;
        wchar_t text[1024] = {};
        GetDlgItemTextW(hwnd, _wtoi(argv[3]), text, 1024);
        Print(L"%ls\n", text);
        return 0;
    }
    return 2;
}

}  // namespace

int wmain() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return 2;
    int rc = Run(argc, argv);
    LocalFree(argv);
    return rc;
}
