// The product's layout on the test drive: the system folder with the program, the config folder
// with the registry data file, and the backup folder with the four backups.
#pragma once

#include <string>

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

    std::wstring system, program, config, backup, registry;
};

}  // namespace rt
