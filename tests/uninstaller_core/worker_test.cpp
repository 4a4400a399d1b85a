// The removal worker against a real window with the controls it drives (buttons 1 and 2, progress
// bar 1000 with range 0..100, status line 1001), pumped on the test's main thread while the worker
// runs on its own; real files on the test drive; the result box answered by a responder.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <process.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "access_takeover.h"
#include "core_support.h"
#include "entry_guard.h"
#include "removal_plan.h"
#include "removal_worker.h"
#include "resource.h"
#include "shared_state.h"
#include "test_support.h"

namespace {

using qt::Narrow;

// The status line's latest text, for a worker thread that waits until its file is on show.
struct ShownGate {
    std::mutex lock;
    std::condition_variable changed;
    std::wstring shown;
    int timeouts = 0;

    void Show(const std::wstring& text) {
        {
            std::lock_guard<std::mutex> hold(lock);
            shown = text;
        }
        changed.notify_all();
    }
    void WaitFor(const std::wstring& path) {
        std::unique_lock<std::mutex> hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(10), [&] { return shown == path; }))
            timeouts++;
    }
};

// What the controls saw, in order, with the state around them at that moment.
struct Seen {
    struct Step {
        int position;
        int removing;
        bool okEnabled, exitEnabled;
    };
    struct Status {
        std::wstring text;
        int removing;
        bool lockHeld;
        bool okEnabled, exitEnabled;
    };
    std::vector<Step> positions;
    std::vector<Status> statuses;
    std::vector<std::pair<bool, size_t>> exitEnables;   // enabled?, boxes seen by then
};

Seen* g_seen = nullptr;
ShownGate* g_gate = nullptr;
qt::MessageBoxResponder* g_responder = nullptr;
HWND g_dlg = nullptr;
WNDPROC g_progressProc = nullptr, g_statusProc = nullptr, g_exitProc = nullptr;

bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(g_dlg, id)) != FALSE; }

LRESULT CALLBACK ProgressSpy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == PBM_SETPOS && g_seen)
        g_seen->positions.push_back({static_cast<int>(wp), g_bRemoving.load(), Enabled(IDOK),
                                     Enabled(IDCANCEL)});
    return CallWindowProcW(g_progressProc, h, msg, wp, lp);
}

LRESULT CALLBACK StatusSpy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT && g_seen) {
        bool held = !TryEnterCriticalSection(&g_csUninstall);
        if (!held) LeaveCriticalSection(&g_csUninstall);
        g_seen->statuses.push_back({reinterpret_cast<const wchar_t*>(lp), g_bRemoving.load(), held,
                                    Enabled(IDOK), Enabled(IDCANCEL)});
        if (g_gate) g_gate->Show(reinterpret_cast<const wchar_t*>(lp));
    }
    return CallWindowProcW(g_statusProc, h, msg, wp, lp);
}

LRESULT CALLBACK ExitSpy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ENABLE && g_seen)
        g_seen->exitEnables.push_back({wp != 0, g_responder ? g_responder->Seen().size() : 0});
    return CallWindowProcW(g_exitProc, h, msg, wp, lp);
}

// The stand-in dialog window, its progress bar, status line and Exit button watched.
HWND CreateTestDialog() {
    HWND dlg = ct::CreateWorkerStandIn();
    auto watch = [&](int id, WNDPROC spy) {
        return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(GetDlgItem(dlg, id), GWLP_WNDPROC,
                                                           reinterpret_cast<LONG_PTR>(spy)));
    };
    g_progressProc = watch(IDC_PROGRESS, ProgressSpy);
    g_statusProc = watch(IDC_STATUS, StatusSpy);
    g_exitProc = watch(IDCANCEL, ExitSpy);
    return dlg;
}

