// The uninstall dialog in-process (icons and owners can only be read here), and the resources that
// Uninstall.exe carries, read from the built program.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "e2e_support.h"
#include "removal_plan.h"
#include "removal_worker.h"
#include "resource.h"
#include "shared_state.h"
#include "uninstall_dlg.h"

namespace {

// The constructor of DialogRun finds the dialog by this caption, looking only at top windows of
// this process.
const wchar_t kCaption[] = L"Nimbrel Quarn Uninstall";

// Runs the dialog modally on a thread of its own, as the relocated copy's entry point does, and
// then waits for a removal worker before the instance goes away.
class DialogRun {
public:
    // Sets the globals the dialog reads before its thread starts, then blocks until a top window
    // with the caption appears; tests assert that Hwnd() is non-null before they use it.
    explicit DialogRun(const wchar_t* installDir) {
        g_hInstance = GetModuleHandleW(nullptr);
        wcscpy_s(g_szInstallDir, installDir);
        thread_ = std::thread([this] {
            // The dialog lives on this thread's stack, so dlg_ points at it only until the worker
            // wait ends; Dlg() is good only while Done() is false.
            CUninstallDlg dlg(g_szInstallDir);
            dlg_ = &dlg;
            result_ = dlg.RunModal();
            // dialogEnded_ goes up before the worker wait and done_ after it, so a test can see
            // the window gone while the instance still waits for a removal.
            dialogEnded_ = true;
            WaitForRemovalWorker();
            dlg_ = nullptr;
            done_ = true;
        });
        hwnd_ = qt::WaitTopWindow(GetCurrentProcessId(), kCaption);
    }
    ~DialogRun() {
        // Only a dialog that is still running gets an Exit. The removal flag is lowered first
        // because Exit is refused while it is set, and join would then never return.
        if (!done_ && hwnd_ && IsWindow(hwnd_)) {
            g_bRemoving = 0;
            PostMessageW(hwnd_, WM_COMMAND, IDCANCEL, 0);
        }
        if (thread_.joinable()) thread_.join();
    }
    HWND Hwnd() const { return hwnd_; }
    CUninstallDlg* Dlg() const { return dlg_; }
    bool DialogEnded() const { return dialogEnded_; }
    bool Done() const { return done_; }
    bool WaitDone(DWORD ms = 10000) const { return qt::WaitUntil([this] { return Done(); }, ms); }
    INT_PTR Result() const { return result_; }

private:
    std::thread thread_;
    // Written on the dialog thread and read on the test thread.
    CUninstallDlg* volatile dlg_ = nullptr;
    HWND hwnd_ = nullptr;
    std::atomic<bool> dialogEnded_{false}, done_{false};
    // Stays -1 until RunModal returns, so a result read too early matches none of IDOK, IDCANCEL
    // or 0.
    std::atomic<INT_PTR> result_{-1};
};

// Posted rather than sent, so each key passes through the dialog thread's queue after anything
// posted before it. The WM_KEYUP lParam sets the transition and previous-state bits with a repeat
// count of 1.
void PostKey(HWND hwnd, UINT vk) {
    PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
    PostMessageW(hwnd, WM_KEYUP, vk, 0xC0000001);
}

// A test drive with letter T, for example, gives T:\NimbrelQuarn.
std::wstring InstallRoot(const qt::TestDrive& drive) {
    return std::wstring(1, drive.Letter()) + L":\\NimbrelQuarn";
}

TEST(UninstallDialog, ShowsItsTextsIconsAndProgressRangeCentred) {
    DialogRun run(L"V:\\NimbrelQuarn");
    HWND dlg = run.Hwnd();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(L"&Uninstall", qt::ItemText(dlg, IDOK));
    EXPECT_EQ(L"&Exit", qt::ItemText(dlg, IDCANCEL));
    EXPECT_EQ(L"...", qt::ItemText(dlg, IDC_STATUS));
    EXPECT_TRUE(qt::ItemEnabled(dlg, IDOK));
    EXPECT_TRUE(qt::ItemEnabled(dlg, IDCANCEL));
    // The header texts are set but never shown: the banner picture carries them.
    EXPECT_EQ(L"Unistall Nimbrel Quarn", qt::ItemText(dlg, IDC_TITLE));
    EXPECT_EQ(L"Delete Nimbrel Quarn from your computer.", qt::ItemText(dlg, IDC_SUBTITLE));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_TITLE)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_SUBTITLE)));
    ASSERT_TRUE(run.Dlg());
    EXPECT_EQ(dlg, run.Dlg()->m_hWnd);
    EXPECT_EQ(GetDlgItem(dlg, IDC_PROGRESS), run.Dlg()->m_hProgress);
    EXPECT_EQ(GetDlgItem(dlg, IDC_BANNER), run.Dlg()->m_hBanner);

    HICON big = reinterpret_cast<HICON>(SendMessageW(dlg, WM_GETICON, ICON_BIG, 0));
    HICON small = reinterpret_cast<HICON>(SendMessageW(dlg, WM_GETICON, ICON_SMALL, 0));
    EXPECT_TRUE(big);
    EXPECT_TRUE(small);
    EXPECT_EQ(run.Dlg()->m_hIconBig, big);
    EXPECT_EQ(run.Dlg()->m_hIconSmall, small);

    // Both bounds start at -1, so a reply that fills nothing fails the range checks.
    PBRANGE range = {-1, -1};
    SendMessageW(GetDlgItem(dlg, IDC_PROGRESS), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(0, range.iLow);
    EXPECT_EQ(100, range.iHigh);
    // PBM_SETSTEP returns the old increment, so setting 1 reads the step the dialog chose and
    // leaves that step unchanged.
    EXPECT_EQ(1, SendMessageW(GetDlgItem(dlg, IDC_PROGRESS), PBM_SETSTEP, 1, 0)) << "previous step";

    RECT rc = {};
    GetWindowRect(dlg, &rc);
    // Centred on the screen: a 1920-pixel screen and a 600-pixel window give a left edge of 660,
    // and integer division rounds an odd remainder down.
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2, rc.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2, rc.top);

    // Esc acts as Exit.
    PostKey(dlg, VK_ESCAPE);
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(IDCANCEL, run.Result());
}

