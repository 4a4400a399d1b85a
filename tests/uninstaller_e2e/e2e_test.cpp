// Uninstall as a user meets it: started from the product's drive, it relocates itself to the temp
// folder, shows its dialog there and removes the product. Everything is driven through the
// program's windows from this process, with posted messages only.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "test_support.h"

namespace {

const wchar_t kCaption[] = L"Nimbrel Quarn Uninstall";
const DWORD kStatus = 1001;

using ut::ExitCodeWithin;
using ut::OwnedHandle;

std::vector<std::wstring> Split(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> out;
    for (int i = 0; argv && i < count; ++i) out.push_back(argv[i]);
    LocalFree(argv);
    return out;
}

class UninstallerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ut::EndLeftoverProcesses();
        targets_.Remove();
        ut::DeleteDetectorRunValue();
        DeleteFileW(ut::RelocatedCopyPath().c_str());
        root_ = drive_.Path(L"NimbrelQuarn");
        program_ = root_ + L"\\Uninstall.exe";
    }
    void TearDown() override {
        ut::EndLeftoverProcesses();
        targets_.Remove();
        ut::DeleteDetectorRunValue();
    }

    // The product's drive: nested folders, a read-only and a hidden file, the system folder, the
    // drive-root starter and the uninstaller itself inside the install root.
    void LayOutDrive() {
        const wchar_t* dirs[] = {L"NimbrelQuarn\\NimbrelQuarn\\config\\RegBak", L"NimbrelQuarn\\data\\deep\\er"};
        for (const wchar_t* d : dirs) ASSERT_TRUE(qt::MakeDirs(drive_.Path(d)));
        const wchar_t* files[] = {
            L"NimbrelQuarn\\NimbrelQuarn\\QuarnRepairTool.exe",
            L"NimbrelQuarn\\NimbrelQuarn\\config\\regsys.dat",
            L"NimbrelQuarn\\NimbrelQuarn\\config\\RegBak\\Regsys.dat",
            L"NimbrelQuarn\\data\\deep\\er\\leaf.bin",
            L"NimbrelQuarn\\data\\readonly.txt",
            L"NimbrelQuarn\\data\\hidden.txt",
            L"StartQuarn.exe",
        };
        for (const wchar_t* f : files) ASSERT_TRUE(qt::WriteFileBytes(drive_.Path(f), "content"));
        SetFileAttributesW(drive_.Path(L"NimbrelQuarn\\data\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        SetFileAttributesW(drive_.Path(L"NimbrelQuarn\\data\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
        ASSERT_TRUE(CopyFileW(ut::UninstallExe().c_str(), program_.c_str(), FALSE));
    }

    // The host side: fixed targets, the detector and its Run value.
    void LayOutHost() {
        targets_.Create();
        ASSERT_TRUE(targets_.AllThere());
        ASSERT_TRUE(detector_.Start(ut::Tool(L"QuarnDetect.exe")));
        ASSERT_TRUE(ut::SetDetectorRunValue(L"C:\\Program Files\\NimbrelQuarn\\QuarnDetect.exe"));
    }

    // Starts the uninstaller from the drive as a user does (no arguments) and waits for the first
    // instance to end; it must end at once with 0.
    void StartFromDrive(const std::vector<std::wstring>& env = {}) {
        qt::Process first;
        ASSERT_TRUE(first.Start(program_, nullptr, nullptr, env));
        ASSERT_TRUE(first.Wait(15000));
        ASSERT_EQ(0u, first.ExitCode());
    }

    // The relocated copy, opened so that its exit code can be read after it has gone.
    void OpenRelocatedCopy() {
        const DWORD pid = ut::WaitRelocatedCopy();
        ASSERT_NE(0u, pid);
        copyPid_ = pid;
        copy_.h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
        ASSERT_TRUE(copy_.h);
    }

    HWND WaitDialog() { return qt::WaitTopWindow(copyPid_, kCaption, L"#32770", 15000); }

    // Presses Uninstall, answers Yes, and returns the result box.
    std::optional<qt::SeenBox> UninstallAndWaitResult(HWND dlg) {
        qt::Click(dlg, IDOK);
        auto question = qt::WaitMessageBox(copyPid_);
        if (!question) return std::nullopt;
        EXPECT_EQ(L"Question", question->caption);
        EXPECT_EQ(L"Do you want to uninstall Nimbrel Quarn?", question->text);
        EXPECT_EQ(dlg, question->owner);
        if (!qt::AnswerMessageBox(*question, IDYES)) return std::nullopt;
        return qt::WaitMessageBox(copyPid_, 120000);
    }

    void ExitAndExpectZero(HWND dlg) {
        qt::Click(dlg, IDCANCEL);
        EXPECT_EQ(0u, ExitCodeWithin(copy_.h, 15000));
    }

    qt::TestDrive drive_;
    ut::FixedTargets targets_ = ut::ProductTargets();
    qt::Process detector_;
    std::wstring root_, program_;
    DWORD copyPid_ = 0;
    OwnedHandle copy_;
};

TEST_F(UninstallerEndToEnd, RemovesTheProductFromTheHostAndTheDrive) {
    LayOutDrive();
    LayOutHost();
    StartFromDrive();
    OpenRelocatedCopy();

    // The copy runs from the temp folder with the command line the first instance formed.
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    ASSERT_TRUE(QueryFullProcessImageNameW(copy_.h, 0, image, &size));
    EXPECT_EQ(0, lstrcmpiW(ut::RelocatedCopyPath().c_str(), image)) << qt::Narrow(image);
    std::wstring commandLine = ut::ProcessCommandLine(copyPid_);
    std::vector<std::wstring> args = Split(commandLine);
    ASSERT_EQ(4u, args.size()) << qt::Narrow(commandLine);
    EXPECT_EQ(L' ', commandLine[0]);
    EXPECT_EQ(L"", args[0]);
    EXPECT_EQ(L"/tmp", args[1]);
    EXPECT_EQ(std::wstring::npos, args[2].find_first_not_of(L"0123456789")) << qt::Narrow(args[2]);
    EXPECT_NE(L"0", args[2]) << "a real handle on the first instance";
    EXPECT_EQ(root_, args[3]);

    HWND dlg = WaitDialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(L"&Uninstall", qt::ItemText(dlg, IDOK));
    EXPECT_EQ(L"&Exit", qt::ItemText(dlg, IDCANCEL));
    EXPECT_EQ(L"...", qt::ItemText(dlg, kStatus));

    auto result = UninstallAndWaitResult(dlg);
    ASSERT_TRUE(result);
    EXPECT_EQ(L"Notice", result->caption);
    EXPECT_EQ(L"Uninstall success!", result->text);
    EXPECT_EQ(nullptr, result->owner);
    EXPECT_TRUE(detector_.Wait(5000));
    EXPECT_EQ(0u, detector_.ExitCode()) << "terminated by the uninstaller";
    EXPECT_FALSE(ut::DetectorRunValueExists());
    EXPECT_EQ(L"Uninstall success!", qt::ItemText(dlg, kStatus));
    ASSERT_TRUE(qt::AnswerMessageBox(*result, IDOK));
    EXPECT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDCANCEL); }));
    EXPECT_FALSE(qt::ItemEnabled(dlg, IDOK));
    ExitAndExpectZero(dlg);

    EXPECT_TRUE(targets_.AllGone());
    EXPECT_FALSE(qt::FileExists(root_));
    EXPECT_FALSE(qt::FileExists(drive_.Path(L"StartQuarn.exe")));
    EXPECT_TRUE(qt::FileExists(ut::RelocatedCopyPath())) << "the relocated copy stays";
}

