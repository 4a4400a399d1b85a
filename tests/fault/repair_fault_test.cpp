// The repair tool against faults of its files: a backup another process (or another handle of
// ours) holds open without read sharing, a drive that fills up during the copy, a backup folder or
// backup file that is something else. Each time the registry data file keeps its bytes, no
// temporary file stays, and the answer says what happened; once the dialog is driven for real.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "layout.h"
#include "restore_registry.h"
#include "test_support.h"

namespace {

using qt::Narrow;

using rt::Layout;

const char kOld[] = "OLD";   // what Layout::Create writes as the registry data file

BOOL Restore(const Layout& at, int code) {
    return RestoreRegistryFrom(at.program.c_str(), at.backup.c_str(), code);
}

std::wstring ToolPath(const wchar_t* name) { return qt::ExeDir() + name; }

// Opens path without any sharing, from this process or from a helper process; released when it
// goes out of scope. The helper sets a named event once it holds the file, so the set-up waits for
// that and not for a guess at how long a busy machine takes to start a process.
class Holder {
public:
    Holder(const std::wstring& path, bool otherProcess) {
        if (!otherProcess) {
            handle_ = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle_ == INVALID_HANDLE_VALUE) error_ = "cannot open " + Narrow(path);
            return;
        }
        static LONG serial = 0;
        const std::wstring name = L"quarn-share-holder-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(InterlockedIncrement(&serial));
        held_ = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        const std::wstring cmd = L"share_holder.exe \"" + path + L"\" " + name;
        if (!held_ || !process_.Start(ToolPath(L"share_holder.exe"), &cmd)) {
            error_ = "share_holder.exe could not be started";
            return;
        }
        // Only a safety net against a hung helper; a slow start is waited for.
        const DWORD kSafetyMs = 5 * 60 * 1000;
        HANDLE both[] = {held_, process_.Handle()};
        switch (WaitForMultipleObjects(2, both, FALSE, kSafetyMs)) {
        case WAIT_OBJECT_0: break;
        case WAIT_OBJECT_0 + 1:
            error_ = "share_holder.exe ended with code " + std::to_string(process_.ExitCode()) +
                     " before holding " + Narrow(path);
            break;
        default: error_ = "share_holder.exe did not report holding " + Narrow(path) + " within 5 minutes";
        }
    }
    ~Holder() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        process_.Kill();
        if (held_) CloseHandle(held_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Empty once the file is held; otherwise what went wrong in the set-up.
    const std::string& Error() const { return error_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    HANDLE held_ = nullptr;
    qt::Process process_;
    std::string error_;
};

// Nobody else can open path for reading (checked once, right after the holder reports).
bool Held(const std::wstring& path) {
    SetLastError(0xdeadbeef);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
}

TEST(RepairFaults, BackupHeldWithoutReadSharing) {
    struct Case {
        const char* name;
        int code;
        const wchar_t* held;   // the backup the code copies
    };
    const Case cases[] = {
        {"startup", RESTORE_STARTUP, L"StartupRegBak.dat"},
        {"installed", RESTORE_INSTALLED, L"Regsys.dat"},
        {"newest", RESTORE_NEWEST, L"LastRegBak.dat"},   // no fall-back to an older backup
    };
    qt::TestDrive drive;
    Layout at(drive.Root());
    for (bool otherProcess : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (otherProcess ? ", held by another process" : ", held here"));
            drive.Clear();
            at.Create();
            {
                Holder holder(at.Backup(c.held), otherProcess);
                ASSERT_EQ("", holder.Error()) << "set-up failed";
                ASSERT_TRUE(Held(at.Backup(c.held)));
                EXPECT_FALSE(Restore(at, c.code));
                EXPECT_EQ(kOld, at.Registry());
                EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());
            }
            EXPECT_TRUE(Restore(at, c.code)) << "once it is released";
            EXPECT_EQ(Narrow(c.held), at.Registry());
        }
    }
}

TEST(RepairFaults, BackupFolderOrBackupReplacedByAnotherKind) {
    qt::TestDrive drive;
    Layout at(drive.Root());
    // The backup folder is a file: nothing is restored, and that file stays as it was.
    at.Create();
    qt::RemoveTree(at.backup);
    const std::wstring asFile = at.backup.substr(0, at.backup.size() - 1);
    ASSERT_TRUE(qt::WriteFileBytes(asFile, "not a folder"));
    for (int code = RESTORE_INSTALLED; code <= RESTORE_NEWEST; ++code) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Restore(at, code));
        EXPECT_EQ(kOld, at.Registry());
        EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());
        EXPECT_EQ("not a folder", qt::ReadFileBytes(asFile).value_or("<gone>"));
    }
    // A backup that is a folder (here the newest one): refused, nothing else copied in its place.
    drive.Clear();
    at.Create();
    ASSERT_TRUE(DeleteFileW(at.Backup(L"StartupRegBak.dat").c_str()));
    ASSERT_TRUE(qt::MakeDirs(at.Backup(L"StartupRegBak.dat")));
    ASSERT_TRUE(qt::SetModifiedTime(at.Backup(L"StartupRegBak.dat"), 1800000000));
    for (int code : {RESTORE_STARTUP, RESTORE_NEWEST}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Restore(at, code));
        EXPECT_EQ(kOld, at.Registry());
        EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());
    }
}

