// The restore on real files on the test drive: which backup lands in the registry data file, and
// that a refused or failed restore leaves it byte for byte as it was, with no temporary file left.
#include <gtest/gtest.h>

#include <map>

#include "layout.h"
#include "restore_registry.h"
#include "test_support.h"

namespace {

using rt::Layout;

struct RestoreCase {
    const char* name;
    int code;
    std::map<std::wstring, int64_t> backups;   // name -> last-write time (UTC seconds)
    BOOL expected;
    const char* registryAfter;                 // "OLD" when untouched
};

const int64_t T = 1700000000;

const RestoreCase kCases[] = {
    {"installed", 0, {{L"Regsys.dat", T}}, TRUE, "Regsys.dat"},
    {"startup", 1, {{L"StartupRegBak.dat", T}, {L"LastRegBak.dat", T + 9}}, TRUE, "StartupRegBak.dat"},
    {"exit", 2, {{L"ExitRegBak.dat", T}, {L"LastRegBak.dat", T + 9}}, TRUE, "ExitRegBak.dat"},
    {"last", 3, {{L"LastRegBak.dat", T}, {L"StartupRegBak.dat", T + 9}}, TRUE, "LastRegBak.dat"},
    {"newest is exit", 4,
     {{L"LastRegBak.dat", T}, {L"ExitRegBak.dat", T + 20}, {L"StartupRegBak.dat", T + 10}}, TRUE, "ExitRegBak.dat"},
    {"newest is startup", 4,
     {{L"LastRegBak.dat", T + 10}, {L"ExitRegBak.dat", T}, {L"StartupRegBak.dat", T + 20}}, TRUE, "StartupRegBak.dat"},
    {"newest is last", 4,
     {{L"LastRegBak.dat", T + 20}, {L"ExitRegBak.dat", T + 10}, {L"StartupRegBak.dat", T}}, TRUE, "LastRegBak.dat"},
    {"same second: last wins", 4,
     {{L"LastRegBak.dat", T}, {L"ExitRegBak.dat", T}, {L"StartupRegBak.dat", T}}, TRUE, "LastRegBak.dat"},
    {"same second without last: exit wins", 4,
     {{L"ExitRegBak.dat", T}, {L"StartupRegBak.dat", T}}, TRUE, "ExitRegBak.dat"},
    {"only startup", 4, {{L"StartupRegBak.dat", T}}, TRUE, "StartupRegBak.dat"},
    {"newest without startup", 4, {{L"LastRegBak.dat", T + 5}, {L"ExitRegBak.dat", T + 9}}, FALSE, "OLD"},
    {"chosen backup missing", 1, {{L"LastRegBak.dat", T}, {L"ExitRegBak.dat", T}}, FALSE, "OLD"},
    {"installed backup missing", 0, {{L"StartupRegBak.dat", T}}, FALSE, "OLD"},
    {"code below range", -1, {{L"Regsys.dat", T}, {L"StartupRegBak.dat", T}}, FALSE, "OLD"},
    {"code above range", 5, {{L"Regsys.dat", T}, {L"StartupRegBak.dat", T}}, FALSE, "OLD"},
};

TEST(Restore, CopiesTheChosenBackup) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    for (const RestoreCase& c : kCases) {
        SCOPED_TRACE(c.name);
        drive.Clear();
        qt::MakeDirs(at.backup);
        qt::WriteFileBytes(at.registry, "OLD");
        for (const auto& [name, time] : c.backups) {
            ASSERT_TRUE(qt::WriteFileBytes(at.Backup(name.c_str()), qt::Narrow(name)));
            ASSERT_TRUE(qt::SetModifiedTime(at.Backup(name.c_str()), time));
        }
        const auto before = qt::ListTree(drive.Root());
        EXPECT_EQ(c.expected, RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), c.code));
        EXPECT_EQ(c.registryAfter, at.Registry());
        EXPECT_EQ(before, qt::ListTree(drive.Root())) << "files added or removed";
    }
}

