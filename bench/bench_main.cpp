// Benchmarks: each figure is printed with the baseline measured in the same run and the ratio.
//   bench_quarn.exe <drive letter> [filepass [files]|collection|restore]   (scripts/bench maps the
//   drive)
// The uninstall dialog is shown: run it on an X display, where Wine paints through its x11 driver.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_restore.h"
#include "bench_tree.h"
#include "entry_guard.h"
#include "live_dialog.h"
#include "removal_plan.h"
#include "shared_state.h"
#include "test_support.h"

using bench::Stopwatch;

namespace {

wchar_t g_drive = L'W';

std::wstring DrivePath(const std::wstring& rel) { return std::wstring{g_drive, L':', L'\\'} + rel; }

void Row(const char* what, double value, const char* baseName, double base) {
    std::printf("  %-44s %9.3f s   %-22s %9.3f s   ratio %5.2f\n", what, value, baseName, base,
                base > 0 ? value / base : 0.0);
    std::fflush(stdout);
}

// A bare loop over a fresh tree: collected first, then only the loop is timed.
double TimeLoop(const std::wstring& root, int files, int (*loop)(const std::vector<std::wstring>&),
                bool& whole) {
    std::vector<std::wstring> list;
    bench::PlainCollect(root, list);
    Stopwatch watch;
    whole &= loop(list) == files;
    const double seconds = watch.Seconds();
    bench::RemoveEmptyFolders(root);
    whole &= !qt::FileExists(root);
    return seconds;
}

// The worker's own deletions in a bare loop over a fresh tree, timed like TimeLoop.
double TimeCheckedLoop(const std::wstring& root, int files, bool& whole) {
    std::vector<std::wstring> list;
    bench::PlainCollect(root, list);
    TreeGuard tree;
    tree.Init(root);
    Stopwatch watch;
    whole &= bench::CheckedDeleteLoop(list, tree) == files;
    const double seconds = watch.Seconds();
    bench::RemoveEmptyFolders(root);
    whole &= !qt::FileExists(root);
    return seconds;
}

void BenchFilePass(int files) {
    std::printf("\nUninstall file pass, %d files\n", files);
    const std::wstring root = DrivePath(L"NimbrelQuarn");
    const std::wstring plainRoot = DrivePath(L"plain");
    const std::wstring checkedRoot = DrivePath(L"checked");
    const std::wstring shellRoot = DrivePath(L"shell");
    // Interleaved rounds on fresh trees, best of each, every other round in the reverse order:
    // the host's file system and the shared machine are noisy.
    const int rounds = files >= 50000 ? 2 : files >= 10000 ? 3 : 5;
    struct {
        double collect, filePass, total;
        int paths;
    } best{1e9, 1e9, 1e9, 0};
    double loopSeconds = 1e9, checkedSeconds = 1e9;
    bool whole = true;
    for (int round = 0; round < rounds; ++round) {
        if (!bench::MakeTree(root, files) || !bench::MakeTree(plainRoot, files) ||
            !bench::MakeTree(checkedRoot, files)) {
            std::printf("  cannot lay out the trees\n");
            return;
        }
        auto worker = [&] {
            const bench::WorkerRun w = bench::RunWorkerOnLiveDialog(root);
            if (!w.shown) std::printf("  warning: the dialog did not show\n");
            if (!w.success) std::printf("  warning: the worker did not report success\n");
            if (w.filePass < best.filePass)
                best.filePass = w.filePass, best.collect = w.collect, best.paths = w.pathsDrawn;
            best.total = std::min(best.total, w.total);
            whole &= !qt::FileExists(root);
        };
        auto loops = [&] {
            loopSeconds = std::min(loopSeconds, TimeLoop(plainRoot, files, bench::PlainDeleteLoop,
                                                         whole));
            checkedSeconds = std::min(checkedSeconds, TimeCheckedLoop(checkedRoot, files, whole));
        };
        if (round % 2 == 0) worker(), loops();
        else loops(), worker();
    }

    if (!bench::MakeTree(shellRoot, files)) return;
    Stopwatch shell;
    bench::ShellDeleteTree(shellRoot);
    double shellSeconds = shell.Seconds();
    whole &= !qt::FileExists(shellRoot);

    if (!whole) std::printf("  warning: a tree was not removed whole\n");
    Row("worker file pass (dialog shown)", best.filePass, "plain DeleteFileW loop", loopSeconds);
    Row("worker, start to report (incl. collection)", best.total, "one shell tree delete",
        shellSeconds);
    std::printf("  best of %d; worker collection %.3f s, per file %.1f us (loop %.1f us), %d paths "
                "drawn; the run includes 0.3 s of fixed pauses\n",
                rounds, best.collect, best.filePass * 1e6 / files, loopSeconds * 1e6 / files,
                best.paths);
    std::printf("  for information: the worker's own deletions in a bare loop %.3f s (%.1f us per "
                "file), %.2f times the DeleteFileW loop; worker / that loop %.2f\n",
                checkedSeconds, checkedSeconds * 1e6 / files, checkedSeconds / loopSeconds,
                best.filePass / checkedSeconds);
}

// The deque's blocks of 512 bytes and its map of block pointers (at most twice their number),
// then the strings' own blocks beyond the inline buffer.
constexpr size_t kDequeBlock = 512;
size_t ListBlocks(const PathList& list) {
    return list.size() / (kDequeBlock / sizeof(std::wstring)) + 1;
}
size_t ListBytes(const PathList& list) {
    size_t bytes = ListBlocks(list) * (kDequeBlock + 2 * sizeof(void*));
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
        // While the deque grows, only its map is ever copied: the old map is alive with the new.
        peak = bytes + ListBlocks(g_fileList) * sizeof(void*);

        plain.clear();
        plain.shrink_to_fit();
        Stopwatch p;
        bench::PlainCollect(root, plain);
        bestPlain = std::min(bestPlain, p.Seconds());
    }
    Row("CollectFolderFiles", best, "plain recursive search", bestPlain);
    std::printf("  %zu paths; the file list holds %.0f bytes per path, %.0f at its peak while "
                "growing (string blocks, deque blocks and map)\n",
                count, count ? double(bytes) / count : 0.0, count ? double(peak) / count : 0.0);
    g_fileList.clear();
    g_fileList.shrink_to_fit();
    bench::ShellDeleteTree(root);
}

