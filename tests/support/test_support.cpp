/*
 * Gives tests run under Wine a set of Windows-side helpers: file and folder operations, a drive
 * cleared before and after each use, temporary folders, a child-process handle, and ways to find
 * and answer windows and message boxes. Removal paths meet in RemoveTree, which TestDrive::Clear
 * and ~TempDir both call; a reparse point goes to RemoveHostLink, and from there to RemoveOnHost,
 * which starts the host's rm through StartHostProgram and polls with WaitUntil until the name is
 * gone. Message boxes are picked out of the top-level windows by LooksLikeMessageBox in
 * FindMessageBox. MessageBoxResponder runs that search on its own thread, records each box under
 * its lock and answers it with AnswerMessageBox.
 */
#include "test_support.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

namespace qt {

// ---- files -----------------------------------------------------------------------------------

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // Share mode 0 keeps the file exclusive while it is written, and CREATE_ALWAYS truncates an
    // existing file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // For empty bytes WriteFile is skipped, and written stays 0, which equals the size, so an
    // empty file counts as success.
    BOOL ok = bytes.empty() ||
              WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    // A short write counts as failure even when WriteFile itself succeeded.
    return ok && written == bytes.size();
}

// Returns nullopt only when the open fails; a read error ends the loop and returns what was read
// up to then.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string out;
    // Reads in 64 KiB chunks; ReadFile reports got == 0 at end of file, which ends the loop.
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(h);
    return out;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Parents are made first by recursion, and their results are ignored; only the final IsDirectory
// decides the answer, so a folder made by someone else in the meantime still counts.
bool MakeDirs(const std::wstring& path) {
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    size_t cut = path.find_last_of(L"\\/");
    // cut > 2 stops at the drive. For "Z:\a\b", cut is 4, so the call recurses on "Z:\a", whose
    // cut of 2 ends the recursion; then Z:\a is made, then Z:\a\b.
    if (cut != std::wstring::npos && cut > 2) MakeDirs(path.substr(0, cut));
    CreateDirectoryW(path.c_str(), nullptr);
    return IsDirectory(path);
}

static std::string HostPath(const std::wstring& path);
// Each UTF-8 byte yields at most one UTF-16 unit, so utf8.size() units always suffice, and the
// string is cut to the count converted. A failed or empty conversion returns 0, which gives an
// empty string.
static std::wstring Wide(const std::string& utf8) {
    std::wstring w(utf8.size(), L'\0');
    w.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                     static_cast<int>(utf8.size()), w.data(),
                                                     static_cast<int>(w.size()))));
    return w;
}