TEST(Restore, MissingBackupFolderTouchesNothing) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    qt::MakeDirs(at.config);
    qt::WriteFileBytes(at.registry, "OLD");
    for (int code = 0; code <= 4; ++code)
        EXPECT_FALSE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), code)) << code;
    EXPECT_EQ("OLD", at.Registry());
    EXPECT_EQ(std::vector<std::wstring>({L"NimbrelQuarn", L"NimbrelQuarn\\NimbrelQuarn",
                                         L"NimbrelQuarn\\NimbrelQuarn\\config",
                                         L"NimbrelQuarn\\NimbrelQuarn\\config\\regsys.dat"}),
              qt::ListTree(drive.Root()));
}

TEST(Restore, CreatesAMissingRegistryFile) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    DeleteFileW(at.registry.c_str());
    EXPECT_TRUE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), 1));
    EXPECT_EQ("StartupRegBak.dat", at.Registry());
}

// The installed state brings the patch files directly in the backup folder, overwriting those of
// the same name; folders named *.patch and patch files in subfolders stay behind.
TEST(Restore, InstalledCopiesPatchFiles) {
    struct Case {
        const char* name;
        std::vector<std::wstring> patches;
    };
    const Case cases[] = {{"none", {}}, {"one", {L"a.patch"}}, {"two", {L"a.patch", L"b.patch"}}};
    qt::TestDrive drive;
    Layout at(drive.Root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Clear();
        at.Create();
        qt::MakeDirs(at.Backup(L"dir.patch"));
        qt::MakeDirs(at.Backup(L"sub"));
        qt::WriteFileBytes(at.Backup(L"sub\\deep.patch"), "deep");
        qt::WriteFileBytes(at.config + L"a.patch", "stale");
        for (const auto& p : c.patches) qt::WriteFileBytes(at.Backup(p.c_str()), "new " + qt::Narrow(p));

        EXPECT_TRUE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), 0));
        EXPECT_EQ("Regsys.dat", at.Registry());
        std::vector<std::wstring> expected = {L"RegBak", L"a.patch", L"regsys.dat"};
        if (c.patches.size() > 1) expected.insert(expected.begin() + 2, L"b.patch");
        std::vector<std::wstring> top;
        for (const auto& e : qt::ListTree(at.config))
            if (e.find(L'\\') == std::wstring::npos) top.push_back(e);
        EXPECT_EQ(expected, top);
        EXPECT_EQ(c.patches.empty() ? "stale" : "new a.patch",
                  qt::ReadFileBytes(at.config + L"a.patch").value_or(""));
        if (c.patches.size() > 1) {
            EXPECT_EQ("new b.patch", qt::ReadFileBytes(at.config + L"b.patch").value_or(""));
        }
    }
}

// A program outside the system folder restores into a config folder next to itself; without one
// the restore fails, but the installed state still brings its patch files (the folder is made).
TEST(Restore, MissingConfigFolder) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    // Two patch files: given a single file and a folder it has to make, Wine's shell does not copy
    // the file into it as Windows does.
    qt::WriteFileBytes(at.Backup(L"a.patch"), "A");
    qt::WriteFileBytes(at.Backup(L"b.patch"), "B");
    const std::wstring program = drive.Path(L"Elsewhere\\QuarnRepairTool.exe");
    qt::MakeDirs(drive.Path(L"Elsewhere"));

    EXPECT_FALSE(RestoreRegistryFrom(program.c_str(), at.backup.c_str(), 1));
    EXPECT_EQ(std::vector<std::wstring>{}, qt::ListTree(drive.Path(L"Elsewhere")));

    EXPECT_FALSE(RestoreRegistryFrom(program.c_str(), at.backup.c_str(), 0));
    EXPECT_EQ(std::vector<std::wstring>({L"config", L"config\\a.patch", L"config\\b.patch"}),
              qt::ListTree(drive.Path(L"Elsewhere")));
    EXPECT_EQ("OLD", at.Registry());
}

