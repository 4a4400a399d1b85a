// The product's layout on the test drive: the system folder with the program, the config folder
// with the registry data file, and the backup folder with the four backups.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace rt {

struct Layout {
    explicit Layout(const std::wstring& root)   // root ends with a backslash
        : system(root + L"NimbrelQuarn\\NimbrelQuarn\\"),
          program(system + L"QuarnRepairTool.exe"),
          config(system + L"config\\"),
          backup(config + L"RegBak\\"),
          registry(config + L"regsys.dat") {}

    std::wstring Backup(const wchar_t* name) const { return backup + name; }

    // Config and backup folders, the registry data file "OLD" and the named backups, each holding
    // its own name, last written at base + its index in seconds unless times are given.
    void Create(std::initializer_list<const wchar_t*> backups = {L"Regsys.dat", L"StartupRegBak.dat",
                                                                 L"ExitRegBak.dat", L"LastRegBak.dat"}) const {
        qt::MakeDirs(backup);
        qt::WriteFileBytes(registry, "OLD");
        int64_t t = 1700000000;
        for (const wchar_t* name : backups) {
            qt::WriteFileBytes(Backup(name), qt::Narrow(name));
            qt::SetModifiedTime(Backup(name), t++);
        }
    }

    std::string Registry() const { return qt::ReadFileBytes(registry).value_or("<missing>"); }

    // The config folder's own files (no temporary file may stay beside the registry data file).
    std::vector<std::wstring> ConfigFiles() const {
        std::vector<std::wstring> files;
        for (const auto& e : qt::ListTree(config))
            if (e.find(L'\\') == std::wstring::npos && e != L"RegBak") files.push_back(e);
        return files;
    }

    std::wstring system, program, config, backup, registry;
};

// The small tmpfs drive the launcher mounts for disk-full cases, as "Y:\"; empty, with the reason
// in why, when none is configured or it could not be mounted.
inline std::wstring SmallDriveRoot(std::string* why) {
    const char* small = getenv("QUARN_TEST_SMALL_DRIVE");
    if (!small || !*small) {
        *why = "no small drive configured";
        return {};
    }
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(small[0])) + L":\\";
    ULARGE_INTEGER total{};
    if (!GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr) || total.QuadPart > 4 * 1024 * 1024) {
        *why = std::string("small drive ") + small + ": could not be mounted (needs root); case not run";
        return {};
    }
    return root;
}

}  // namespace rt
