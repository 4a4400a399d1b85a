#include "live_dialog.h"

#include <windows.h>

#include <process.h>
#include <psapi.h>

#include <cstdio>
#include <memory>

#include "bench_tree.h"
#include "progress_view.h"
#include "removal_plan.h"
#include "removal_worker.h"
#include "resource.h"
#include "shared_state.h"
#include "test_support.h"

namespace bench {

namespace {

// The worker as the dialog's thread sees it: the worker's first request to draw its progress
// starts the file pass, the return from its last one (which draws the last file) ends it, and the
// success text in the status line is the report.
struct Timeline {
    std::wstring successText;
    LARGE_INTEGER passStart{}, passEnd{}, report{};
    int pathsDrawn = 0;
    PROCESS_MEMORY_COUNTERS memoryAtReport{};
    HANDLE reported = nullptr;
};
Timeline* g_timeline = nullptr;
WNDPROC g_statusProc = nullptr;
WNDPROC g_dialogProc = nullptr;

LRESULT CALLBACK DialogSpy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kProgressViewMessage || !g_timeline)
        return CallWindowProcW(g_dialogProc, hwnd, msg, wp, lp);
    if (!g_timeline->passStart.QuadPart) g_timeline->passStart = Stopwatch::Now();
    const LRESULT result = CallWindowProcW(g_dialogProc, hwnd, msg, wp, lp);
    g_timeline->passEnd = Stopwatch::Now();
    return result;
}

LRESULT CALLBACK StatusSpy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT && g_timeline) {
        Timeline& t = *g_timeline;
        if (t.successText != reinterpret_cast<const wchar_t*>(lp)) {
            t.pathsDrawn++;
        } else {
            t.report = Stopwatch::Now();
            t.memoryAtReport.cb = sizeof t.memoryAtReport;
            GetProcessMemoryInfo(GetCurrentProcess(), &t.memoryAtReport, sizeof t.memoryAtReport);
            SetEvent(t.reported);
        }
    }
    return CallWindowProcW(g_statusProc, hwnd, msg, wp, lp);
}

unsigned __stdcall DialogThread(void* dlg) {
    static_cast<CUninstallDlg*>(dlg)->RunModal();
    return 0;
}

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h) CloseHandle(h);
    }
};

// The dialog of the given thread once it stands visible; null when it did not come up.
HWND WaitForDialog(DWORD threadId, const std::wstring& caption) {
    for (int i = 0; i < 1000; ++i) {
        HWND hwnd = nullptr;
        while ((hwnd = FindWindowExW(nullptr, hwnd, L"#32770", caption.c_str())))
            if (GetWindowThreadProcessId(hwnd, nullptr) == threadId && IsWindowVisible(hwnd))
                return hwnd;
        Sleep(10);
    }
    return nullptr;
}

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) { return Stopwatch::SecondsBetween(a, b); }

}  // namespace

WorkerRun RunWorkerOnLiveDialog(const std::wstring& installRoot) {
    WorkerRun run;
    wcsncpy(g_szInstallDir, installRoot.c_str(), MAX_PATH - 1);
    g_fileList.clear();
    g_leftoverList.clear();
    g_folderList.assign(1, installRoot);

    auto dlg = std::make_unique<CUninstallDlg>(g_szInstallDir);
    unsigned dialogThreadId = 0;
    Handle dialogThread{reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, DialogThread, dlg.get(), 0, &dialogThreadId))};
    if (!dialogThread.h) return run;
    HWND hwnd = WaitForDialog(dialogThreadId, LoadText(IDS_CAPTION));
    if (!hwnd) {
        if (WaitForSingleObject(dialogThread.h, 10000) != WAIT_OBJECT_0) dlg.release();
        return run;
    }
    run.shown = true;
    Sleep(300);   // let the frame, the banner and the logo paint

    Timeline timeline;
    timeline.successText = LoadText(IDS_SUCCESS);
    Handle reported{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    timeline.reported = reported.h;
    g_timeline = &timeline;
    HWND status = GetDlgItem(hwnd, IDC_STATUS);
    g_statusProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StatusSpy)));
    g_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DialogSpy)));

    PROCESS_MEMORY_COUNTERS before = {};
    before.cb = sizeof before;
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    const LARGE_INTEGER start = Stopwatch::Now();
    Handle worker{reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, UninstallThreadProc, dlg.get(), 0, nullptr))};
    if (worker.h) {
        // The result box is answered only once the worker has reported: a responder's polling
        // would load the machine during the timed part. A warning box (no success text) is
        // looked for once a second.
        HANDLE ends[] = {reported.h, worker.h};
        while (WaitForMultipleObjects(2, ends, FALSE, 1000) == WAIT_TIMEOUT &&
               !qt::FindMessageBox(GetCurrentProcessId())) {
        }
        const LARGE_INTEGER end = Stopwatch::Now();
        qt::MessageBoxResponder responder(IDOK);
        WaitForSingleObject(worker.h, INFINITE);
        // The worker writes the success text only when it reports success.
        run.success = timeline.report.QuadPart != 0;
        if (!run.success)
            for (const auto& box : responder.Seen())
                std::printf("  the worker showed \"%ls\"\n", box.text.c_str());
        run.total = Seconds(start, timeline.report.QuadPart ? timeline.report : end);
    }
    if (timeline.passStart.QuadPart) {
        run.collect = Seconds(start, timeline.passStart);
        run.filePass = Seconds(timeline.passStart, timeline.passEnd);
    }
    run.pathsDrawn = timeline.pathsDrawn;
    run.workingSetBefore = before.WorkingSetSize;
    run.peakWorkingSetBefore = before.PeakWorkingSetSize;
    run.peakWorkingSet = timeline.memoryAtReport.PeakWorkingSetSize;

    // Exit, as the user would; the dialog's thread then leaves its modal loop.
    PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    WaitForSingleObject(dialogThread.h, INFINITE);
    g_timeline = nullptr;
    g_pDlg = nullptr;
    return run;
}

std::wstring DisplayDescription() {
    ReleaseDC(nullptr, GetDC(nullptr));   // loads the display driver
    wchar_t display[64] = {};
    GetEnvironmentVariableW(L"DISPLAY", display, 64);
    if (!GetModuleHandleW(L"winex11.drv"))
        return L"WARNING: no X display in use, nothing is painted (null display driver)";
    return std::wstring(L"X display ") + display + L" (Wine's x11 driver)";
}

}  // namespace bench
