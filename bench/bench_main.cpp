// Benchmarks: each figure is printed with the baseline measured in the same run and the ratio.
//   bench_quarn.exe <drive letter> [filepass|collection|restore]   (scripts/bench maps the drive)
#include <windows.h>
#include <commctrl.h>
#include <process.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_tree.h"
#include "bench_restore.h"
#include "removal_plan.h"
#include "removal_worker.h"
#include "resource.h"
#include "shared_state.h"
#include "test_support.h"
#include "uninstall_dlg.h"

using bench::Stopwatch;

namespace {

wchar_t g_drive = L'W';

std::wstring DrivePath(const std::wstring& rel) { return std::wstring{g_drive, L':', L'\\'} + rel; }

void Row(const char* what, double value, const char* baseName, double base) {
    std::printf("  %-44s %9.3f s   %-22s %9.3f s   ratio %5.2f\n", what, value, baseName, base,
                base > 0 ? value / base : 0.0);
    std::fflush(stdout);
}

// Timestamps of what the worker shows: its first status text ends the collection, and the last
// path it shows (always the last file's) ends the file pass. The success text comes after it.
LARGE_INTEGER g_firstStatus, g_lastPath;
WNDPROC g_statusProc;
LRESULT CALLBACK StatusSpy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT && wcscmp(reinterpret_cast<const wchar_t*>(lp), L"Uninstall success!")) {
        g_lastPath = Stopwatch::Now();
        if (g_firstStatus.QuadPart == 0) g_firstStatus = g_lastPath;
    }
    return CallWindowProcW(g_statusProc, hwnd, msg, wp, lp);
}

struct WorkerTimes {
    double collect = 0, filePass = 0, total = 0;
};

// The real worker against the real dialog, result box answered as a user would.
WorkerTimes RunWorker(const std::wstring& installRoot) {
    WorkerTimes t;
    wcsncpy(g_szInstallDir, installRoot.c_str(), MAX_PATH - 1);
    CUninstallDlg dlg(g_szInstallDir);
    HWND hwnd = CreateDialogParamW(g_hInstance, MAKEINTRESOURCEW(IDD_UNINSTALL), nullptr,
                                   UninstallDlgProc, reinterpret_cast<LPARAM>(&dlg));
    if (!hwnd) {
        std::printf("  cannot create the dialog (%lu)\n", GetLastError());
        return t;
    }
    HWND status = GetDlgItem(hwnd, IDC_STATUS);
    g_statusProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StatusSpy)));
    g_firstStatus.QuadPart = 0;
    g_lastPath.QuadPart = 0;
    g_fileList.clear();
    g_leftoverList.clear();
    g_folderList.assign(1, installRoot);

    qt::MessageBoxResponder responder(IDOK);
    LARGE_INTEGER start = Stopwatch::Now();
    HANDLE worker = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, UninstallThreadProc, &dlg, 0, nullptr));
    // The dialog's thread only serves messages, as in the program: no polling beside the worker.
    while (MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    LARGE_INTEGER end = Stopwatch::Now();
    CloseHandle(worker);
    DestroyWindow(hwnd);
    if (g_firstStatus.QuadPart) {
        t.collect = Stopwatch::SecondsBetween(start, g_firstStatus);
        t.filePass = Stopwatch::SecondsBetween(g_firstStatus, g_lastPath);
    }
    t.total = Stopwatch::SecondsBetween(start, end);
    if (responder.Seen().empty() || responder.Seen()[0].text != L"Uninstall success!")
        std::printf("  warning: the worker did not report success\n");
    return t;
}

