// The built program started from the system folder on the test drive and driven as a user would:
// posted clicks, its message boxes read and answered from outside.
#include <gtest/gtest.h>

#include <iostream>

#include "layout.h"
#include "resource.h"
#include "test_support.h"
#include "tool_path.h"

namespace {

using rt::Layout;

const wchar_t kCaption[] = L"Nimbrel Quarn Registry Restore";
const wchar_t kNotFound[] =
    L"Nimbrel Quarn backup files can not be found. Please make sure the repair tool is located in "
    L"the Nimbrel Quarn system folder !";
const wchar_t kBusy[] = L"Being selected into the operation, please wait...";
const wchar_t kAboutCaption[] = L"About QuarnRepairTool";

// Mouse input through the system's input queue, as a user's hand gives it: a disabled window
// does not get it.
void MouseClick(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

class RepairToolDialog : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CopyFileW(rt::BuiltToolPath().c_str(), Install().c_str(), FALSE)); }
    void TearDown() override {
        if (tool_.Running()) tool_.Kill();
    }

    std::wstring Install() {
        qt::MakeDirs(at_.system);
        return at_.program;
    }

    // Starts the program and waits for its dialog (after any box raised while it opens).
    void Start() { ASSERT_TRUE(tool_.Start(at_.program)); }
    HWND Dialog() { return qt::WaitTopWindow(tool_.Pid(), kCaption); }
    void Check(HWND dlg, int id) { SendMessageW(GetDlgItem(dlg, id), BM_SETCHECK, BST_CHECKED, 0); }
    void ExpectBox(const wchar_t* caption, const wchar_t* text) {
        auto box = qt::WaitMessageBox(tool_.Pid());
        ASSERT_TRUE(box) << "no message box";
        EXPECT_EQ(caption, box->caption);
        EXPECT_EQ(text, box->text);
        EXPECT_TRUE(qt::AnswerMessageBox(*box, IDOK));
    }
    void ExpectEnds() {
        ASSERT_TRUE(tool_.Wait(10000)) << "program did not end";
        EXPECT_EQ(0u, tool_.ExitCode());
    }

    qt::TestDrive drive_;
    Layout at_{drive_.Root()};
    qt::Process tool_;
};

// Missing, or anything but exactly a plain folder: error, OK disabled for good, Cancel ends.
TEST_F(RepairToolDialog, BlockedWithoutAPlainBackupFolder) {
    struct Case {
        const char* name;
        DWORD attributes;   // 0: no folder; INVALID_FILE_ATTRIBUTES: a file of that name
    } cases[] = {
        {"missing", 0},
        {"a file", INVALID_FILE_ATTRIBUTES},
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"read-only", FILE_ATTRIBUTE_READONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at_.Create();
        qt::RemoveTree(at_.backup);
        if (c.attributes == INVALID_FILE_ATTRIBUTES) {
            qt::WriteFileBytes(at_.backup.substr(0, at_.backup.size() - 1), "not a folder");
        } else if (c.attributes) {
            qt::MakeDirs(at_.backup);
            ASSERT_TRUE(SetFileAttributesW(at_.backup.c_str(), c.attributes));
            if (GetFileAttributesW(at_.backup.c_str()) != (c.attributes | FILE_ATTRIBUTE_DIRECTORY)) {
                // Wine keeps no read-only attribute on folders.
                std::cout << "[   NOTE   ] " << c.name << ": attribute does not stick on a folder here; row not run\n";
                qt::RemoveTree(at_.config);
                continue;
            }
        }
        Start();
        ExpectBox(L"Error", kNotFound);
        HWND dlg = Dialog();
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(qt::ItemEnabled(dlg, IDOK));
        EXPECT_EQ(L"...", qt::ItemText(dlg, IDC_STATIC_STATUS));
        qt::Click(dlg, IDCANCEL);
        ExpectEnds();
        EXPECT_EQ("OLD", at_.Registry());
        SetFileAttributesW(at_.backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        qt::RemoveTree(at_.config);
    }
}

TEST_F(RepairToolDialog, OkWithoutAChoiceWarns) {
    at_.Create();
    Start();
    HWND dlg = Dialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(qt::ItemEnabled(dlg, IDOK));
    EXPECT_EQ(L"...", qt::ItemText(dlg, IDC_STATIC_STATUS));
    qt::Click(dlg, IDOK);
    auto box = qt::WaitMessageBox(tool_.Pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(L"Warning", box->caption);
    EXPECT_EQ(L"Please select the option to restore!", box->text);
    EXPECT_EQ(dlg, box->owner);
    // Busy while the box is up.
    EXPECT_FALSE(qt::ItemEnabled(dlg, IDOK));
    EXPECT_EQ(kBusy, qt::ItemText(dlg, IDC_STATIC_STATUS));
    EXPECT_TRUE(qt::AnswerMessageBox(*box, IDOK));
    EXPECT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDOK); }));
    EXPECT_EQ(L"", qt::ItemText(dlg, IDC_STATIC_STATUS));
    EXPECT_EQ("OLD", at_.Registry());
    qt::Click(dlg, IDCANCEL);
    ExpectEnds();
}