TEST_F(UninstallerEndToEnd, AnsweringNoStopsAndDeletesNothing) {
    LayOutDrive();
    LayOutHost();
    std::vector<std::wstring> before = qt::ListTree(drive_.Root());
    // A copy left by an earlier run is overwritten.
    ASSERT_TRUE(qt::WriteFileBytes(ut::RelocatedCopyPath(), "stale copy"));
    StartFromDrive();
    OpenRelocatedCopy();
    HWND dlg = WaitDialog();
    ASSERT_TRUE(dlg);
    for (int press = 0; press < 2; ++press) {
        qt::Click(dlg, IDOK);
        auto question = qt::WaitMessageBox(copyPid_);
        ASSERT_TRUE(question);
        EXPECT_EQ(L"Question", question->caption);
        ASSERT_TRUE(qt::AnswerMessageBox(*question, IDNO));
    }
    Sleep(300);
    EXPECT_FALSE(qt::FindMessageBox(copyPid_));
    EXPECT_TRUE(detector_.Running());
    EXPECT_TRUE(ut::DetectorRunValueExists());
    EXPECT_TRUE(targets_.AllThere());
    EXPECT_EQ(before, qt::ListTree(drive_.Root()));
    EXPECT_TRUE(qt::ItemEnabled(dlg, IDOK));
    EXPECT_EQ(L"...", qt::ItemText(dlg, kStatus));
    ExitAndExpectZero(dlg);
}