// Deletions counted per path; paths in refuse fail with ERROR_ACCESS_DENIED and stay (injected:
// Wine enforces no file ACL, so a refusal by access rights cannot be made for real). With a gate,
// each deletion first waits until the status line shows its file, as a user watching every file
// would see it.
struct DeleteSpy {
    std::vector<std::wstring> calls;
    std::set<std::wstring> refuse;
    std::function<void(const std::wstring&)> before;   // runs ahead of each deletion
    ShownGate* gate = nullptr;
    static DeleteSpy* current;
    static BOOL Delete(HANDLE file, LPCWSTR path) {
        if (current->gate) current->gate->WaitFor(path);
        current->calls.push_back(path);
        if (current->before) current->before(path);
        if (current->refuse.count(path)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return kPlatformWorkerCalls.deleteFile(file, path);
    }
    size_t Count(const std::wstring& path) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), path));
    }
};
DeleteSpy* DeleteSpy::current = nullptr;

// The shell's tree deletions, with the worker's state at each; after can leave something behind
// (injected: Wine's shell removes a tree at once, so an entry released only after the first
// removal cannot be made for real).
struct ShellSpy {
    struct Call {
        std::wstring folder;
        int removing;
        bool lockHeld;
    };
    std::vector<Call> calls;
    std::function<void(const std::wstring&, size_t)> after;   // folder, how many calls for it
    static ShellSpy* current;
    static int WINAPI Delete(LPSHFILEOPSTRUCTW op) {
        const std::wstring folder = op->pFrom;
        // The worker holds the lock on its own thread, where TryEnterCriticalSection would pass.
        const bool held = reinterpret_cast<DWORD_PTR>(g_csUninstall.OwningThread) ==
                          GetCurrentThreadId();
        current->calls.push_back({folder, g_bRemoving.load(), held});
        const int result = kPlatformWorkerCalls.shellDelete(op);
        if (current->after) current->after(folder, current->Count(folder));
        return result;
    }
    size_t Count(const std::wstring& folder) const {
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                                 [&](const Call& c) { return c.folder == folder; }));
    }
};
ShellSpy* ShellSpy::current = nullptr;

class WorkerTest : public testing::Test {
protected:
    void SetUp() override {
        ct::UseTestModule();
        g_fileList.clear();
        g_folderList.clear();
        g_leftoverList.clear();
        g_bRemoving = 0;
        wcscpy_s(installDir_, root_.c_str());
        ASSERT_TRUE(qt::MakeDirs(root_));
        g_dlg = CreateTestDialog();
        dlg_ = std::make_unique<CUninstallDlg>(installDir_);
        dlg_->m_hWnd = g_dlg;
        dlg_->m_hProgress = GetDlgItem(g_dlg, IDC_PROGRESS);
        g_seen = &seen_;
        DeleteSpy::current = &deletes_;
        g_workerCalls.deleteFile = DeleteSpy::Delete;
        ShellSpy::current = &shell_;
        g_workerCalls.shellDelete = ShellSpy::Delete;
    }
    void TearDown() override {
        g_workerCalls = kPlatformWorkerCalls;
        g_seen = nullptr;
        g_gate = nullptr;
        g_responder = nullptr;
        if (IsWindow(g_dlg)) DestroyWindow(g_dlg);
        dlg_.reset();
        g_fileList.clear();
        g_folderList.clear();
        g_leftoverList.clear();
    }

    // What the Uninstall button leaves behind: fixed files, fixed folders, the install root last.
    void Plan(const PathList& fixedFiles, const PathList& fixedFolders) {
        g_fileList = fixedFiles;
        g_folderList = fixedFolders;
        g_folderList.push_back(installDir_);
    }
    std::wstring Make(const std::wstring& rel, DWORD attrs = 0) {
        std::wstring p = drive_.Path(rel);
        qt::MakeDirs(p.substr(0, p.find_last_of(L'\\')));
        EXPECT_TRUE(qt::WriteFileBytes(p, "x")) << Narrow(p);
        if (attrs) SetFileAttributesW(p.c_str(), attrs);
        return p;
    }

