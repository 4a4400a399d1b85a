// The dialog class run inside a test process, for what cannot be read from another process under
// Wine: message box icons, the colours answered to WM_CTLCOLORSTATIC, the system menu. The dialog
// takes its backup folder from its own program's drive, so these tests run in a copy of this test
// executable started from the system folder on the test drive (InSystemFolder.*, which skips
// itself in any other run).
#include <gtest/gtest.h>

#include <thread>

#include "layout.h"
#include "repair_tool_dlg.h"
#include "resource.h"
#include "test_support.h"

namespace {

using rt::Layout;

const wchar_t kCaption[] = L"Nimbrel Quarn Registry Restore";
const char kChildFlag[] = "QUARN_RT_IN_SYSTEM_FOLDER";

bool InSystemFolderCopy() {
    const char* flag = getenv(kChildFlag);
    return flag && *flag == '1';
}

Layout Here() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Layout(std::wstring(path, 3));
}

// The main dialog, modal on a thread of its own.
class DialogThread {
public:
    DialogThread() : thread_([this] {
        CQuarnRepairToolDlg dlg;
        result_ = dlg.DoModal();
    }) {}
    ~DialogThread() {
        if (HWND dlg = qt::FindTopWindow(GetCurrentProcessId(), kCaption)) qt::Click(dlg, IDCANCEL);
        thread_.join();
    }
    HWND Window() const { return qt::WaitTopWindow(GetCurrentProcessId(), kCaption); }
    INT_PTR Join() {
        thread_.join();
        thread_ = std::thread([] {});
        return result_;
    }

private:
    INT_PTR result_ = -1;
    std::thread thread_;
};

#define SKIP_UNLESS_IN_SYSTEM_FOLDER() \
    if (!InSystemFolderCopy()) GTEST_SKIP() << "runs in the copy that InProcess.FromTheSystemFolder starts"

TEST(InSystemFolder, BlockedStateShowsAnErrorIcon) {
    SKIP_UNLESS_IN_SYSTEM_FOLDER();
    Layout at = Here();
    qt::RemoveTree(at.backup);
    qt::MessageBoxResponder boxes;
    DialogThread run;
    HWND dlg = run.Window();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(boxes.WaitCount(1));
    auto seen = boxes.Seen();
    EXPECT_EQ(L"Error", seen[0].caption);
    EXPECT_EQ(qt::BoxIcon::Error, seen[0].icon) << qt::ToString(seen[0].icon);
    EXPECT_EQ(dlg, seen[0].owner);
    EXPECT_FALSE(qt::ItemEnabled(dlg, IDOK));
    qt::Click(dlg, IDCANCEL);
    EXPECT_EQ(IDCANCEL, run.Join());
}

TEST(InSystemFolder, BoxesCarryTheirIcons) {
    SKIP_UNLESS_IN_SYSTEM_FOLDER();
    Layout at = Here();
    qt::RemoveTree(at.config);
    at.Create({L"Regsys.dat", L"StartupRegBak.dat", L"LastRegBak.dat"});   // no ExitRegBak.dat
    qt::MessageBoxResponder boxes;
    DialogThread run;
    HWND dlg = run.Window();
    ASSERT_TRUE(dlg);
    auto press = [&](int radio, size_t count) {
        if (radio) SendMessageW(GetDlgItem(dlg, radio), BM_SETCHECK, BST_CHECKED, 0);
        qt::Click(dlg, IDOK);
        EXPECT_TRUE(boxes.WaitCount(count));
        EXPECT_TRUE(qt::WaitUntil([&] { return !IsWindow(dlg) || qt::ItemEnabled(dlg, IDOK); }));
    };
    press(0, 1);
    press(IDC_RADIO_EXIT, 2);
    press(IDC_RADIO_STARTUP, 3);
    EXPECT_EQ(IDOK, run.Join());

    auto seen = boxes.Seen();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(L"Warning", seen[0].caption);
    EXPECT_EQ(qt::BoxIcon::Warning, seen[0].icon) << qt::ToString(seen[0].icon);
    EXPECT_EQ(L"To restore the registry operation failed!", seen[1].text);
    EXPECT_EQ(qt::BoxIcon::Error, seen[1].icon) << qt::ToString(seen[1].icon);
    EXPECT_EQ(L"To restore the registry operation success!", seen[2].text);
    EXPECT_EQ(qt::BoxIcon::Information, seen[2].icon) << qt::ToString(seen[2].icon);
    for (const auto& box : seen) EXPECT_EQ(dlg, box.owner);
    EXPECT_EQ("StartupRegBak.dat", at.Registry());
}

// Controls 1000 and 1331 are answered red; every answer keeps the default brush.
TEST(InSystemFolder, WarningAndStatusAreRed) {
    SKIP_UNLESS_IN_SYSTEM_FOLDER();
    Layout at = Here();
    at.Create();
    DialogThread run;
    HWND dlg = run.Window();
    ASSERT_TRUE(dlg);
    HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        int id;
        bool red;
    } cases[] = {{IDC_STATIC_WARNING, true}, {IDC_STATIC_STATUS, true}, {IDC_RADIO_INSTALLED, false},
                 {IDC_RADIO_EXIT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SetTextColor(dc, RGB(1, 2, 3));
        HWND item = GetDlgItem(dlg, c.id);
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(dlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(item)));
        COLORREF color = GetTextColor(dc);
        EXPECT_EQ(c.red ? RGB(255, 0, 0) : GetSysColor(COLOR_WINDOWTEXT), color);
        SetTextColor(dc, RGB(1, 2, 3));
        auto standard = reinterpret_cast<HBRUSH>(
            DefWindowProcW(dlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(item)));
        EXPECT_EQ(standard, brush);
        EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), brush);
    }
    DeleteDC(dc);
}