// The copy waits on the handle it inherits: no dialog while that process lives.
TEST_F(UninstallerEndToEnd, NoDialogBeforeTheFirstInstanceHasEnded) {
    LayOutDrive();
    qt::Process standIn;   // plays the first instance
    ASSERT_TRUE(standIn.Start(ut::Tool(L"mutex_holder.exe")));
    OwnedHandle inherited(OpenProcess(SYNCHRONIZE, TRUE, standIn.Pid()));
    ASSERT_TRUE(inherited.h);
    std::wstring cmd = L" /tmp " + std::to_wstring(reinterpret_cast<INT_PTR>(inherited.h)) + L" " + root_;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(ut::StartInheriting(program_, cmd, drive_.Root(), &pi));
    CloseHandle(pi.hThread);
    copy_.h = pi.hProcess;
    copyPid_ = pi.dwProcessId;

    Sleep(1500);
    EXPECT_FALSE(qt::FindTopWindow(copyPid_, nullptr));
    EXPECT_EQ(STILL_ACTIVE, ExitCodeWithin(copy_.h, 0));
    standIn.Kill();
    HWND dlg = WaitDialog();
    ASSERT_TRUE(dlg);
    ExitAndExpectZero(dlg);
}

// Inside the virtual system only 218 shows; beside the product or its setup one 210.
TEST_F(UninstallerEndToEnd, GuardsWarnOnceAndEndWithZero) {
    LayOutDrive();
    struct Case {
        const wchar_t* flag;
        std::vector<std::wstring> mutexes;
        const wchar_t* text;
        bool relocatedRole = false;   // the copy checks again before it waits
    };
    const wchar_t* virt = L"Can not run in Nimbrel Quarn virtual environment!";
    const wchar_t* running = L"NimbrelQuarn related program is running, exit and then executed!";
    const Case cases[] = {
        {L"1", {}, virt},
        {L" 12", {}, virt},
        {L"-5", {L"NimbrelQuarn"}, virt},
        {nullptr, {L"NimbrelQuarn"}, running},
        {nullptr, {L"QuarnSetupMutex"}, running},
        {L"0", {L"NimbrelQuarn", L"QuarnSetupMutex"}, running},
        {L"7x", {}, virt, true},
        {nullptr, {L"QuarnSetupMutex"}, running, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qt::Narrow(c.text) + (c.flag ? " flag " + qt::Narrow(c.flag) : ""));
        qt::Process holder;
        if (!c.mutexes.empty()) {
            std::wstring cmd = L"mutex_holder.exe";
            for (const auto& m : c.mutexes) cmd += L" " + m;
            ASSERT_TRUE(holder.Start(ut::Tool(L"mutex_holder.exe"), &cmd));
            ASSERT_TRUE(qt::WaitUntil([&] {
                HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, c.mutexes.back().c_str());
                return h && CloseHandle(h);
            }));
        }
        std::vector<std::wstring> env;
        if (c.flag) env.push_back(std::wstring(L"v3runprogramflag=") + c.flag);
        std::wstring relocated = L"Uninstall.exe /tmp 0 " + root_;
        qt::Process first;
        ASSERT_TRUE(first.Start(program_, c.relocatedRole ? &relocated : nullptr, nullptr, env));
        auto box = qt::WaitMessageBox(first.Pid());
        ASSERT_TRUE(box);
        EXPECT_EQ(L"Warning", box->caption);
        EXPECT_EQ(c.text, box->text);
        ASSERT_TRUE(qt::AnswerMessageBox(*box, IDOK));
        ASSERT_TRUE(first.Wait(10000));
        EXPECT_EQ(0u, first.ExitCode());
        EXPECT_TRUE(ut::RelocatedCopies().empty());
        EXPECT_FALSE(qt::FileExists(ut::RelocatedCopyPath()));
        holder.Kill();
    }
}