    // Runs the worker on its own thread while this thread pumps the window's messages.
    void Run(void* arg) {
        qt::MessageBoxResponder responder(IDOK);
        g_responder = &responder;
        HANDLE thread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, UninstallThreadProc, arg, 0, nullptr));
        ASSERT_NE(nullptr, thread);
        DWORD start = GetTickCount();
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, 1000, QS_ALLINPUT);
            if (r == WAIT_OBJECT_0) break;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            ASSERT_LT(GetTickCount() - start, 120000u) << "worker hangs";   // hang guard only
        }
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
        EXPECT_EQ(0u, code);
        boxes_ = responder.Seen();
        g_responder = nullptr;
    }

    std::vector<int> Positions() const {
        std::vector<int> out;
        for (const auto& s : seen_.positions) out.push_back(s.position);
        return out;
    }
    std::vector<std::wstring> StatusTexts() const {
        std::vector<std::wstring> out;
        for (const auto& s : seen_.statuses) out.push_back(s.text);
        return out;
    }
    // What the user saw of the file pass, however often the dialog drew: the bar never went back and
    // ended at 100; each path shown was a file of the plan, in the plan's order, the last file's
    // path last; all of it while the flag was up, the lock held and both buttons off.
    void ExpectFilePassShown() {
        std::vector<int> pos = Positions();
        ASSERT_FALSE(pos.empty());
        EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end())) << "the bar went back";
        EXPECT_EQ(100, pos.back());
        EXPECT_EQ(100, SendMessageW(dlg_->m_hProgress, PBM_GETPOS, 0, 0));
        size_t next = 0;   // the plan's index after the last path shown
        std::wstring last;
        for (const auto& s : seen_.statuses) {
            if (s.text == L"Uninstall success!") break;
            auto it = std::find(g_fileList.begin() + next, g_fileList.end(), s.text);
            ASSERT_NE(g_fileList.end(), it) << "not a file of the plan, or shown out of order: "
                                           << Narrow(s.text);
            next = static_cast<size_t>(it - g_fileList.begin()) + 1;
            last = s.text;
            EXPECT_EQ(1, s.removing);
            EXPECT_TRUE(s.lockHeld);
            EXPECT_FALSE(s.okEnabled);
            EXPECT_FALSE(s.exitEnabled);
        }
        EXPECT_EQ(Narrow(g_fileList.back()), Narrow(last)) << "the last path is always shown";
    }
    void ExpectBox(const wchar_t* caption, const wchar_t* text) {
        ASSERT_EQ(1u, boxes_.size());
        EXPECT_EQ(Narrow(caption), Narrow(boxes_[0].caption));
        EXPECT_EQ(Narrow(text), Narrow(boxes_[0].text));
        EXPECT_EQ(qt::BoxIcon::Information, boxes_[0].icon);
        EXPECT_EQ(nullptr, boxes_[0].owner);
    }
    // During the file pass the flag is up and both buttons are off; afterwards only Exit is back,
    // once the box has been closed.
    void ExpectPhases() {
        for (const auto& s : seen_.positions) {
            EXPECT_EQ(1, s.removing);
            EXPECT_FALSE(s.okEnabled);
            EXPECT_FALSE(s.exitEnabled);
        }
        EXPECT_EQ(0, g_bRemoving.load());
        EXPECT_FALSE(qt::ItemEnabled(g_dlg, IDOK));
        EXPECT_TRUE(qt::ItemEnabled(g_dlg, IDCANCEL));
        ASSERT_EQ(2u, seen_.exitEnables.size());
        EXPECT_FALSE(seen_.exitEnables[0].first);
        EXPECT_TRUE(seen_.exitEnables[1].first);
        EXPECT_EQ(1u, seen_.exitEnables[1].second) << "Exit comes back after the box";
        EXPECT_TRUE(TryEnterCriticalSection(&g_csUninstall));
        LeaveCriticalSection(&g_csUninstall);
    }

    qt::TestDrive drive_;
    std::wstring root_ = drive_.Path(L"NimbrelQuarn");
    WCHAR installDir_[MAX_PATH] = {};
    std::unique_ptr<CUninstallDlg> dlg_;
    Seen seen_;
    DeleteSpy deletes_;
    ShellSpy shell_;
    std::vector<qt::SeenBox> boxes_;
};