// The small tmpfs drive fills up while the backup is copied. The repair suite covers a plain
// backup; here the installed state (its patch files still follow) and the newest backup.
TEST(RepairFaults, DiskFullDuringTheCopy) {
    std::string why;
    const std::wstring root = rt::SmallDriveRoot(&why);
    if (root.empty()) GTEST_SKIP() << why;
    Layout at(root);
    const std::string old(300 * 1024, 'o');
    const std::string big(600 * 1024, 'b');
    struct Case {
        const char* name;
        int code;
        const wchar_t* bigBackup;
    };
    const Case cases[] = {{"installed", RESTORE_INSTALLED, L"Regsys.dat"},
                          {"newest", RESTORE_NEWEST, L"LastRegBak.dat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qt::RemoveTree(root + L"NimbrelQuarn");
        at.Create();
        ASSERT_TRUE(qt::WriteFileBytes(at.registry, old));
        ASSERT_TRUE(qt::WriteFileBytes(at.Backup(c.bigBackup), big));
        ASSERT_TRUE(qt::SetModifiedTime(at.Backup(c.bigBackup), 1800000000));
        ASSERT_TRUE(qt::WriteFileBytes(at.Backup(L"fix.patch"), "fix"));

        EXPECT_FALSE(Restore(at, c.code));
        EXPECT_TRUE(at.Registry() == old) << "registry data file changed";
        std::vector<std::wstring> expected = {L"regsys.dat"};
        if (c.code == RESTORE_INSTALLED) expected.insert(expected.begin(), L"fix.patch");
        EXPECT_EQ(expected, at.ConfigFiles()) << "a temporary file stayed";
    }
    qt::RemoveTree(root + L"NimbrelQuarn");
}

// The real program, started from the system folder, with the chosen backup held open by another
// process: the error box, the dialog ready again with the registry data file untouched; released,
// the same choice restores.
TEST(RepairFaults, DialogReportsAHeldBackupThenRestores) {
    const wchar_t kCaption[] = L"Nimbrel Quarn Registry Restore";
    const int kRadioStartup = 1003;
    qt::TestDrive drive;
    Layout at(drive.Root());
    at.Create();
    std::wstring built = L"Z:";
    for (const char* p = QUARN_REPAIR_TOOL_EXE; *p; ++p) built += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    ASSERT_TRUE(CopyFileW(built.c_str(), at.program.c_str(), FALSE));

    auto holder = std::make_unique<Holder>(at.Backup(L"StartupRegBak.dat"), true);
    ASSERT_EQ("", holder->Error()) << "set-up failed";
    ASSERT_TRUE(Held(at.Backup(L"StartupRegBak.dat")));
    qt::Process tool;
    ASSERT_TRUE(tool.Start(at.program));
    HWND dlg = qt::WaitTopWindow(tool.Pid(), kCaption);
    ASSERT_TRUE(dlg);
    SendMessageW(GetDlgItem(dlg, kRadioStartup), BM_SETCHECK, BST_CHECKED, 0);
    qt::Click(dlg, IDOK);
    auto box = qt::WaitMessageBox(tool.Pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(L"Error", box->caption);
    EXPECT_EQ(L"To restore the registry operation failed!", box->text);
    ASSERT_TRUE(qt::AnswerMessageBox(*box, IDOK));
    EXPECT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDOK); }));
    EXPECT_EQ(kOld, at.Registry());
    EXPECT_EQ(std::vector<std::wstring>{L"regsys.dat"}, at.ConfigFiles());

    holder.reset();
    qt::Click(dlg, IDOK);
    box = qt::WaitMessageBox(tool.Pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(L"Notice", box->caption);
    EXPECT_EQ(L"To restore the registry operation success!", box->text);
    ASSERT_TRUE(qt::AnswerMessageBox(*box, IDOK));
    EXPECT_TRUE(tool.Wait(10000));
    EXPECT_EQ(0u, tool.ExitCode());
    EXPECT_EQ("StartupRegBak.dat", at.Registry());
    if (tool.Running()) tool.Kill();
}

}  // namespace