// A copy over an existing read-only, hidden or system file is refused by the platform; the restore
// refuses it up front, every code, and leaves its bytes and attributes as they were.
TEST(Restore, ReadOnlyHiddenOrSystemRegistryFileIsLeftAlone) {
    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY},
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    qt::TestDrive drive;
    Layout at(drive.Root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Clear();
        at.Create();
        ASSERT_TRUE(SetFileAttributesW(at.registry.c_str(), c.attributes));
        const DWORD before = GetFileAttributesW(at.registry.c_str());
        ASSERT_EQ(c.attributes, before & c.attributes) << "attribute does not stick here";
        for (int code = 0; code <= 4; ++code) {
            SetLastError(0xdeadbeef);
            EXPECT_FALSE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), code)) << code;
            if (code != RESTORE_INSTALLED) {   // its patch file search comes after
                EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError()) << code;
            }
        }
        EXPECT_EQ(before, GetFileAttributesW(at.registry.c_str()));
        EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());
        SetFileAttributesW(at.registry.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ("OLD", at.Registry());
    }
}

TEST(Restore, RegistryFileHeldOpenIsLeftAlone) {
    // With delete sharing as well the file passes every check before the copy, and it is the
    // replacing move, after a complete copy, that the open file refuses.
    const DWORD shares[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    for (DWORD share : shares) {
        SCOPED_TRACE(share);
        HANDLE held = CreateFileW(at.registry.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), 1));
        // Without delete sharing the probe before the copy is refused; with it, the move is.
        EXPECT_EQ(DWORD(share & FILE_SHARE_DELETE ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION), GetLastError());
        CloseHandle(held);
        EXPECT_EQ("OLD", at.Registry());
        EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());
    }
    EXPECT_TRUE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), 1)) << "once it is closed";
    EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles()) << "no temporary file left";
}

TEST(Restore, ProgramPathTooLongTouchesNothing) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    // folder + "config\regsys.dat" would need 260 characters or more
    std::wstring program = drive.Root() + std::wstring(240, L'd') + L"\\QuarnRepairTool.exe";
    const auto before = qt::ListTree(drive.Root());
    for (int code = 0; code <= 4; ++code)
        EXPECT_FALSE(RestoreRegistryFrom(program.c_str(), at.backup.c_str(), code)) << code;
    EXPECT_EQ(before, qt::ListTree(drive.Root()));
    EXPECT_EQ("OLD", at.Registry());
}

// The temporary file is made in the config folder, and GetTempFileNameW takes a folder of at most
// MAX_PATH - 14 characters (Wine would take more and overrun the name): at the limit the restore
// works, one character over it refuses before anything is touched, patch files included.
TEST(Restore, ConfigFolderAtTheTemporaryFileLimit) {
    qt::TestDrive drive;
    Layout at(drive.Root());   // the backups stay at their fixed place
    for (size_t configLength : {size_t(MAX_PATH - 14), size_t(MAX_PATH - 13)}) {
        const bool fits = configLength <= MAX_PATH - 14;
        SCOPED_TRACE(configLength);
        drive.Clear();
        at.Create();
        qt::WriteFileBytes(at.Backup(L"fix.patch"), "fix");
        std::wstring folder = drive.Root() + std::wstring(200, L'a') + L"\\";
        folder += std::wstring(configLength - wcslen(L"config\\") - folder.size() - 1, L'b') + L"\\";
        const std::wstring config = folder + L"config\\";
        ASSERT_EQ(configLength, config.size());
        ASSERT_TRUE(qt::MakeDirs(config));
        ASSERT_TRUE(qt::WriteFileBytes(config + L"regsys.dat", "OLD"));
        const std::wstring program = folder + L"QuarnRepairTool.exe";
        const auto before = qt::ListTree(drive.Root());
        for (int code = 0; code <= 4; ++code) {
            if (fits && code != RESTORE_STARTUP) continue;
            EXPECT_EQ(fits, RestoreRegistryFrom(program.c_str(), at.backup.c_str(), code) != FALSE) << code;
        }
        EXPECT_EQ(fits ? "StartupRegBak.dat" : "OLD", qt::ReadFileBytes(config + L"regsys.dat").value_or(""));
        EXPECT_EQ(before, qt::ListTree(drive.Root())) << "files added or removed";
    }
}