TEST_F(WorkerTest, ThreeFilesFoldersAndTheInstallRoot) {
    const std::wstring fixed = Make(L"Host\\Korvel.sys");
    const std::wstring readOnly = Make(L"NimbrelQuarn\\a.dat", FILE_ATTRIBUTE_READONLY |
                                                                   FILE_ATTRIBUTE_HIDDEN);
    Make(L"NimbrelQuarn\\Sub\\b.dat");
    Make(L"Start Menu\\Nimbrel Quarn\\Deep\\Er\\x.lnk");
    Plan({fixed}, {drive_.Path(L"Start Menu\\Nimbrel Quarn")});
    ct::AccessRecorder access;

    Run(dlg_.get());

    ASSERT_EQ(3u, g_fileList.size());
    EXPECT_EQ(fixed, g_fileList[0]) << "collected files follow the fixed ones";
    ExpectFilePassShown();
    for (int p : Positions()) EXPECT_TRUE(p == 33 || p == 67 || p == 100) << p;
    ASSERT_LE(2u, seen_.statuses.size());
    const auto& result = seen_.statuses.back();
    EXPECT_EQ("Uninstall success!", Narrow(result.text)) << "after the last path";
    EXPECT_EQ(0, result.removing);
    EXPECT_FALSE(result.lockHeld);
    EXPECT_FALSE(result.exitEnabled);
    ExpectBox(L"Notice", L"Uninstall success!");
    ExpectPhases();
    EXPECT_EQ(1u, deletes_.Count(readOnly)) << "attributes reset, deleted at the first try";
    EXPECT_EQ(0, access.reads) << "no take-over was needed";
    EXPECT_FALSE(qt::FileExists(fixed));
    EXPECT_FALSE(qt::FileExists(drive_.Path(L"Start Menu\\Nimbrel Quarn")));
    EXPECT_FALSE(qt::FileExists(root_));
    EXPECT_TRUE(g_leftoverList.empty());
}

// Each deletion waits until its file is on show: then every file is drawn, and the bar shows what
// the file's counter gives, 1 for the first (one half rounds up), then 2, ... 100.
TEST_F(WorkerTest, TwoHundredFilesWatchedOneByOneStartAtOne) {
    for (int i = 0; i < 200; i++) Make(L"NimbrelQuarn\\f" + std::to_wstring(i));
    Plan({}, {});
    ShownGate gate;
    g_gate = &gate;
    deletes_.gate = &gate;
    Run(dlg_.get());
    EXPECT_EQ(0, gate.timeouts);
    std::vector<int> expected(100);
    for (int i = 0; i < 100; i++) expected[i] = i + 1;
    EXPECT_EQ(expected, Positions());
    std::vector<std::wstring> paths(g_fileList.begin(), g_fileList.end());
    paths.push_back(L"Uninstall success!");
    EXPECT_EQ(paths, StatusTexts()) << "every file's path, in the plan's order";
    ExpectFilePassShown();
    ExpectPhases();
    EXPECT_FALSE(qt::FileExists(root_));
}

// Unwatched, the worker does not wait for the drawing: whatever frames were drawn, the user saw
// the bar move forward only and end at 100 with the last path, before the result.
TEST_F(WorkerTest, ThousandFilesEndAtHundredWithTheLastPath) {
    for (int i = 0; i < 1000; i++)
        Make(L"NimbrelQuarn\\d" + std::to_wstring(i / 100) + L"\\f" + std::to_wstring(i));
    Plan({}, {});
    Run(dlg_.get());
    ASSERT_EQ(1000u, g_fileList.size());
    ExpectFilePassShown();
    ASSERT_LE(2u, seen_.statuses.size());
    EXPECT_EQ(Narrow(g_fileList.back()), Narrow(seen_.statuses[seen_.statuses.size() - 2].text));
    EXPECT_EQ("Uninstall success!", Narrow(seen_.statuses.back().text));
    EXPECT_EQ(1000u, deletes_.calls.size());
    ExpectBox(L"Notice", L"Uninstall success!");
    ExpectPhases();
    EXPECT_FALSE(qt::FileExists(root_));
}