void BenchFilePass(int files) {
    std::printf("\nUninstall file pass, %d files\n", files);
    std::wstring root = DrivePath(L"NimbrelQuarn");
    std::wstring plainRoot = DrivePath(L"plain");
    std::wstring shellRoot = DrivePath(L"shell");
    // Interleaved rounds on fresh trees, best of each: the host's file system is noisy.
    const int rounds = files >= 50000 ? 2 : 3;
    WorkerTimes best{1e9, 1e9, 1e9};
    double loopSeconds = 1e9;
    bool whole = true;
    for (int round = 0; round < rounds; ++round) {
        if (!bench::MakeTree(root, files) || !bench::MakeTree(plainRoot, files)) {
            std::printf("  cannot lay out the trees\n");
            return;
        }
        WorkerTimes w = RunWorker(root);
        if (w.filePass < best.filePass) best = w;

        std::vector<std::wstring> list;
        bench::PlainCollect(plainRoot, list);
        Stopwatch loop;
        whole &= bench::PlainDeleteLoop(list) == files;
        loopSeconds = std::min(loopSeconds, loop.Seconds());
        bench::RemoveEmptyFolders(plainRoot);
        whole &= !qt::FileExists(root) && !qt::FileExists(plainRoot);
    }

    if (!bench::MakeTree(shellRoot, files)) return;
    Stopwatch shell;
    bench::ShellDeleteTree(shellRoot);
    double shellSeconds = shell.Seconds();
    whole &= !qt::FileExists(shellRoot);

    if (!whole) std::printf("  warning: a tree was not removed whole\n");
    Row("worker file pass (live dialog)", best.filePass, "plain DeleteFileW loop", loopSeconds);
    Row("worker, whole run (incl. collection, folders)", best.total, "one shell tree delete",
        shellSeconds);
    std::printf("  best of %d; worker collection %.3f s, per file %.1f us (loop %.1f us); the "
                "whole run includes 0.3 s of fixed pauses\n",
                rounds, best.collect, best.filePass * 1e6 / files, loopSeconds * 1e6 / files);
}

size_t ListBytes(const PathList& list) {
    size_t bytes = list.capacity() * sizeof(std::wstring);
    for (const auto& s : list)
        if (s.capacity() > 7) bytes += (s.capacity() + 1) * sizeof(wchar_t);
    return bytes;
}

void BenchCollection(int files) {
    std::printf("\nCollection, %d files\n", files);
    std::wstring root = DrivePath(L"collect");
    if (!bench::MakeTree(root, files)) {
        std::printf("  cannot lay out the tree\n");
        return;
    }
    // Interleaved, best of three each, after one warm-up walk: the directory caches serve both.
    std::vector<std::wstring> plain;
    bench::PlainCollect(root, plain);
    double best = 1e9, bestPlain = 1e9;
    size_t count = 0, bytes = 0, peak = 0;
    for (int round = 0; round < 3; ++round) {
        g_fileList.clear();
        g_fileList.shrink_to_fit();
        Stopwatch c;
        CollectFolderFiles(root);
        best = std::min(best, c.Seconds());
        count = g_fileList.size();
        bytes = ListBytes(g_fileList);
        // While the vector grows, its old block and its new one are alive together.
        peak = bytes + (g_fileList.capacity() / 2) * sizeof(std::wstring);

        plain.clear();
        plain.shrink_to_fit();
        Stopwatch p;
        bench::PlainCollect(root, plain);
        bestPlain = std::min(bestPlain, p.Seconds());
    }
    Row("CollectFolderFiles", best, "plain recursive search", bestPlain);
    std::printf("  %zu paths; the file list holds %.0f bytes per path, %.0f at its peak while "
                "growing (string blocks and vector slots)\n",
                count, count ? double(bytes) / count : 0.0, count ? double(peak) / count : 0.0);
    g_fileList.clear();
    g_fileList.shrink_to_fit();
    bench::ShellDeleteTree(root);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    g_hInstance = GetModuleHandleW(nullptr);
    if (argc > 1) g_drive = argv[1][0];
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    std::printf("Benchmarks on drive %lc: (figures from one run; ratio = ours / baseline)\n",
                g_drive);
    // An optional second argument picks one figure: filepass, collection or restore.
    std::wstring only = argc > 2 ? argv[2] : L"";
    if (only.empty() || only == L"filepass")
        for (int files : {1000, 10000, 50000}) BenchFilePass(files);
    if (only.empty() || only == L"collection") BenchCollection(50000);
    if (only.empty() || only == L"restore") bench::BenchRestore(DrivePath(L""), 256);
    return 0;
}
