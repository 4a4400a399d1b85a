#include "bench_restore.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_tree.h"
#include "restore_registry.h"

namespace bench {

static bool WriteBig(const std::wstring& path, int megabytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    bool ok = true;
    for (int i = 0; i < megabytes && ok; ++i) {
        DWORD written = 0;
        block[0] = static_cast<char>(i);
        ok = WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) &&
             written == block.size();
    }
    CloseHandle(h);
    return ok;
}

void BenchRestore(const std::wstring& driveRoot, int megabytes) {
    std::printf("\nRestore, %d MB backup\n", megabytes);
    std::wstring sys = driveRoot + L"NimbrelQuarn\\NimbrelQuarn\\";
    std::wstring backupDir = sys + L"config\\RegBak\\";
    CreateDirectoryW((driveRoot + L"NimbrelQuarn").c_str(), nullptr);
    CreateDirectoryW(sys.c_str(), nullptr);
    CreateDirectoryW((sys + L"config").c_str(), nullptr);
    CreateDirectoryW(backupDir.c_str(), nullptr);
    std::wstring backup = backupDir + L"StartupRegBak.dat";
    std::wstring program = sys + L"QuarnRepairTool.exe";
    std::wstring plainCopy = sys + L"config\\plain-copy.dat";
    if (!WriteBig(backup, megabytes) || !WriteBig(sys + L"config\\regsys.dat", 1)) {
        std::printf("  cannot lay out the backup\n");
        return;
    }
    // Interleaved, best of three each: the page cache serves both sides alike. The third side is
    // the same copy followed by its replacing rename, to show what the rename itself costs here.
    const std::wstring renamed = sys + L"config\\renamed.dat";
    const std::wstring renameTemp = sys + L"config\\renamed.tmp";
    WriteBig(renamed, 1);
    double best = 1e9, bestCopy = 1e9, bestRename = 1e9;
    bool allOk = true;
    for (int round = 0; round < 3; ++round) {
        Stopwatch r;
        allOk &= RestoreRegistryFrom(program.c_str(), backupDir.c_str(), RESTORE_STARTUP) != FALSE;
        best = std::min(best, r.Seconds());
        Stopwatch c;
        allOk &= CopyFileW(backup.c_str(), plainCopy.c_str(), FALSE) != FALSE;
        bestCopy = std::min(bestCopy, c.Seconds());
        Stopwatch m;
        allOk &= CopyFileW(backup.c_str(), renameTemp.c_str(), FALSE) != FALSE;
        allOk &= MoveFileExW(renameTemp.c_str(), renamed.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        bestRename = std::min(bestRename, m.Seconds());
    }
    if (!allOk) std::printf("  warning: a restore or a copy failed\n");
    std::printf("  %-44s %9.3f s   %-22s %9.3f s   ratio %5.2f\n",
                "RestoreRegistry (temp copy + replace)", best, "plain CopyFileW", bestCopy,
                bestCopy > 0 ? best / bestCopy : 0.0);
    std::printf("  %-44s %9.3f s   %-22s %9.3f s   ratio %5.2f\n",
                "RestoreRegistry (temp copy + replace)", best, "CopyFileW + rename", bestRename,
                bestRename > 0 ? best / bestRename : 0.0);
    DeleteFileW(renamed.c_str());
    DeleteFileW(plainCopy.c_str());
    DeleteFileW(backup.c_str());
    DeleteFileW((sys + L"config\\regsys.dat").c_str());
}

}  // namespace bench