// A restore killed mid-copy leaves its temporary file beside the registry data file; the next
// restore removes it. Only names our temporary naming makes ("~qr", one to four hex digits, ".tmp")
// go: other files, folders and near misses stay.
TEST(Restore, NextRestoreRemovesOurStaleTemporaryFiles) {
    const wchar_t* ours[] = {L"~qr1.tmp", L"~qrA3F.tmp", L"~qr12ab.tmp", L"~qrFFFF.TMP"};
    const wchar_t* others[] = {L"~qr12345.tmp", L"~qr.tmp", L"~qrG1.tmp", L"~qr1.tmp.bak", L"x~qr1.tmp",
                               L"~qr1.tmpx", L"qr1.tmp", L"~qr 1.tmp", L"~rs1.tmp", L"a.patch", L"notes.txt"};
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    for (const wchar_t* name : ours) ASSERT_TRUE(qt::WriteFileBytes(at.config + name, "partial copy"));
    ASSERT_TRUE(SetFileAttributesW((at.config + L"~qr1.tmp").c_str(), FILE_ATTRIBUTE_READONLY));
    for (const wchar_t* name : others) ASSERT_TRUE(qt::WriteFileBytes(at.config + name, "keep"));
    ASSERT_TRUE(qt::MakeDirs(at.config + L"~qr2.tmp"));
    ASSERT_TRUE(qt::WriteFileBytes(at.config + L"~qr2.tmp\\inside", "keep"));

    EXPECT_TRUE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), RESTORE_STARTUP));
    EXPECT_EQ("StartupRegBak.dat", at.Registry());
    for (const wchar_t* name : ours) EXPECT_FALSE(qt::FileExists(at.config + name)) << qt::Narrow(name);
    for (const wchar_t* name : others)
        EXPECT_EQ("keep", qt::ReadFileBytes(at.config + name).value_or("<gone>")) << qt::Narrow(name);
    EXPECT_EQ("keep", qt::ReadFileBytes(at.config + L"~qr2.tmp\\inside").value_or("<gone>"));
}

// The result is that of the "Regsys.dat" copy alone: a patch file that cannot be read (held open
// without sharing) does not turn a good restore into a failure.
TEST(Restore, InstalledStateWithAPatchThatCannotBeCopied) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    ASSERT_TRUE(qt::WriteFileBytes(at.Backup(L"a.patch"), "A"));
    HANDLE held = CreateFileW(at.Backup(L"a.patch").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    qt::MessageBoxResponder boxes;   // the shell may report its failure in a box of its own
    EXPECT_TRUE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), RESTORE_INSTALLED));
    CloseHandle(held);
    EXPECT_EQ("Regsys.dat", at.Registry());
    EXPECT_FALSE(qt::FileExists(at.config + L"a.patch"));
}

// The copy carries the backup's attributes; a read-only backup still restores (its copy is
// flushed before it replaces the registry data file).
TEST(Restore, ReadOnlyBackupRestores) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    ASSERT_TRUE(SetFileAttributesW(at.Backup(L"ExitRegBak.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), RESTORE_EXIT));
    EXPECT_EQ("ExitRegBak.dat", at.Registry());
    EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());
    SetFileAttributesW(at.Backup(L"ExitRegBak.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(at.registry.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Wine's own copy truncates an existing destination when the disk fills; the restore must leave
// the registry data file whole. Needs a real small drive (a tmpfs the launcher mounts).
TEST(Restore, DiskFullLeavesRegistryFileWhole) {
    std::string why;
    const std::wstring root = rt::SmallDriveRoot(&why);
    if (root.empty()) GTEST_SKIP() << why;
    Layout at(root);
    qt::RemoveTree(root + L"NimbrelQuarn");
    ASSERT_TRUE(qt::MakeDirs(at.backup));
    const std::string old(300 * 1024, 'o');
    const std::string big(600 * 1024, 'b');
    ASSERT_TRUE(qt::WriteFileBytes(at.registry, old));
    ASSERT_TRUE(qt::WriteFileBytes(at.Backup(L"LastRegBak.dat"), big));

    SetLastError(0xdeadbeef);
    EXPECT_FALSE(RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), 3));
    EXPECT_TRUE(at.Registry() == old) << "registry data file changed";
    EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());
    // The drive really fills up: a plain copy over the file loses its old content.
    EXPECT_FALSE(CopyFileW(at.Backup(L"LastRegBak.dat").c_str(), at.registry.c_str(), FALSE));
    EXPECT_FALSE(at.Registry() == old);
    qt::RemoveTree(root + L"NimbrelQuarn");
}

}  // namespace