// The shell's tree deletion follows a link to a folder (seen under Wine, where the link cannot even
// be removed by itself): the folder outside the install root must survive the uninstall.
TEST_F(WorkerTest, LinkToAFolderOutsideKeepsItsTarget) {
    const std::wstring outside = Make(L"Outside\\keep.txt");
    Make(L"NimbrelQuarn\\Sub\\a.dat");
    Make(L"Start Menu\\Nimbrel Quarn\\x.lnk");
    const std::wstring menu = drive_.Path(L"Start Menu\\Nimbrel Quarn");
    if (!qt::MakeHostSymlink(drive_.Path(L"Outside"), root_ + L"\\Sub\\link") ||
        !qt::MakeHostSymlink(drive_.Path(L"Outside"), menu + L"\\link"))
        GTEST_SKIP() << "no host symbolic links here";
    Plan({}, {menu});

    Run(dlg_.get());

    EXPECT_EQ("x", qt::ReadFileBytes(outside).value_or("gone"));
    EXPECT_FALSE(qt::FileExists(root_ + L"\\Sub\\a.dat"));
    EXPECT_FALSE(qt::FileExists(menu + L"\\x.lnk"));
    ExpectBox(L"Notice", L"Uninstall success!");
}

TEST_F(WorkerTest, EmptyPlanStillEndsInSuccess) {
    qt::MakeDirs(root_ + L"\\EmptySub");
    Plan({}, {});
    SendMessageW(dlg_->m_hProgress, PBM_SETPOS, 5, 0);
    seen_.positions.clear();
    Run(dlg_.get());
    EXPECT_TRUE(Positions().empty());
    EXPECT_EQ(5, SendMessageW(dlg_->m_hProgress, PBM_GETPOS, 0, 0));
    EXPECT_EQ(std::vector<std::wstring>{L"Uninstall success!"}, StatusTexts());
    ExpectBox(L"Notice", L"Uninstall success!");
    ExpectPhases();
    EXPECT_FALSE(qt::FileExists(root_));
}

TEST_F(WorkerTest, FileHeldOpenStaysUnrecordedWithItsOldAccessList) {
    const std::wstring held = Make(L"Host\\held.dat");
    const ct::DaclInfo before = ct::ReadDacl(held);
    HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    Plan({held}, {});
    ct::AccessRecorder access;
    Run(dlg_.get());
    CloseHandle(h);

    EXPECT_EQ(2u, deletes_.Count(held)) << "tried again after the take-over";
    EXPECT_FALSE(access.writes.empty()) << "the take-over granted access";
    EXPECT_TRUE(qt::FileExists(held));
    EXPECT_TRUE(g_leftoverList.empty()) << "a sharing violation is not recorded";
    ExpectBox(L"Notice", L"Uninstall success!");
    const ct::DaclInfo after = ct::ReadDacl(held);
    ASSERT_EQ(before.aces.size(), after.aces.size());
    for (size_t i = 0; i < before.aces.size(); i++) {
        EXPECT_EQ(before.aces[i].sid, after.aces[i].sid);
        EXPECT_EQ(before.aces[i].mask, after.aces[i].mask) << "old access list written back";
    }
}

TEST_F(WorkerTest, TakeOverFalseMeansOneTryAndNoRecord) {
    // Injected: the first deletion is refused for access (Wine enforces no ACL) and the file's
    // access list cannot be read, so the take-over reports FALSE.
    const std::wstring locked = Make(L"Host\\Saltrimcore.sys");
    deletes_.refuse.insert(locked);
    ct::AccessRecorder access;
    access.fakeReadPath = L"\\\\?\\" + locked;   // the worker names files in verbatim form
    access.fakeReadError = ERROR_ACCESS_DENIED;
    Plan({locked}, {});
    Run(dlg_.get());
    EXPECT_EQ(1u, deletes_.Count(locked));
    EXPECT_TRUE(access.writes.empty());
    EXPECT_TRUE(g_leftoverList.empty());
    EXPECT_TRUE(qt::FileExists(locked));
    ExpectBox(L"Notice", L"Uninstall success!");
}