TEST(UninstallDialog, CloseIsRefusedWhileFilesAreDeleted) {
    DialogRun run(L"V:\\NimbrelQuarn");
    HWND dlg = run.Hwnd();
    ASSERT_TRUE(dlg);
    // Set directly, as the start of a removal would set it, so the test needs no files.
    g_bRemoving = 1;
    PostKey(dlg, VK_ESCAPE);
    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(dlg, WM_CLOSE, 0, 0);
    PostMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Gives the dialog thread time to handle all four posted closes, none of which may end it.
    Sleep(500);
    EXPECT_FALSE(run.DialogEnded());
    EXPECT_TRUE(IsWindowVisible(dlg));
    g_bRemoving = 0;
    // With the flag down, the same message is accepted.
    PostMessageW(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(0, run.Result()) << "the close ends the dialog with the low word of wParam";
}

// "No" stops and deletes nothing; the lists keep the plan, built once per press.
TEST(UninstallDialog, AnsweringNoKeepsEverythingAndTheNextPressRebuildsThePlanOnce) {
    qt::TestDrive drive;
    std::wstring root = InstallRoot(drive);
    ASSERT_TRUE(qt::MakeDirs(root));
    ASSERT_TRUE(qt::WriteFileBytes(root + L"\\keep.txt", "x"));
    ut::EndLeftoverProcesses();
    // A running detector and its Run value give a Yes something to stop and delete; both must
    // survive the No.
    qt::Process detector;
    ASSERT_TRUE(detector.Start(ut::Tool(L"QuarnDetect.exe")));
    ASSERT_TRUE(ut::SetDetectorRunValue(L"C:\\QuarnDetect.exe"));

    DialogRun run(root.c_str());
    HWND dlg = run.Hwnd();
    ASSERT_TRUE(dlg);
    PathList firstFiles, firstFolders;
    for (int press = 0; press < 2; ++press) {
        PostKey(dlg, VK_RETURN);   // Enter presses Uninstall
        auto box = qt::WaitMessageBox(GetCurrentProcessId());
        ASSERT_TRUE(box);
        EXPECT_EQ(L"Question", box->caption);
        EXPECT_EQ(L"Do you want to uninstall Nimbrel Quarn?", box->text);
        EXPECT_EQ(qt::BoxIcon::Question, box->icon) << qt::ToString(box->icon);
        EXPECT_EQ(dlg, box->owner);
        // The plan stands before the question is asked.
        ASSERT_FALSE(g_folderList.empty());
        EXPECT_EQ(root, g_folderList.back());
        ASSERT_TRUE(qt::AnswerMessageBox(*box, IDNO));
        // Lets the handler return after the box closes, before the lists are copied or compared.
        Sleep(200);
        if (press == 0) {
            firstFiles = g_fileList;
            firstFolders = g_folderList;
        }
    }
    EXPECT_EQ(firstFiles, g_fileList);
    EXPECT_EQ(firstFolders, g_folderList);
    // After two presses the root is listed once, so the second build replaced the first plan
    // instead of adding to it.
    EXPECT_EQ(1, std::count(g_folderList.begin(), g_folderList.end(), root));
    EXPECT_TRUE(g_leftoverList.empty());

    EXPECT_TRUE(detector.Running());
    EXPECT_TRUE(ut::DetectorRunValueExists());
    EXPECT_TRUE(qt::FileExists(root + L"\\keep.txt"));
    EXPECT_TRUE(qt::ItemEnabled(dlg, IDOK));
    EXPECT_FALSE(qt::FindMessageBox(GetCurrentProcessId()));

    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(IDCANCEL, run.Result());
    // Removes the value and the process so that later tests start without them.
    ut::DeleteDetectorRunValue();
    detector.Kill();
}

// A second press cannot start a second removal, and the instance outlives the worker: the dialog
// may close while the result box shows, and the end waits until the worker has returned.
TEST(UninstallDialog, OneRemovalPerRunAndTheEndWaitsForTheWorker) {
    qt::TestDrive drive;
    std::wstring root = InstallRoot(drive);
    ASSERT_TRUE(qt::MakeDirs(root + L"\\a"));
    ASSERT_TRUE(qt::WriteFileBytes(root + L"\\a\\b.txt", "x"));
    ut::EndLeftoverProcesses();

    DialogRun run(root.c_str());
    HWND dlg = run.Hwnd();
    ASSERT_TRUE(dlg);
    qt::Click(dlg, IDOK);
    auto question = qt::WaitMessageBox(GetCurrentProcessId());
    ASSERT_TRUE(question);
    ASSERT_EQ(L"Question", question->caption);
    ASSERT_TRUE(qt::AnswerMessageBox(*question, IDYES));
    // Both clicks come after Yes, while Uninstall is already disabled; the next box must therefore
    // be the result, not a second question.
    qt::Click(dlg, IDOK);
    qt::Click(dlg, IDOK);

    // Allows up to 30 seconds for the removal to finish and report.
    auto result = qt::WaitMessageBox(GetCurrentProcessId(), 30000);
    ASSERT_TRUE(result);
    EXPECT_EQ(L"Notice", result->caption) << "no second question";
    EXPECT_EQ(L"Uninstall success!", result->text);
    EXPECT_EQ(qt::BoxIcon::Information, result->icon) << qt::ToString(result->icon);
    EXPECT_FALSE(qt::ItemEnabled(dlg, IDOK));
    // The worker removed the install root itself, not only what it held.
    EXPECT_FALSE(qt::FileExists(root));

    // The flag is down while the box shows: the close is accepted, the worker still runs.
    PostMessageW(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(qt::WaitUntil([&] { return run.DialogEnded(); }));
    // Gives an instance that ends too early time to do so before Done is checked.
    Sleep(300);
    EXPECT_FALSE(run.Done()) << "the instance must outlive the worker";
    EXPECT_TRUE(IsWindow(result->hwnd));
    // Answering the box lets the worker return; only then does the thread finish.
    ASSERT_TRUE(qt::AnswerMessageBox(*result, IDOK));
    EXPECT_TRUE(run.WaitDone());
    EXPECT_FALSE(qt::FindMessageBox(GetCurrentProcessId()));
}

// A press that arrives while the question is open is dispatched by the box's own loop: it asks
// nothing and starts nothing. One question, one removal, one result box.
TEST(UninstallDialog, APressWhileTheQuestionIsOpenStartsNothing) {
    qt::TestDrive drive;
    std::wstring root = InstallRoot(drive);
    ASSERT_TRUE(qt::MakeDirs(root + L"\\a"));
    ASSERT_TRUE(qt::WriteFileBytes(root + L"\\a\\b.txt", "x"));
    ut::EndLeftoverProcesses();

    DialogRun run(root.c_str());
    HWND dlg = run.Hwnd();
    ASSERT_TRUE(dlg);
    qt::Click(dlg, IDOK);
    auto question = qt::WaitMessageBox(GetCurrentProcessId());
    ASSERT_TRUE(question);
    ASSERT_EQ(L"Question", question->caption);
    qt::Click(dlg, IDOK);
    PostKey(dlg, VK_RETURN);
    SendMessageW(dlg, WM_NULL, 0, 0);   // the box's loop has dispatched both presses
    Sleep(300);
    // The exclusion list leaves out the open question, so any other box found here would be a
    // second question.
    EXPECT_FALSE(qt::FindMessageBox(GetCurrentProcessId(), {question->hwnd})) << "a second question";
    ASSERT_TRUE(qt::AnswerMessageBox(*question, IDYES));

    auto result = qt::WaitMessageBox(GetCurrentProcessId(), 30000);
    ASSERT_TRUE(result);
    EXPECT_EQ(L"Notice", result->caption);
    EXPECT_EQ(L"Uninstall success!", result->text);
    ASSERT_TRUE(qt::AnswerMessageBox(*result, IDOK));
    // Gives a stray second removal time to show a box of its own.
    Sleep(500);
    EXPECT_FALSE(qt::FindMessageBox(GetCurrentProcessId())) << "a second removal";
    EXPECT_FALSE(qt::FileExists(root));
    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(run.WaitDone());
}

// Holds the worker before its first line until the test lets it go.
HANDLE g_workerHeld = nullptr;
HANDLE g_workerGo = nullptr;
// Signals that the thread has started, waits for the test's go, then runs the real worker with the
// handler's argument unchanged.
unsigned __stdcall HeldWorker(void* arg) {
    SetEvent(g_workerHeld);
    WaitForSingleObject(g_workerGo, INFINITE);
    return UninstallThreadProc(arg);
}

// Once Yes is answered, Uninstall is disabled and Exit, Escape and close are refused before the
// worker has run a line of its own. The worker is held through the thread-start seam: the
// thread is the real one, started by the real handler, it only waits before the worker's code.
TEST(UninstallDialog, GuardsStandBeforeTheWorkersFirstLine) {
    qt::TestDrive drive;
    std::wstring root = InstallRoot(drive);
    ASSERT_TRUE(qt::MakeDirs(root));
    ASSERT_TRUE(qt::WriteFileBytes(root + L"\\f.txt", "x"));
    ut::EndLeftoverProcesses();
    // Manual-reset events stay signalled, so a late wait still passes and a second SetEvent on go
    // does no harm.
    ut::OwnedHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ut::OwnedHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_workerHeld = held.h;
    g_workerGo = go.h;
    // The handler starts its thread at g_workerEntry, so pointing it at HeldWorker holds the real
    // thread.
    g_workerEntry = HeldWorker;
    struct LetGo {
        HANDLE go;
        ~LetGo() {
            SetEvent(go);   // also when an assertion leaves early: the dialog's end waits for it
            // Restores the real entry so that later tests are not held.
            g_workerEntry = UninstallThreadProc;
        }
    };

    {
        LetGo letGo{go.h};
        DialogRun run(root.c_str());
        HWND dlg = run.Hwnd();
        ASSERT_TRUE(dlg);
        qt::Click(dlg, IDOK);
        auto question = qt::WaitMessageBox(GetCurrentProcessId());
        ASSERT_TRUE(question);
        ASSERT_TRUE(qt::AnswerMessageBox(*question, IDYES));
        // The held event proves that the thread started and reached the hold.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.h, 10000));
        SendMessageW(dlg, WM_NULL, 0, 0);   // OnUninstallClicked has returned

        EXPECT_FALSE(qt::ItemEnabled(dlg, IDOK));
        // The handler raises the flag before the worker's own code runs.
        EXPECT_NE(0, g_bRemoving.load());
        qt::Click(dlg, IDCANCEL);
        PostKey(dlg, VK_ESCAPE);
        PostMessageW(dlg, WM_CLOSE, 0, 0);
        PostMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        Sleep(300);
        // A round trip after the sleep makes sure the dialog thread has handled every posted
        // close.
        SendMessageW(dlg, WM_NULL, 0, 0);
        EXPECT_FALSE(run.DialogEnded());
        EXPECT_TRUE(IsWindowVisible(dlg));
        EXPECT_TRUE(qt::FileExists(root + L"\\f.txt")) << "the worker ran while held";

        SetEvent(go.h);
        auto result = qt::WaitMessageBox(GetCurrentProcessId(), 30000);
        ASSERT_TRUE(result);
        EXPECT_EQ(L"Uninstall success!", result->text);
        ASSERT_TRUE(qt::AnswerMessageBox(*result, IDOK));
        // Exit is enabled again only after the result box is answered, so the test polls for it.
        EXPECT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDCANCEL); }));
        qt::Click(dlg, IDCANCEL);
        EXPECT_TRUE(run.WaitDone());
    }
}