// The About box is modal to the dialog: owned by it, the dialog disabled beneath it (a click on
// its OK reaches nothing, so no restore and no second About can start), enabled and active again
// once it is closed.
TEST_F(RepairToolDialog, AboutBoxIsModalToTheDialog) {
    at_.Create();
    Start();
    HWND dlg = Dialog();
    ASSERT_TRUE(dlg);
    // What choosing "About QuarnRepairTool..." in the system menu sends (another process cannot
    // open the menu).
    PostMessageW(dlg, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = qt::WaitTopWindow(tool_.Pid(), kAboutCaption);
    ASSERT_TRUE(about);
    EXPECT_EQ(dlg, GetWindow(about, GW_OWNER));
    EXPECT_FALSE(IsWindowEnabled(dlg));
    EXPECT_EQ(about, GetForegroundWindow());

    // Clicks are handled in order: once the About box has taken its own OK click, the click on
    // the dialog's OK before it has been dealt with, and no warning box came of it.
    MouseClick(GetDlgItem(dlg, IDOK));
    MouseClick(GetDlgItem(about, IDOK));
    ASSERT_TRUE(qt::WaitUntil([&] { return !IsWindow(about); })) << "the About box took no click";
    EXPECT_FALSE(qt::FindMessageBox(tool_.Pid())) << "the dialog beneath the About box took a click";
    EXPECT_FALSE(qt::FindTopWindow(tool_.Pid(), kAboutCaption));

    EXPECT_TRUE(IsWindowEnabled(dlg));
    EXPECT_TRUE(qt::WaitUntil([&] { return GetForegroundWindow() == dlg; })) << "focus not back";
    // The same click now reaches the dialog.
    MouseClick(GetDlgItem(dlg, IDOK));
    ExpectBox(L"Warning", L"Please select the option to restore!");
    EXPECT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDOK); }));
    qt::Click(dlg, IDCANCEL);
    ExpectEnds();
    EXPECT_EQ("OLD", at_.Registry());
}

// With the product running (its mutex held) the dialog still opens and restores.
TEST_F(RepairToolDialog, SuccessReportsAndEnds) {
    at_.Create();
    HANDLE product = CreateMutexW(nullptr, TRUE, L"NimbrelQuarn");
    ASSERT_TRUE(product);
    Start();
    HWND dlg = Dialog();
    ASSERT_TRUE(dlg);
    Check(dlg, IDC_RADIO_STARTUP);
    qt::Click(dlg, IDOK);
    ExpectBox(L"Notice", L"To restore the registry operation success!");
    ExpectEnds();
    EXPECT_EQ("StartupRegBak.dat", at_.Registry());
    CloseHandle(product);
}

TEST_F(RepairToolDialog, FailureKeepsTheChoice) {
    at_.Create({L"Regsys.dat", L"StartupRegBak.dat", L"LastRegBak.dat"});   // no ExitRegBak.dat
    Start();
    HWND dlg = Dialog();
    ASSERT_TRUE(dlg);
    Check(dlg, IDC_RADIO_EXIT);
    qt::Click(dlg, IDOK);
    ExpectBox(L"Error", L"To restore the registry operation failed!");
    EXPECT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDOK); }));
    EXPECT_EQ(L"", qt::ItemText(dlg, IDC_STATIC_STATUS));
    EXPECT_EQ(BST_CHECKED, SendMessageW(GetDlgItem(dlg, IDC_RADIO_EXIT), BM_GETCHECK, 0, 0));
    EXPECT_EQ("OLD", at_.Registry());
    qt::Click(dlg, IDCANCEL);
    ExpectEnds();
    EXPECT_EQ("OLD", at_.Registry());
}

// "Last used" restores the newest backup (code 4), not LastRegBak.dat alone (code 3).
TEST_F(RepairToolDialog, LastUsedRestoresTheNewest) {
    at_.Create({L"LastRegBak.dat", L"StartupRegBak.dat", L"ExitRegBak.dat"});   // Exit newest
    Start();
    HWND dlg = Dialog();
    ASSERT_TRUE(dlg);
    Check(dlg, IDC_RADIO_LASTUSED);
    qt::Click(dlg, IDOK);
    ExpectBox(L"Notice", L"To restore the registry operation success!");
    ExpectEnds();
    EXPECT_EQ("ExitRegBak.dat", at_.Registry());
}

TEST_F(RepairToolDialog, InstalledStateBringsPatchFiles) {
    at_.Create();
    qt::WriteFileBytes(at_.Backup(L"fix.patch"), "fix");
    Start();
    HWND dlg = Dialog();
    ASSERT_TRUE(dlg);
    Check(dlg, IDC_RADIO_INSTALLED);
    qt::Click(dlg, IDOK);
    ExpectBox(L"Notice", L"To restore the registry operation success!");
    ExpectEnds();
    EXPECT_EQ("Regsys.dat", at_.Registry());
    EXPECT_EQ("fix", qt::ReadFileBytes(at_.config + L"fix.patch").value_or("<missing>"));
}

}  // namespace