constexpr double kMB = 1024.0 * 1024.0;

// One worker run with the dialog shown, alone in its process: an earlier figure's peak would hide
// the run's own.
void BenchWorkerMemory(int files) {
    std::wstring root = DrivePath(L"memory");
    if (!bench::MakeTree(root, files)) {
        std::printf("  cannot lay out the tree\n");
        return;
    }
    const bench::WorkerRun w = bench::RunWorkerOnLiveDialog(root);
    if (!w.shown || !w.success) std::printf("  warning: the worker run did not complete\n");
    if (w.peakWorkingSet > w.peakWorkingSetBefore)
        std::printf("  worker run, %d files: peak working set %.1f MB, %.1f MB above the %.1f MB "
                    "before it\n",
                    files, w.peakWorkingSet / kMB,
                    (double(w.peakWorkingSet) - double(w.workingSetBefore)) / kMB,
                    w.workingSetBefore / kMB);
    else
        std::printf("  worker run, %d files: peak working set not above the process's earlier "
                    "peak of %.1f MB (%.1f MB before the run)\n",
                    files, w.peakWorkingSetBefore / kMB, w.workingSetBefore / kMB);
    std::fflush(stdout);
}

void SpawnMemoryRun() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" " + g_drive + L" memory-run";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::fflush(stdout);
    if (!CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("  cannot start the memory run (%lu)\n", GetLastError());
        return;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    g_hInstance = GetModuleHandleW(nullptr);
    if (argc > 1) g_drive = argv[1][0];
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    // An optional second argument picks one figure: filepass, collection or restore.
    std::wstring only = argc > 2 ? argv[2] : L"";
    if (only == L"memory-run") {
        BenchWorkerMemory(50000);
        return 0;
    }
    std::printf("Benchmarks on drive %lc: (figures from one run; ratio = ours / baseline)\n",
                g_drive);
    std::printf("The uninstall dialog is shown and painted on %ls\n",
                bench::DisplayDescription().c_str());
    if (only.empty() || only == L"filepass") {
        // "filepass N" runs one size.
        const int one = argc > 3 ? _wtoi(argv[3]) : 0;
        if (one > 0) BenchFilePass(one);
        else
            for (int files : {1000, 10000, 50000}) BenchFilePass(files);
    }
    if (only.empty() || only == L"collection") {
        BenchCollection(50000);
        SpawnMemoryRun();
    }
    if (only.empty() || only == L"restore") bench::BenchRestore(DrivePath(L""), 256);
    return 0;
}