// ---- the resources of the built program ----------------------------------------------------

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded as data and image resources, so no code of the program runs; the resources are
        // read from the built file.
        module_ = LoadLibraryExW(ut::UninstallExe().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(module_) << qt::Narrow(ut::UninstallExe());
    }
    void TearDown() override { if (module_) FreeLibrary(module_); }

    // Copies the raw bytes of one resource. A missing resource or a failed lock gives an empty
    // string, which the tests read as absence.
    std::string Bytes(LPCWSTR type, UINT id) const {
        HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (!res) return {};
        HGLOBAL data = LoadResource(module_, res);
        const char* p = static_cast<const char*>(LockResource(data));
        return p ? std::string(p, SizeofResource(module_, res)) : std::string();
    }

    HMODULE module_ = nullptr;
};

// Reads a DLGTEMPLATEEX as the dialog manager does.
struct Reader {
    const char* p;
    const char* end;
    // Reads one T at p. Past the end it yields a zeroed T rather than reading out of bounds, but p
    // still advances, so later reads give zeros too and the checks fail instead of crashing.
    template <class T> T Get() {
        T v{};
        if (p + sizeof v <= end) memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    // A first word of 0xFFFF marks an ordinal, shown as "#" and its number, so 0xFFFF then 128
    // gives "#128". Otherwise the words up to a zero form the string, and a lone zero gives an
    // empty string.
    std::wstring SzOrOrd() {
        WORD first = Get<WORD>();
        if (first == 0xFFFF) return L"#" + std::to_wstring(Get<WORD>());
        std::wstring s;
        for (WORD c = first; c; c = Get<WORD>()) s += wchar_t(c);
        return s;
    }
    // Rounds p up to a multiple of 4, because each item in the template starts on a DWORD
    // boundary: an address ending in 0x1A becomes 0x1C.
    void Align() { p = reinterpret_cast<const char*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3)); }
};