// The image becomes a Z: path ("/bin/ln" gives "Z:\bin\ln"), while the command line keeps the Unix
// path as its first word.
bool StartHostProgram(const std::wstring& unixPath, const std::wstring& args) {
    std::wstring image = L"Z:" + unixPath;
    std::replace(image.begin(), image.end(), L'/', L'\\');
    // Wine splits the command line by Windows rules for the host program: double quotes.
    std::wstring cmd = unixPath + L" " + args;
    // CreateProcessW needs a writable, NUL-terminated command line, so the text is copied into a
    // buffer.
    std::vector<wchar_t> buf(cmd.begin(), cmd.end());
    buf.push_back(0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Wine execs a host program itself and fills the handle fields of the answer with whatever
    // its stack held: closing them closed handles of ours (the test's own stdout among them).
    // They are not ours to close, so the answer is dropped unread.
    PROCESS_INFORMATION unfilled{};
    // Reports only whether the start succeeded and never waits; callers learn that the program
    // ended from the effect it has.
    return CreateProcessW(image.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &unfilled) != FALSE;
}

// A link removed by itself. Under Wine only the host's rm can: Wine's RemoveDirectoryW removes
// the target of a link to an empty folder instead.
static void RemoveHostLink(const std::wstring& path) {
    // A non-empty host path means Wine's export exists. On Windows a link to a folder goes with
    // RemoveDirectoryW and any other link with DeleteFileW. The result of RemoveOnHost is ignored.
    if (!HostPath(path).empty()) {
        RemoveOnHost(path);
        return;
    }
    if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
}

static std::wstring Verbatim(const std::wstring& path);

// Removes recursively, ignores every failure and does nothing for a path that does not exist.
void RemoveTree(const std::wstring& given) {
    // Trailing separators are stripped, except that "X:\" keeps its backslash because the loop
    // stops at 3 characters.
    std::wstring path = given;
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    // The verbatim form reaches names that end in dots or spaces.
    const std::wstring v = Verbatim(path);
    DWORD a = GetFileAttributesW(v.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return;
    // A reparse point is handled before the folder case, so a link is never entered; only the link
    // goes, and its target survives.
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveHostLink(v);
        return;
    }
    // Clears read-only and other attributes, so that DeleteFileW and RemoveDirectoryW are not
    // refused.
    SetFileAttributesW(v.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(v.c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((v + L"\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Recursion passes the plain path; each call builds its own verbatim form.
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(f, &fd));
        FindClose(f);
    }
    // The folder goes last. If any entry inside could not be removed, this call fails and the
    // folder silently stays.
    RemoveDirectoryW(v.c_str());
}

// FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well. Only the last-write time is set; the
// null arguments leave the creation and access times unchanged.
bool SetModifiedTime(const std::wstring& path, int64_t unixSeconds) {
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // FILETIME counts 100 ns ticks from 1601, which is 11644473600 s before 1970. For example,
    // 1700000000 gives 13344473600 s, which is 133444736000000000 ticks.
    ULONGLONG t = static_cast<ULONGLONG>(unixSeconds + 11644473600LL) * 10000000ULL;
    // The low 32 bits come first, then the high 32.
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return ok != FALSE;
}

// The host path of a Windows path, through Wine's own export (absent on Windows).
static std::string HostPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    // Looked up at run time, so that the same binary runs where the export does not exist; there
    // an empty string comes back, and callers read that as having no host side.
    auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    char* unix = toUnix(path.c_str());
    if (!unix) return {};
    std::string out = unix;
    // The name comes back in a buffer from the process heap, and it is released there after it has
    // been copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

static std::wstring Verbatim(const std::wstring& path) {
    // Only drive-letter paths get the prefix; relative, UNC and short paths are returned as they
    // are. For example, "Z:\a\" gives "\\?\Z:\a".
    if (path.size() < 3 || path[1] != L':') return path;
    std::wstring v = L"\\\\?\\" + path;
    while (v.size() > 7 && (v.back() == L'\\' || v.back() == L'/')) v.pop_back();   // not "X:\"
    return v;
}

// Both paths must map to host paths. Returns true once the link is visible, or false after 10 s.
bool MakeHostLink(const std::wstring& target, const std::wstring& linkPath) {
    std::string from = HostPath(target), to = HostPath(linkPath);
    if (from.empty() || to.empty()) return false;
    // Wine splits the command line by Windows rules for the host program: double quotes. The host
    // program runs on its own: its end is seen only in the link that it makes.
    if (!StartHostProgram(L"/bin/ln", L"-s \"" + Wide(from) + L"\" \"" + Wide(to) + L"\""))
        return false;
    // The ln process is not waited on, so its effect is polled instead; the verbatim form makes a
    // link name ending in dots or spaces visible.
    return WaitUntil([&] {
        return GetFileAttributesW(Verbatim(linkPath).c_str()) != INVALID_FILE_ATTRIBUTES;
    }, 10000);
}

// Also requires the new link to show as a reparse point. A link that appears as anything else
// gives false, and the tests then skip.
bool MakeHostSymlink(const std::wstring& target, const std::wstring& linkPath) {
    if (!MakeHostLink(target, linkPath)) return false;
    const DWORD attrs = GetFileAttributesW(linkPath.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Runs rm -rf on the host path, then waits up to 10 s for the name to leave its parent's listing.
bool RemoveOnHost(const std::wstring& path) {
    std::string host = HostPath(path);
    if (host.empty()) return false;
    if (!StartHostProgram(L"/bin/rm", L"-rf \"" + Wide(host) + L"\"")) return false;
    // A dangling link has no attributes either: ask the host side through its folder listing.
    return WaitUntil([&] {
        const std::wstring v = Verbatim(path);
        // The name after the last backslash is compared case-insensitively with each entry of the
        // parent folder.
        const size_t cut = v.find_last_of(L'\\');
        WIN32_FIND_DATAW fd;
        HANDLE f = FindFirstFileW((v.substr(0, cut) + L"\\*").c_str(), &fd);
        // A parent that cannot be listed counts as the name being gone.
        if (f == INVALID_HANDLE_VALUE) return true;
        bool found = false;
        do found = found || lstrcmpiW(fd.cFileName, v.c_str() + cut + 1) == 0;
        while (FindNextFileW(f, &fd));
        FindClose(f);
        return !found;
    }, 10000);
}

// Depth-first. Paths are relative to root and are added in enumeration order; links are listed but
// never entered.
static void ListInto(const std::wstring& root, const std::wstring& rel,
                     std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW fd;
    // The verbatim form lists the real names (a folder "d." as itself, not as "d").
    std::wstring base = root;
    // Drops one trailing backslash so that joining works: root "Z:\" becomes "Z:", which Verbatim
    // leaves as it is, and the listing pattern becomes "Z:\*".
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    std::wstring dir = Verbatim(rel.empty() ? base : base + L"\\" + rel);
    HANDLE f = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring sub = rel.empty() ? name : rel + L"\\" + name;
        out.push_back(sub);
        // Links are not entered, so a link to an enclosing folder cannot loop, and a target's
        // contents are not listed a second time.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            ListInto(root, sub, out);
    } while (FindNextFileW(f, &fd));
    FindClose(f);
}

std::vector<std::wstring> ListTree(const std::wstring& root) {
    std::vector<std::wstring> out;
    ListInto(root, L"", out);
    // Sorting makes the result independent of enumeration order, so it can be compared with a
    // literal list such as {"a", "a\b", "a\b\f.txt"}.
    std::sort(out.begin(), out.end());
    return out;
}

// ---- the test drive --------------------------------------------------------------------------

static wchar_t DriveFromEnvironment() {
    wchar_t buf[8] = {};
    // Accepts only a value of exactly one character. "X" returns length 1; an unset variable
    // returns 0 and a longer value returns more, and both give 0 here. The letter is uppercased.
    if (GetEnvironmentVariableW(L"QUARN_TEST_DRIVE", buf, 8) != 1) return 0;
    return static_cast<wchar_t>(towupper(buf[0]));
}

// True only when a letter is set and its root answers GetFileAttributesW.
bool TestDrive::Available() {
    wchar_t l = DriveFromEnvironment();
    if (!l) return false;
    wchar_t root[] = {l, L':', L'\\', 0};
    return GetFileAttributesW(root) != INVALID_FILE_ATTRIBUTES;
}

// Clearing both at construction and at destruction makes each test start from an empty drive and
// leave one behind.
TestDrive::TestDrive() : letter_(DriveFromEnvironment()) { Clear(); }
TestDrive::~TestDrive() { Clear(); }

std::wstring TestDrive::Root() const { return std::wstring{letter_, L':', L'\\'}; }
std::wstring TestDrive::Path(const std::wstring& rel) const { return Root() + rel; }

// Names are gathered before any removal, so the enumeration runs over a listing that is not
// changing under it.
void TestDrive::Clear() const {
    if (!letter_) return;
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((Root() + L"*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> names;
    do {
        std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(f, &fd));
    FindClose(f);
    // Each top-level entry goes through RemoveTree, which leaves links' targets alone and ignores
    // failures.
    for (const auto& n : names) RemoveTree(Root() + n);
}

// Keeps the trailing backslash. With no backslash, npos + 1 wraps to 0 and the result is empty.
std::wstring ExeDir() {
    wchar_t buf[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring p = buf;
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

TempDir::TempDir(const wchar_t* tag) {
    wchar_t tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    // The counter is shared by every TempDir in the process and incremented atomically, so threads
    // get distinct names of the form tag-pid-n.
    static LONG counter = 0;
    for (;;) {
        path_ = std::wstring(tmp) + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(InterlockedIncrement(&counter));
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        // An existing name moves on to the next number; any other error stops the loop with path_
        // set but no folder made.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

// ---- processes -------------------------------------------------------------------------------

Process::~Process() {
    // Handles are zero after a move or when Start never succeeded, and those are skipped.
    if (pi_.hThread) CloseHandle(pi_.hThread);
    if (pi_.hProcess) CloseHandle(pi_.hProcess);
}

// The source is zeroed, so only one object ever closes the handles.
Process::Process(Process&& other) noexcept : pi_(other.pi_) { other.pi_ = {}; }

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // Closes this object's own handles before taking the other's.
        this->~Process();
        pi_ = other.pi_;
        other.pi_ = {};
    }
    return *this;
}

// Copies the current environment and drops each entry whose name matches one in extra,
// case-insensitively. The extras are then appended, and a final NUL closes the block. For example,
// extra "PATH=x" drops "Path=...". An extra without '=' replaces nothing and is simply appended.
static std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring>& extra) {
    std::vector<wchar_t> block;
    wchar_t* env = GetEnvironmentStringsW();
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
        std::wstring entry = p;
        bool replaced = false;
        for (const auto& e : extra) {
            size_t eq = e.find(L'=');
            // Comparing eq + 1 characters includes the '=', so "PATH=" does not match "PATHEXT=".
            if (eq != std::wstring::npos && _wcsnicmp(entry.c_str(), e.c_str(), eq + 1) == 0)
                replaced = true;
        }
        if (!replaced) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    FreeEnvironmentStringsW(env);
    for (const auto& e : extra) block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
    block.push_back(0);
    return block;
}

bool Process::Start(const std::wstring& image, const std::wstring* cmdLine,
                    const std::wstring* workDir, const std::vector<std::wstring>& extraEnv) {
    // The default command line is the image path in double quotes.
    std::wstring cmd = cmdLine ? *cmdLine : L"\"" + image + L"\"";
    std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
    cmdBuf.push_back(0);
    // The default working folder is the image's own folder. When the image has no backslash the
    // result is empty, and nullptr passes the parent's folder on.
    std::wstring dir = workDir ? *workDir : image.substr(0, image.find_last_of(L'\\') + 1);
    std::vector<wchar_t> env;
    // A block is built only when there are extras; otherwise the child inherits the environment,
    // and no flag is passed.
    if (!extraEnv.empty()) env = EnvironmentWith(extraEnv);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Handles are not inherited. The block is wide, hence CREATE_UNICODE_ENVIRONMENT.
    return CreateProcessW(image.c_str(), cmdBuf.data(), nullptr, nullptr, FALSE,
                          env.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
                          env.empty() ? nullptr : env.data(), dir.empty() ? nullptr : dir.c_str(),
                          &si, &pi_) != FALSE;
}

// False on timeout, on a failed wait, or when no process was started.
bool Process::Wait(DWORD timeoutMs) const {
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

// Gives STILL_ACTIVE both while the process runs and when none was started.
DWORD Process::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (pi_.hProcess) GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

bool Process::Running() const { return pi_.hProcess && !Wait(0); }

// Exits with code 1, then waits up to 5 s for the process to end.
void Process::Kill() {
    if (Running()) {
        TerminateProcess(pi_.hProcess, 1);
        Wait(5000);
    }
}

// Returns every process id whose executable name matches, case-insensitively, or an empty list if
// the snapshot fails.
std::vector<DWORD> FindProcesses(const wchar_t* name) {
    std::vector<DWORD> out;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return out;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe))
        if (lstrcmpiW(pe.szExeFile, name) == 0) out.push_back(pe.th32ProcessID);
    CloseHandle(snap);
    return out;
}

// A process that cannot be opened, because it is gone or access is refused, counts as dead; alive
// means the wait timed out.
bool ProcessAlive(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return false;
    bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

// ---- windows and message boxes ---------------------------------------------------------------

std::wstring WindowText(HWND hwnd) {
    // WM_GETTEXT with a timeout so that a hung window cannot hang the test.
    wchar_t buf[2048] = {};
    DWORD_PTR res = 0;
    // If the call fails or times out, the zeroed buffer gives an empty string. The text is limited
    // to 2047 characters and the NUL.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                        5000, &res);
    return buf;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t buf[256] = {};
    GetClassNameW(hwnd, buf, 256);
    return buf;
}

std::wstring ItemText(HWND dlg, int id) {
    HWND item = GetDlgItem(dlg, id);
    // A missing control gives empty text rather than an error.
    return item ? WindowText(item) : std::wstring();
}

bool ItemEnabled(HWND dlg, int id) {
    HWND item = GetDlgItem(dlg, id);
    return item && IsWindowEnabled(item);
}

namespace {
// A zero pid or a null caption or class means any; found receives the match.
struct TopSearch {
    DWORD pid;
    const wchar_t* caption;
    const wchar_t* cls;
    HWND found;
};
}  // namespace

// Returns the first visible top-level window, in enumeration order, that passes every given
// filter, or nullptr.
HWND FindTopWindow(DWORD pid, const wchar_t* caption, const wchar_t* cls) {
    TopSearch s{pid, caption, cls, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<TopSearch*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (s->pid && owner != s->pid) return TRUE;
            if (!IsWindowVisible(hwnd)) return TRUE;
            if (s->cls && ClassName(hwnd) != s->cls) return TRUE;
            if (s->caption && WindowText(hwnd) != s->caption) return TRUE;
            s->found = hwnd;
            // Returning FALSE stops the enumeration at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WaitTopWindow(DWORD pid, const wchar_t* caption, const wchar_t* cls, DWORD timeoutMs) {
    HWND found = nullptr;
    // Returns nullptr when the timeout passes with no match.
    WaitUntil([&] { return (found = FindTopWindow(pid, caption, cls)) != nullptr; }, timeoutMs);
    return found;
}

void Click(HWND dlg, int id) {
    // Posted, not sent, so this returns before the dialog acts. The control's handle goes in
    // lParam, as a real click gives it.
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

const char* ToString(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::None: return "none";
    case BoxIcon::Error: return "error";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Information: return "information";
    case BoxIcon::Question: return "question";
    default: return "other";
    }
}

// A message box holds only its icon, its text (0xFFFF) and buttons with the standard ids; our own
// dialogs carry controls with other ids.
static bool LooksLikeMessageBox(HWND hwnd) {
    // "#32770" is the system dialog class, which covers message boxes and ordinary dialogs alike.
    if (ClassName(hwnd) != L"#32770") return false;
    HWND text = GetDlgItem(hwnd, 0xFFFF);
    if (!text || ClassName(text) != L"Static") return false;
    bool foreign = false;
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM lp) -> BOOL {
            // The id is cut to 16 bits, so a control stored with id -1 compares as 0xFFFF.
            int id = GetDlgCtrlID(child) & 0xFFFF;
            bool standard = (id >= 1 && id <= 11) || id == 0xFFFF || id == 0x14 ||
                            (id >= 0x440 && id <= 0x44F);
            // Any id outside the accepted set marks the dialog as foreign; the enumeration goes
            // on, which is harmless.
            if (!standard) *reinterpret_cast<bool*>(lp) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&foreign));
    return !foreign;
}

// Takes the first Static child with the SS_ICON style and compares its handle with the system
// icons from LoadIconW; a handle matching none gives Other.
static BoxIcon IconOf(HWND box) {
    HICON shown = nullptr;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM lp) -> BOOL {
            if (ClassName(child) == L"Static" &&
                (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                *reinterpret_cast<HICON*>(lp) =
                    reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                // Returning FALSE stops at the first icon control.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    if (!shown) return BoxIcon::None;
    if (shown == LoadIconW(nullptr, IDI_ERROR)) return BoxIcon::Error;
    if (shown == LoadIconW(nullptr, IDI_WARNING)) return BoxIcon::Warning;
    if (shown == LoadIconW(nullptr, IDI_INFORMATION)) return BoxIcon::Information;
    if (shown == LoadIconW(nullptr, IDI_QUESTION)) return BoxIcon::Question;
    return BoxIcon::Other;
}

namespace {
struct BoxSearch {
    DWORD pid;
    const std::vector<HWND>* skip;
    HWND found;
};
}  // namespace

// Finds the first visible message box of pid, or of any process when pid is 0, that is not in
// skip.
std::optional<SeenBox> FindMessageBox(DWORD pid, const std::vector<HWND>& skip) {
    BoxSearch s{pid, &skip, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<BoxSearch*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (s->pid && owner != s->pid) return TRUE;
            if (!IsWindowVisible(hwnd) || !LooksLikeMessageBox(hwnd)) return TRUE;
            if (std::find(s->skip->begin(), s->skip->end(), hwnd) != s->skip->end()) return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (!s.found) return std::nullopt;
    SeenBox box;
    box.hwnd = s.found;
    // GetWindowThreadProcessId returns the thread id and writes the process id into box.pid.
    box.tid = GetWindowThreadProcessId(s.found, &box.pid);
    box.caption = WindowText(s.found);
    box.text = ItemText(s.found, 0xFFFF);
    box.owner = GetWindow(s.found, GW_OWNER);
    // The icon is read only for boxes of this process; a box of another process always reports
    // Other.
    box.icon = box.pid == GetCurrentProcessId() ? IconOf(s.found) : BoxIcon::Other;
    return box;
}

// Passes no skip list, so it returns a box that is already being answered if that box is still
// visible; nullopt on timeout.
std::optional<SeenBox> WaitMessageBox(DWORD pid, DWORD timeoutMs) {
    std::optional<SeenBox> box;
    WaitUntil([&] { return (box = FindMessageBox(pid)).has_value(); }, timeoutMs);
    return box;
}

bool AnswerMessageBox(const SeenBox& box, int buttonId, DWORD timeoutMs) {
    // The button id goes in wParam, with lParam 0.
    PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), 0);
    // True once the box is destroyed or hidden; false on timeout.
    return WaitUntil([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, timeoutMs);
}

MessageBoxResponder::MessageBoxResponder(int buttonId, DWORD pid) : pid_(pid), button_(buttonId) {
    // The lock is set up before the thread starts, because Run takes it.
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
}

MessageBoxResponder::~MessageBoxResponder() {
    // Sets the stop flag and then joins. Run checks the flag once per pass, so this can wait out a
    // pass that is in progress, including an answer that is pending.
    InterlockedExchange(&stop_, 1);
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    DeleteCriticalSection(&lock_);
}

// Applies only to boxes answered after the change.
void MessageBoxResponder::SetButton(int buttonId) { InterlockedExchange(&button_, buttonId); }

// Copies under the lock, so callers can read while the thread is appending.
std::vector<SeenBox> MessageBoxResponder::Seen() const {
    EnterCriticalSection(&lock_);
    std::vector<SeenBox> copy = seen_;
    LeaveCriticalSection(&lock_);
    return copy;
}

bool MessageBoxResponder::WaitCount(size_t n, DWORD timeoutMs) const {
    return WaitUntil([&] { return Seen().size() >= n; }, timeoutMs);
}

DWORD WINAPI MessageBoxResponder::ThreadProc(void* self) {
    static_cast<MessageBoxResponder*>(self)->Run();
    return 0;
}

void MessageBoxResponder::Run() {
    // Handles that have been answered are skipped, so a box that is still closing is not recorded
    // twice; the list grows for as long as the responder lives.
    std::vector<HWND> answered;
    while (!stop_) {
        auto box = FindMessageBox(pid_, answered);
        if (!box) {
            // Polls every 20 ms while no box is showing.
            Sleep(20);
            continue;
        }
        // A box is recorded before it is answered, so Seen shows it even if the answer times out;
        // the answer's result is ignored.
        EnterCriticalSection(&lock_);
        seen_.push_back(*box);
        LeaveCriticalSection(&lock_);
        answered.push_back(box->hwnd);
        AnswerMessageBox(*box, static_cast<int>(button_));
    }
}

// Converts in two passes: the first gets the UTF-8 length, the second fills the buffer. Empty
// input returns early, because a conversion of length 0 fails.
std::string Narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

}  // namespace qt
