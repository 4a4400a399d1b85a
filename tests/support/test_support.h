// What every test under Wine needs: a drive letter mapped into a temporary folder, files with given
// contents and times, programs started from that drive, and windows and message boxes seen and
// answered the way a user would.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qt {

// ---- files -----------------------------------------------------------------------------------

bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);   // file or folder
bool IsDirectory(const std::wstring& path);
bool MakeDirs(const std::wstring& path);      // like mkdir -p; true when it exists afterwards
void RemoveTree(const std::wstring& path);    // best effort, clears attributes first
// Sets the last-write time to the given UTC time (seconds since 1970).
bool SetModifiedTime(const std::wstring& path, int64_t unixSeconds);
// A real symbolic link at linkPath to target (both Windows paths), made by the host's `ln -s`:
// Wine's CreateSymbolicLinkW reports success and makes nothing, but it does show a host link as a
// reparse point. False when not running under Wine or when ln fails.
bool MakeHostSymlink(const std::wstring& target, const std::wstring& linkPath);
// A host link of either kind (to a file or a folder) at linkPath; Wine shows a link to a file as a
// plain file. True once something stands at linkPath.
bool MakeHostLink(const std::wstring& target, const std::wstring& linkPath);
// Removes path on the host with rm -rf (a link itself, never what it points at); true when gone.
bool RemoveOnHost(const std::wstring& path);
// Starts a program of the host (unixPath such as "/bin/ln") with args, without waiting for it;
// false when Wine cannot start it. Its end is seen only in what it changes.
bool StartHostProgram(const std::wstring& unixPath, const std::wstring& args);
// Every file and folder below root (relative paths, '\' separated), sorted; for comparing trees.
std::vector<std::wstring> ListTree(const std::wstring& root);

// ---- the test drive --------------------------------------------------------------------------

// The drive letter that the launcher mapped for this test executable (QUARN_TEST_DRIVE), emptied
// on construction and on destruction so that each test starts from a bare drive root.
class TestDrive {
public:
    TestDrive();
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    static bool Available();
    wchar_t Letter() const { return letter_; }
    std::wstring Root() const;                          // "Q:\"
    std::wstring Path(const std::wstring& rel) const;   // "Q:\" + rel
    void Clear() const;

private:
    wchar_t letter_;
};

// Folder of the running test executable, with a trailing backslash.
std::wstring ExeDir();
// A fresh empty folder under the user's temp folder; removed on destruction.
class TempDir {
public:
    explicit TempDir(const wchar_t* tag = L"qt");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& Path() const { return path_; }   // no trailing backslash
    std::wstring Path(const std::wstring& rel) const { return path_ + L"\\" + rel; }

private:
    std::wstring path_;
};

// ---- processes -------------------------------------------------------------------------------

class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts image with the full command line cmdLine (nullptr: just the quoted image) in workDir
    // (nullptr: the image's folder). extraEnv entries ("NAME=value") are added to the environment.
    bool Start(const std::wstring& image, const std::wstring* cmdLine = nullptr,
               const std::wstring* workDir = nullptr,
               const std::vector<std::wstring>& extraEnv = {});
    bool Wait(DWORD timeoutMs) const;   // true when it has ended
    DWORD ExitCode() const;             // STILL_ACTIVE while running
    void Kill();
    DWORD Pid() const { return pi_.dwProcessId; }
    HANDLE Handle() const { return pi_.hProcess; }
    bool Running() const;

private:
    PROCESS_INFORMATION pi_{};
};

// Ids of running processes whose executable base name equals name (case-insensitive).
std::vector<DWORD> FindProcesses(const wchar_t* name);
bool ProcessAlive(DWORD pid);

// ---- windows and message boxes ---------------------------------------------------------------

// Polls until pred() holds or timeoutMs passes; returns the last value of pred().
template <class Pred>
bool WaitUntil(Pred pred, DWORD timeoutMs = 10000, DWORD stepMs = 20) {
    DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (GetTickCount() - start >= timeoutMs) return pred();
        Sleep(stepMs);
    }
}

std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);
std::wstring ItemText(HWND dlg, int id);
bool ItemEnabled(HWND dlg, int id);

// A visible top-level window of process pid (0: any) with this caption (nullptr: any) and class
// (nullptr: any), or null.
HWND FindTopWindow(DWORD pid, const wchar_t* caption, const wchar_t* cls = nullptr);
HWND WaitTopWindow(DWORD pid, const wchar_t* caption, const wchar_t* cls = nullptr,
                   DWORD timeoutMs = 10000);
// Presses a button as a user would: posted, so a handler that opens a modal box cannot block us.
void Click(HWND dlg, int id);

enum class BoxIcon { None, Error, Warning, Information, Question, Other };
const char* ToString(BoxIcon icon);

struct SeenBox {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    DWORD tid = 0;
    std::wstring caption;
    std::wstring text;
    BoxIcon icon = BoxIcon::None;   // known only for boxes of this process (icons are per process)
    HWND owner = nullptr;
};

// A message box (#32770 with a text control 0xFFFF) of process pid (0: any), not one of skip.
std::optional<SeenBox> FindMessageBox(DWORD pid, const std::vector<HWND>& skip = {});
std::optional<SeenBox> WaitMessageBox(DWORD pid, DWORD timeoutMs = 10000);
// Answers the box with a button id (IDOK, IDYES, IDNO...) and waits until it has gone.
bool AnswerMessageBox(const SeenBox& box, int buttonId, DWORD timeoutMs = 5000);

// Answers every message box of a process from a thread of its own, recording each one. For code
// under test that raises boxes on any of its threads while the test waits for something else.
class MessageBoxResponder {
public:
    explicit MessageBoxResponder(int buttonId = IDOK, DWORD pid = GetCurrentProcessId());
    ~MessageBoxResponder();
    MessageBoxResponder(const MessageBoxResponder&) = delete;
    MessageBoxResponder& operator=(const MessageBoxResponder&) = delete;

    void SetButton(int buttonId);
    std::vector<SeenBox> Seen() const;
    bool WaitCount(size_t n, DWORD timeoutMs = 10000) const;

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Run();

    DWORD pid_;
    volatile LONG button_;
    volatile LONG stop_ = 0;
    mutable CRITICAL_SECTION lock_;
    std::vector<SeenBox> seen_;
    HANDLE thread_ = nullptr;
};

// UTF-8 for gtest messages.
std::string Narrow(const std::wstring& w);

}  // namespace qt