TEST_F(WorkerTest, AccessDeniedAfterTakeOverIsRecordedAndWarned) {
    // For real: a folder standing where a driver file is expected refuses DeleteFileW with
    // ERROR_ACCESS_DENIED, gets its access opened up, refuses again and stays.
    const std::wstring first = Make(L"Host\\Korvel.sys");
    const std::wstring stuck = drive_.Path(L"Host\\Saltrimfsflt.sys");
    ASSERT_TRUE(qt::MakeDirs(stuck));
    const ct::DaclInfo before = ct::ReadDacl(stuck);
    Plan({first, stuck}, {});
    ct::AccessRecorder access;
    Run(dlg_.get());

    EXPECT_EQ(2u, deletes_.Count(stuck));
    EXPECT_FALSE(access.writes.empty());
    EXPECT_EQ(PathList{stuck}, g_leftoverList);
    EXPECT_FALSE(qt::FileExists(first));
    ExpectBox(L"Warning",
              L"Uninstall program can not completely uninstall file, please reboot manually "
              L"deleted!");
    ExpectPhases();
    ExpectFilePassShown();
    EXPECT_EQ(Narrow(stuck), Narrow(qt::ItemText(g_dlg, IDC_STATUS))) << "keeps the last path";
    const ct::DaclInfo after = ct::ReadDacl(stuck);
    ASSERT_EQ(before.aces.size(), after.aces.size());
    for (size_t i = 0; i < before.aces.size(); i++)
        EXPECT_EQ(before.aces[i].mask, after.aces[i].mask) << "old access list written back";
}

// The folder pass runs with the flag down (closing is allowed again) and the lock still held.
// The install root goes as a tree twice and then once more as a folder: here the first tree
// removal leaves a file that was released only after it, the second an empty root.
TEST_F(WorkerTest, FolderPassRemovesTheRootThreeTimesWithTheFlagDown) {
    Make(L"NimbrelQuarn\\Sub\\a.dat");
    const std::wstring menu = drive_.Path(L"Start Menu\\Nimbrel Quarn");
    Make(L"Start Menu\\Nimbrel Quarn\\x.lnk");
    Plan({}, {menu});
    shell_.after = [&](const std::wstring& folder, size_t count) {
        if (folder != root_) return;
        if (count == 1) Make(L"NimbrelQuarn\\released-late.dat");
        if (count == 2) CreateDirectoryW(root_.c_str(), nullptr);
    };

    Run(dlg_.get());

    ASSERT_EQ(3u, shell_.calls.size());
    EXPECT_EQ(menu, shell_.calls[0].folder);
    EXPECT_EQ(2u, shell_.Count(root_));
    for (const auto& call : shell_.calls) {
        EXPECT_EQ(0, call.removing) << Narrow(call.folder);
        EXPECT_TRUE(call.lockHeld) << Narrow(call.folder);
    }
    EXPECT_FALSE(qt::FileExists(root_)) << "the last folder removal takes the empty root";
    ExpectBox(L"Notice", L"Uninstall success!");
}