// The predefined class ordinals 0x80 and 0x82 arrive as "#128" and "#130" and are given their
// names; other class names are lowercased so that case doesn't matter.
std::wstring ClassOf(const std::wstring& c) {
    if (c == L"#128") return L"button";
    if (c == L"#130") return L"static";
    std::wstring lower = c;
    for (auto& ch : lower) ch = towlower(ch);
    return lower;
}

TEST_F(ProgramResources, DialogTemplateIsExactlyTheDialog) {
    std::string bytes = Bytes(RT_DIALOG, IDD_UNINSTALL);
    ASSERT_FALSE(bytes.empty());
    Reader r{bytes.data(), bytes.data() + bytes.size()};
    // Version 1 and the 0xFFFF signature mark the extended template; the help id that follows is
    // skipped.
    ASSERT_EQ(1, r.Get<WORD>());
    ASSERT_EQ(0xFFFF, r.Get<WORD>());
    r.Get<DWORD>();
    EXPECT_EQ(0u, r.Get<DWORD>()) << "extended style";
    EXPECT_EQ(0x80C800C8u, r.Get<DWORD>());
    // The item count is checked against the expected list below, before any item is read.
    WORD count = r.Get<WORD>();
    EXPECT_EQ(0, r.Get<short>());
    EXPECT_EQ(0, r.Get<short>());
    EXPECT_EQ(341, r.Get<short>());
    EXPECT_EQ(178, r.Get<short>());
    EXPECT_EQ(L"", r.SzOrOrd()) << "menu";
    EXPECT_EQ(L"", r.SzOrOrd()) << "class";
    EXPECT_EQ(L"Dialog", r.SzOrOrd());
    // Point size and weight; the italic and charset bytes after them are skipped.
    EXPECT_EQ(8, r.Get<WORD>());
    EXPECT_EQ(400, r.Get<WORD>());
    r.Get<BYTE>();
    r.Get<BYTE>();
    EXPECT_EQ(L"MS Shell Dlg", r.SzOrOrd());

    struct Control { int id; const wchar_t* cls; const wchar_t* text; short x, y, cx, cy; DWORD style; };
    // Listed in template order, because the items are read one after another. The button texts are
    // the template's own; the first test checks the texts that replace them at run time.
    const Control expected[] = {
        {IDOK, L"button", L"OK", 233, 161, 50, 14, 0x50010001},
        {IDCANCEL, L"button", L"Cancel", 285, 161, 50, 14, 0x50010000},
        {-1, L"static", L"", 0, 38, 341, 1, 0x50000010},
        {IDC_PROGRESS, L"msctls_progress32", L"", 7, 63, 328, 13, 0x50800001},
        {IDC_STATUS, L"static", L"...", 7, 48, 328, 9, 0x50020000},
        {-1, L"static", L"", 81, 156, 260, 1, 0x50000010},
        {-1, L"static", nullptr, 13, 152, 68, 12, 0x58020000},
        {IDC_BANNER, L"static", L"", 0, 0, 341, 37, 0x5000000D},
        {IDC_TITLE, L"static", L"Static", 14, 5, 244, 13, 0x40020040},
        {IDC_SUBTITLE, L"static", L"Static", 22, 19, 251, 13, 0x40020000},
        {-1, L"static", L"#131", 298, 3, 33, 31, 0x5000080E},
    };
    ASSERT_EQ(std::size(expected), count);
    for (const Control& c : expected) {
        SCOPED_TRACE(c.id);
        // The alignment is needed before each item because variable-length strings end the
        // previous one.
        r.Align();
        r.Get<DWORD>();
        EXPECT_EQ(0u, r.Get<DWORD>());
        EXPECT_EQ(c.style, r.Get<DWORD>());
        EXPECT_EQ(c.x, r.Get<short>());
        EXPECT_EQ(c.y, r.Get<short>());
        EXPECT_EQ(c.cx, r.Get<short>());
        EXPECT_EQ(c.cy, r.Get<short>());
        // The id is a DWORD in the extended template, so -1 reads as 0xFFFFFFFF and the int cast
        // turns it back into -1.
        EXPECT_EQ(c.id, int(r.Get<DWORD>()));
        EXPECT_EQ(c.cls, ClassOf(r.SzOrOrd()));
        std::wstring text = r.SzOrOrd();
        if (c.text) EXPECT_EQ(c.text, text);
        else EXPECT_FALSE(text.empty()) << "the maker's web address";
        WORD extra = r.Get<WORD>();
        // Skips the creation data, whose byte count comes just before it.
        r.p += extra;
    }
}