TEST_F(UninstallerEndToEnd, NoInstallRootOnTheDriveShowsNothing) {
    std::wstring program = drive_.Path(L"Uninstall.exe");
    ASSERT_TRUE(CopyFileW(ut::UninstallExe().c_str(), program.c_str(), FALSE));
    qt::Process first;
    ASSERT_TRUE(first.Start(program));
    ASSERT_TRUE(first.Wait(10000));
    EXPECT_EQ(0u, first.ExitCode());
    EXPECT_TRUE(ut::RelocatedCopies().empty());
    EXPECT_FALSE(qt::FileExists(ut::RelocatedCopyPath()));
}

// A file held open without delete sharing stays, is not recorded, and success is reported. The
// dialog is closed while the result shows.
TEST_F(UninstallerEndToEnd, AFileHeldOpenStaysAndSuccessIsShown) {
    LayOutDrive();
    std::wstring held = drive_.Path(L"NimbrelQuarn\\data\\held.dat");
    ASSERT_TRUE(qt::WriteFileBytes(held, "held"));
    OwnedHandle file(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, file.h);
    StartFromDrive();
    OpenRelocatedCopy();
    HWND dlg = WaitDialog();
    ASSERT_TRUE(dlg);
    auto result = UninstallAndWaitResult(dlg);
    ASSERT_TRUE(result);
    EXPECT_EQ(L"Notice", result->caption);
    EXPECT_EQ(L"Uninstall success!", result->text);
    EXPECT_TRUE(qt::FileExists(held));
    EXPECT_FALSE(qt::FileExists(drive_.Path(L"NimbrelQuarn\\data\\readonly.txt")));

    // While the result shows the dialog may close; the process keeps the worker's instance alive
    // until the box has been answered, then ends with 0.
    PostMessageW(dlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(qt::WaitUntil([&] { return !IsWindow(dlg); }));
    Sleep(300);
    EXPECT_EQ(STILL_ACTIVE, ExitCodeWithin(copy_.h, 0));
    EXPECT_TRUE(IsWindowVisible(result->hwnd));
    ASSERT_TRUE(qt::AnswerMessageBox(*result, IDOK));
    EXPECT_EQ(0u, ExitCodeWithin(copy_.h, 15000));
    CloseHandle(file.h);
    file.h = nullptr;
}

// The relocated role deletes its element 3 as a tree: anything but the first instance's form is
// refused in silence.
TEST_F(UninstallerEndToEnd, HostileCommandLinesDeleteNothing) {
    LayOutDrive();
    ASSERT_TRUE(qt::MakeDirs(drive_.Path(L"Victim\\inner")));
    ASSERT_TRUE(qt::WriteFileBytes(drive_.Path(L"Victim\\inner\\precious.txt"), "keep"));
    std::vector<std::wstring> before = qt::ListTree(drive_.Root());
    std::wstring d(1, drive_.Letter());
    const std::wstring lines[] = {
        L" /tmp 0 " + d + L":\\Victim",
        L" /tmp 0 " + d + L":\\NimbrelQuarn\\..\\Victim",
        L" /tmp 0 " + d + L":\\",
        L" /tmp 0 " + d + L":",
        L" /tmp 0 \"" + d + L":\\Nimbrel Quarn\"",
        L" /tmp 0",
        L" /tmp",
        L"x",
        L" /tmp 0 " + d + L":\\NimbrelQuarn" + std::wstring(300, L'x'),
        L" /tmp 0 " + std::wstring(300, L'y'),
    };
    for (const std::wstring& line : lines) {
        SCOPED_TRACE(qt::Narrow(line.substr(0, 60)));
        std::wstring cmd = L"Uninstall.exe" + line;
        qt::Process p;
        ASSERT_TRUE(p.Start(program_, &cmd));
        bool ended = p.Wait(10000);
        EXPECT_TRUE(ended);
        if (!ended) p.Kill();
        EXPECT_EQ(0u, p.ExitCode());
        EXPECT_EQ(before, qt::ListTree(drive_.Root()));
    }
}

// A handle value that names this process (-1) or thread (-2) would be waited on forever: the copy
// goes on to its dialog instead, and Exit still ends it with 0.
TEST_F(UninstallerEndToEnd, PseudoHandleValuesDoNotHang) {
    LayOutDrive();
    std::vector<std::wstring> before = qt::ListTree(drive_.Root());
    for (const wchar_t* value : {L"-1", L"-2"}) {
        SCOPED_TRACE(qt::Narrow(value));
        std::wstring cmd = std::wstring(L"Uninstall.exe /tmp ") + value + L" " +
                           drive_.Letter() + L":\\NimbrelQuarn";
        qt::Process p;
        ASSERT_TRUE(p.Start(program_, &cmd));
        HWND dlg = qt::WaitTopWindow(p.Pid(), L"Nimbrel Quarn Uninstall");
        EXPECT_NE(nullptr, dlg);
        if (dlg) qt::Click(dlg, IDCANCEL);
        bool ended = p.Wait(10000);
        EXPECT_TRUE(ended);
        if (!ended) p.Kill();
        EXPECT_EQ(0u, p.ExitCode());
    }
    EXPECT_EQ(before, qt::ListTree(drive_.Root()));
}

// The first instance hands its own process to the copy by inheritance. The copy closes that handle
// once its wait is over and the first instance ends at once, so the test starts the first instance
// as its debugger: the copy is then held at its creation, before its first instruction, and looked
// into there. Then every process goes on its own.
TEST_F(UninstallerEndToEnd, TheCopysHandleElementNamesTheFirstInstanceInTheCopy) {
    LayOutDrive();
    std::wstring cmd = L"\"" + program_ + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(program_.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_PROCESS,
                               nullptr, root_.c_str(), &si, &pi));
    DebugSetProcessKillOnExit(FALSE);
    OwnedHandle firstProcess(pi.hProcess), firstThread(pi.hThread);

    std::vector<DWORD> debuggees;
    std::vector<std::wstring> args;
    DWORD named = 0;
    bool copyMade = false, firstEnded = false;
    DEBUG_EVENT ev;
    while (!copyMade && !firstEnded && WaitForDebugEvent(&ev, 15000)) {
        DWORD status = DBG_CONTINUE;
        switch (ev.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            const CREATE_PROCESS_DEBUG_INFO& info = ev.u.CreateProcessInfo;
            if (info.hFile) CloseHandle(info.hFile);
            debuggees.push_back(ev.dwProcessId);
            wchar_t image[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            QueryFullProcessImageNameW(info.hProcess, 0, image, &size);
            if (lstrcmpiW(image, ut::RelocatedCopyPath().c_str()) != 0) break;
            copyMade = true;
            args = Split(ut::ProcessCommandLine(ev.dwProcessId));
            if (args.size() == 4) named = ut::ProcessIdIn(info.hProcess, _wtoi64(args[2].c_str()));
            break;
        }
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            firstEnded = ev.dwProcessId == pi.dwProcessId;
            break;
        }
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
    }
    for (DWORD pid : debuggees) DebugActiveProcessStop(pid);

    ASSERT_TRUE(copyMade) << "the first instance started no copy";
    ASSERT_EQ(4u, args.size());
    EXPECT_EQ(pi.dwProcessId, named)
        << "element 2 (" << qt::Narrow(args[2]) << ") names no handle on the first instance in the copy";
    OpenRelocatedCopy();
    HWND dlg = WaitDialog();
    ASSERT_TRUE(dlg);
    ExitAndExpectZero(dlg);
}