// A folder of the tree replaced by a link between the collection and the file pass (injected at
// the first deletion, which is of a file outside the tree): its collected paths now lead outside,
// where nothing is deleted, changed or opened up.
TEST_F(WorkerTest, FolderReplacedByALinkAfterTheCollectionLeadsNowhere) {
    const std::wstring first = Make(L"Host\\Korvel.sys");
    Make(L"NimbrelQuarn\\Sub\\victim.txt");
    Make(L"NimbrelQuarn\\Sub\\Deeper\\victim too.txt");
    const std::wstring outside = Make(L"Outside\\victim.txt", FILE_ATTRIBUTE_READONLY);
    Make(L"Outside\\Deeper\\victim too.txt");
    const DWORD outsideAttrs = GetFileAttributesW(outside.c_str());
    ASSERT_TRUE(outsideAttrs & FILE_ATTRIBUTE_READONLY);
    const std::wstring sub = root_ + L"\\Sub";
    bool replaced = false;
    deletes_.before = [&](const std::wstring& path) {
        if (path != first || replaced) return;
        replaced = MoveFileW(sub.c_str(), (root_ + L"\\Moved").c_str()) &&
                   qt::MakeHostSymlink(drive_.Path(L"Outside"), sub);
    };
    Plan({first}, {});
    ct::AccessRecorder access;

    Run(dlg_.get());

    ASSERT_TRUE(replaced) << "no host symbolic links here";
    EXPECT_EQ(3u, g_fileList.size());
    EXPECT_EQ(std::vector<std::wstring>{first}, deletes_.calls) << "nothing collected below the link is deleted";
    EXPECT_EQ(0, access.reads) << "nor opened up";
    EXPECT_EQ("x", qt::ReadFileBytes(outside).value_or("gone"));
    EXPECT_EQ(outsideAttrs, GetFileAttributesW(outside.c_str())) << "still read-only";
    EXPECT_EQ("x", qt::ReadFileBytes(drive_.Path(L"Outside\\Deeper\\victim too.txt")).value_or("gone"));
    EXPECT_FALSE(qt::FileExists(root_ + L"\\Moved")) << "the moved folder is ours and goes";
    ExpectBox(L"Notice", L"Uninstall success!");
    qt::RemoveTree(sub);
}

// A file that stays after its access list was opened up gets the old list back, and a write-back
// that fails is reported (injected: Wine neither refuses deletion by access nor a list's write).
TEST_F(WorkerTest, WriteBackOfTheAccessListIsReported) {
    const std::wstring held = Make(L"Host\\held.dat");
    HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    TreeGuard tree;
    tree.Init(root_);
    {
        ct::AccessRecorder access;
        const FileOutcome kept = RemovePlanFile(held, tree);
        EXPECT_FALSE(kept.deleted);
        EXPECT_FALSE(kept.leftover) << "a sharing violation is no leftover";
        EXPECT_TRUE(kept.restoreTried);
        EXPECT_TRUE(kept.restored);
    }
    {
        ct::AccessRecorder access;
        access.failWrite = [&](const std::wstring&) { return deletes_.Count(held) >= 4; };
        const FileOutcome failed = RemovePlanFile(held, tree);
        EXPECT_TRUE(failed.restoreTried);
        EXPECT_FALSE(failed.restored);
    }
    CloseHandle(h);
    EXPECT_TRUE(RemovePlanFile(held, tree).deleted);
}

TEST_F(WorkerTest, NullArgumentTouchesNothing) {
    Plan({drive_.Path(L"x")}, {});
    const PathList files = g_fileList, folders = g_folderList;
    Run(nullptr);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(files, g_fileList);
    EXPECT_EQ(folders, g_folderList);
    EXPECT_TRUE(qt::ItemEnabled(g_dlg, IDOK));
    EXPECT_TRUE(qt::ItemEnabled(g_dlg, IDCANCEL));
    EXPECT_TRUE(seen_.positions.empty());
    EXPECT_TRUE(qt::FileExists(root_));
    EXPECT_TRUE(TryEnterCriticalSection(&g_csUninstall));
    LeaveCriticalSection(&g_csUninstall);
}

TEST_F(WorkerTest, GoesOnWhenTheDialogIsGone) {
    Make(L"NimbrelQuarn\\a.dat");
    Plan({}, {});
    DestroyWindow(g_dlg);
    Run(dlg_.get());
    ExpectBox(L"Notice", L"Uninstall success!");
    EXPECT_FALSE(qt::FileExists(root_));
}

}  // namespace