TEST(InSystemFolder, SystemMenuEndsWithAbout) {
    SKIP_UNLESS_IN_SYSTEM_FOLDER();
    Layout at = Here();
    at.Create();
    DialogThread run;
    HWND dlg = run.Window();
    ASSERT_TRUE(dlg);
    HMENU menu = GetSystemMenu(dlg, FALSE);
    int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(UINT(IDM_ABOUTBOX), GetMenuItemID(menu, count - 1));
    wchar_t text[64] = {};
    GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(L"&About QuarnRepairTool...", text);
    EXPECT_TRUE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);

    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageW(dlg, WM_QUERYDRAGICON, 0, 0));
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageW(dlg, WM_GETICON, ICON_BIG, 0));

    PostMessageW(dlg, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = qt::WaitTopWindow(GetCurrentProcessId(), L"About QuarnRepairTool");
    ASSERT_TRUE(about);
    std::vector<std::wstring> texts;
    for (HWND c = GetWindow(about, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) texts.push_back(qt::WindowText(c));
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(L"QuarnRepairTool, Version 1.0", texts[1]);
    qt::Click(about, IDOK);
    EXPECT_TRUE(qt::WaitUntil([&] { return !IsWindow(about); }));
    EXPECT_TRUE(IsWindow(dlg)) << "the About box closes on its own";
}

// The wait cursor stays while the handler's message box is up: the mouse moving over the dialog
// does not bring the arrow back; once the handler has ended it does. (Cursor handles belong to
// their process under Wine, so this is checked in the dialog's own process.)
TEST(InSystemFolder, WaitCursorStaysThroughTheBox) {
    SKIP_UNLESS_IN_SYSTEM_FOLDER();
    Layout at = Here();
    at.Create();
    DialogThread run;
    HWND dlg = run.Window();
    ASSERT_TRUE(dlg);
    HWND radio = GetDlgItem(dlg, IDC_RADIO_EXIT);
    // What the system sends to the window under a moving mouse; a child hands it to its dialog.
    // The cursor read back is that of the foreground window's thread, the dialog's.
    auto mouseOver = [&] {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(radio, WM_SETCURSOR, reinterpret_cast<WPARAM>(radio),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), SMTO_NORMAL, 10000, &answer);
        CURSORINFO info{};
        info.cbSize = sizeof(info);
        GetCursorInfo(&info);
        return info.hCursor;
    };
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT), arrow = LoadCursorW(nullptr, IDC_ARROW);
    qt::Click(dlg, IDOK);
    auto box = qt::WaitMessageBox(GetCurrentProcessId());
    ASSERT_TRUE(box);
    EXPECT_EQ(L"Please select the option to restore!", box->text);
    EXPECT_EQ(wait, mouseOver());
    EXPECT_EQ(wait, mouseOver()) << "a second move";
    EXPECT_TRUE(qt::AnswerMessageBox(*box, IDOK));
    EXPECT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDOK); }));
    EXPECT_EQ(arrow, mouseOver());
}

// An application whose map counts the Help command, standing in for the program's own.
class HelpCountingApp : public CWinApp {
public:
    volatile LONG helps = 0;
    void OnHelpCommand() { InterlockedIncrement(&helps); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpCountingApp, CWinApp)
    ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()

// A command the dialog does not map (Help, ID_HELP) goes on to the application's message map,
// where the program's map sends it to the framework's Help; the dialog carries on as it was.
TEST(InSystemFolder, HelpCommandReachesTheApplication) {
    SKIP_UNLESS_IN_SYSTEM_FOLDER();
    Layout at = Here();
    at.Create();
    HelpCountingApp app;
    DialogThread run;
    HWND dlg = run.Window();
    ASSERT_TRUE(dlg);
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
    EXPECT_EQ(1, app.helps);
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_TRUE(qt::ItemEnabled(dlg, IDOK));
    EXPECT_EQ(L"...", qt::ItemText(dlg, IDC_STATIC_STATUS));
}

// Starts this test executable again from the system folder to run the cases above.
TEST(InProcess, FromTheSystemFolder) {
    if (InSystemFolderCopy()) GTEST_SKIP();
    qt::TestDrive drive;
    Layout at(drive.Root());
    qt::MakeDirs(at.system);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring copy = at.system + L"repair_tool_test.exe";
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    const std::wstring report = drive.Path(L"in_system_folder.xml");
    const std::wstring cmd = L"\"" + copy + L"\" --gtest_filter=InSystemFolder.* --gtest_output=xml:" + report;
    qt::Process child;
    ASSERT_TRUE(child.Start(copy, &cmd, nullptr, {L"QUARN_RT_IN_SYSTEM_FOLDER=1"}));
    if (!child.Wait(120000)) child.Kill();
    EXPECT_EQ(0u, child.ExitCode()) << qt::ReadFileBytes(report).value_or("(no report)");
    auto xml = qt::ReadFileBytes(report).value_or("");
    EXPECT_NE(std::string::npos, xml.find("tests=\"6\"")) << xml;
}

}  // namespace
