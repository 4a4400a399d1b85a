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

// A durable copy's second half: its data pushed to the medium.
static bool Flush(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = FlushFileBuffers(h) != FALSE;
    CloseHandle(h);
    return ok;
}

// Brings the file system to rest before a timed step: a small durable write makes the journal
// commit what the step before left (freed blocks, which this drive discards at commit), so no
// side pays for its predecessor.
static void Settle(const std::wstring& folder) {
    const std::wstring marker = folder + L"settle.dat";
    HANDLE h = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, "s", 1, &written, nullptr);
    FlushFileBuffers(h);
    CloseHandle(h);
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
    // Interleaved, best of three each: the page cache serves every side alike. The baseline is a
    // durable plain copy (the copy's data flushed to the medium, as the restore flushes its own);
    // the bare copy and a durable copy followed by its replacing rename are shown for information.
    const std::wstring renamed = sys + L"config\\renamed.dat";
    const std::wstring renameTemp = sys + L"config\\renamed.tmp";
    WriteBig(renamed, 1);
    double best = 1e9, bestDurable = 1e9, bestBare = 1e9, bestRename = 1e9;
    bool allOk = true;
    for (int round = 0; round < 3; ++round) {
        Settle(sys);
        Stopwatch r;
        allOk &= RestoreRegistryFrom(program.c_str(), backupDir.c_str(), RESTORE_STARTUP) != FALSE;
        best = std::min(best, r.Seconds());
        Settle(sys);
        Stopwatch d;
        allOk &= CopyFileW(backup.c_str(), plainCopy.c_str(), FALSE) != FALSE;
        allOk &= Flush(plainCopy);
        bestDurable = std::min(bestDurable, d.Seconds());
        Settle(sys);
        Stopwatch c;
        allOk &= CopyFileW(backup.c_str(), plainCopy.c_str(), FALSE) != FALSE;
        bestBare = std::min(bestBare, c.Seconds());
        Settle(sys);
        Stopwatch m;
        allOk &= CopyFileW(backup.c_str(), renameTemp.c_str(), FALSE) != FALSE;
        allOk &= Flush(renameTemp);
        allOk &= MoveFileExW(renameTemp.c_str(), renamed.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        bestRename = std::min(bestRename, m.Seconds());
    }
    if (!allOk) std::printf("  warning: a restore or a copy failed\n");
    std::printf("  %-44s %9.3f s   %-22s %9.3f s   ratio %5.2f\n",
                "RestoreRegistry (temp copy, flush, replace)", best, "CopyFileW + flush", bestDurable,
                bestDurable > 0 ? best / bestDurable : 0.0);
    std::printf("  for information: bare CopyFileW %.3f s (ratio %.2f), CopyFileW + flush + rename %.3f s;"
                " best of 3\n",
                bestBare, bestBare > 0 ? best / bestBare : 0.0, bestRename);
    DeleteFileW((sys + L"settle.dat").c_str());
    DeleteFileW(renamed.c_str());
    DeleteFileW(plainCopy.c_str());
    DeleteFileW(backup.c_str());
    DeleteFileW((sys + L"config\\regsys.dat").c_str());
}

}  // namespace bench