// Element 2 is waited on only when it names a process. A value that names nothing, or one of the
// copy's own handles of another kind (a file, a key, an event, a thread...), is neither waited on
// nor closed: the copy goes on to its dialog with that handle still open.
TEST_F(UninstallerEndToEnd, HandleValuesNamingNoProcessEndInTheDialog) {
    LayOutDrive();
    auto start = [&](INT_PTR value, qt::Process* p) {
        std::wstring cmd = L"Uninstall.exe /tmp " + std::to_wstring(value) + L" " + root_;
        return p->Start(program_, &cmd);
    };
    // The copy's own handles as its dialog shows, from a run with nothing to wait on.
    std::map<INT_PTR, std::wstring> table;
    {
        qt::Process p;
        ASSERT_TRUE(start(0, &p));
        HWND dlg = qt::WaitTopWindow(p.Pid(), kCaption);
        ASSERT_TRUE(dlg);
        OwnedHandle copy(OpenProcess(PROCESS_DUP_HANDLE, FALSE, p.Pid()));
        ASSERT_TRUE(copy.h);
        for (INT_PTR v = 4; v < 0x400; v += 4) {
            std::wstring type = ut::HandleTypeIn(copy.h, v);
            if (!type.empty()) table[v] = type;
        }
        qt::Click(dlg, IDCANCEL);
        ASSERT_TRUE(p.Wait(10000));
    }
    // The first value of every kind but a process, and values that name nothing.
    std::vector<INT_PTR> values;
    std::set<std::wstring> kinds;
    for (const auto& [value, type] : table)
        if (type != L"Process" && kinds.insert(type).second) values.push_back(value);
    EXPECT_GE(values.size(), 3u) << "the copy holds files, keys and events of its own";
    for (INT_PTR v : {INT_PTR(1), INT_PTR(6), INT_PTR(0x3FC), INT_PTR(0x10000), INT_PTR(INT_MAX)})
        if (!table.count(v)) values.push_back(v);

    for (INT_PTR value : values) {
        const std::wstring kind = table.count(value) ? table[value] : L"nothing";
        SCOPED_TRACE(std::to_string(value) + " naming " + qt::Narrow(kind));
        qt::Process p;
        ASSERT_TRUE(start(value, &p));
        HWND dlg = qt::WaitTopWindow(p.Pid(), kCaption);
        EXPECT_TRUE(dlg) << "the copy sits without a window";
        if (dlg) {
            OwnedHandle copy(OpenProcess(PROCESS_DUP_HANDLE, FALSE, p.Pid()));
            if (table.count(value)) {
                EXPECT_EQ(qt::Narrow(kind), qt::Narrow(ut::HandleTypeIn(copy.h, value)))
                    << "the copy closed a handle of its own";
            }
            qt::Click(dlg, IDCANCEL);
        }
        bool ended = p.Wait(10000);
        EXPECT_TRUE(ended);
        if (!ended) p.Kill();
        EXPECT_EQ(0u, p.ExitCode());
    }
}

}  // namespace