#pragma pack(push, 2)
// Packed to 2 so the entry is 14 bytes, as in the group-icon directory; default packing would pad
// it to 16 and read the second entry from the wrong offset.
struct GroupIconEntry { BYTE width, height, colors, reserved; WORD planes, bitCount; DWORD bytes; WORD id; };
#pragma pack(pop)

TEST_F(ProgramResources, IconsBitmapsAndTheUnusedResources) {
    for (UINT group : {IDI_UNINSTALL_BIG, IDI_UNINSTALL_SMALL}) {
        SCOPED_TRACE(group);
        std::string bytes = Bytes(RT_GROUP_ICON, group);
        ASSERT_GE(bytes.size(), 6u);
        // The directory header is 6 bytes, and its third WORD is the entry count.
        WORD count = *reinterpret_cast<const WORD*>(bytes.data() + 4);
        ASSERT_EQ(2, count);
        std::vector<std::pair<int, int>> sizes;   // (edge, bits)
        for (WORD i = 0; i < count; ++i) {
            GroupIconEntry e;
            memcpy(&e, bytes.data() + 6 + i * sizeof e, sizeof e);
            // The entry's bit count is replaced by the one in the icon image's own header when the
            // image is long enough to hold such a header.
            int bits = e.bitCount;
            std::string image = Bytes(RT_ICON, e.id);
            if (image.size() >= sizeof(BITMAPINFOHEADER))
                bits = reinterpret_cast<const BITMAPINFOHEADER*>(image.data())->biBitCount;
            // In an icon entry, a width of 0 stands for 256.
            sizes.push_back({e.width ? e.width : 256, bits});
        }
        // Sorted so that the entry order in the group doesn't matter: (48,32),(32,8) becomes
        // (32,8),(48,32).
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ((std::vector<std::pair<int, int>>{{32, 8}, {48, 32}}), sizes);
    }
    struct Bitmap { UINT id; LONG width, height; WORD bits; };
    for (const Bitmap& b : {Bitmap{IDB_BANNER, 582, 64, 4}, Bitmap{IDB_BANNER_ZH, 582, 64, 4},
                            Bitmap{IDB_LOGO, 49, 51, 32}}) {
        SCOPED_TRACE(b.id);
        std::string bytes = Bytes(RT_BITMAP, b.id);
        // A bitmap resource starts with its BITMAPINFOHEADER, with no file header in front.
        ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER));
        auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
        EXPECT_EQ(b.width, h->biWidth);
        // A negative height marks a top-down bitmap, so the absolute value compares the size
        // either way.
        EXPECT_EQ(b.height, std::abs(h->biHeight));
        EXPECT_EQ(b.bits, h->biBitCount);
    }
    // These resources are only required to exist.
    EXPECT_FALSE(Bytes(RT_DIALOG, IDD_ABOUTBOX).empty());
    EXPECT_FALSE(Bytes(RT_MENU, IDR_MENU).empty());
    EXPECT_FALSE(Bytes(RT_ACCELERATOR, IDR_ACCEL).empty());
    // The manifest is resource 1 and is matched as plain text.
    std::string manifest = Bytes(RT_MANIFEST, 1);
    EXPECT_NE(std::string::npos, manifest.find("level=\"asInvoker\""));
    EXPECT_NE(std::string::npos, manifest.find("uiAccess=\"false\""));
}

}  // namespace
