// The start-up pieces in-process: the signed decimal conversion, the command-line tail, the check
// of the relocated copy's command line, both guards and the detector stop.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "e2e_support.h"
#include "startup.h"
#include "uninstall_dlg.h"

namespace {

// The table fixes how text becomes an int: leading blanks (space, tab, CR, LF, VT, FF) are skipped
// and one optional sign is taken. Digits are then read up to the first non-digit, and anything
// past the int range clamps. So "7x" gives 7, "0x10" stops at the x and gives 0, "--3" and "- 5"
// give 0, and "2147483648" gives INT_MAX while "-2147483649" gives INT_MIN.
TEST(ConvertSignedDecimal, ReadsLikeTheEnvironmentFlag) {
    struct Case { const wchar_t* text; int expected; };
    const Case cases[] = {
        {nullptr, 0}, {L"", 0}, {L"0", 0}, {L"00", 0}, {L"abc", 0}, {L"-", 0}, {L"+", 0},
        {L"1", 1}, {L"-5", -5}, {L" 12", 12}, {L"7x", 7}, {L"+3", 3}, {L"\t\r\n\v\f 42", 42},
        {L"--3", 0}, {L"+-3", 0}, {L"- 5", 0}, {L"0x10", 0}, {L"1 2", 1}, {L"-0", 0},
        {L"2147483647", INT_MAX}, {L"2147483648", INT_MAX}, {L"-2147483648", INT_MIN},
        {L"-2147483649", INT_MIN}, {L"99999999999999999999999", INT_MAX},
        {L"-99999999999999999999999", INT_MIN}, {L"000000000000000000000017", 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ConvertSignedDecimal(c.text))
            << "text: " << (c.text ? qt::Narrow(c.text) : "(null)");
}

// The guard fires on any value that converts to non-zero. "99999999999" clamps to INT_MAX and
// still fires, while unset, empty, "00" and "abc" all convert to 0.
TEST(IsInVirtualEnvironment, FiresOnANonZeroNumber) {
    struct Case { const wchar_t* value; bool fires; };
    const Case cases[] = {
        {nullptr, false}, {L"", false}, {L"0", false}, {L"00", false}, {L"abc", false},
        {L"1", true}, {L"-5", true}, {L" 12", true}, {L"7x", true}, {L"99999999999", true},
    };
    for (const Case& c : cases) {
        // A nullptr value removes the variable, which is how the unset case is made.
        SetEnvironmentVariableW(L"v3runprogramflag", c.value);
        EXPECT_EQ(c.fires, IsInVirtualEnvironment())
            << "value: " << (c.value ? qt::Narrow(c.value) : "(unset)");
    }
    // Removed again so that later tests in this process see no flag.
    SetEnvironmentVariableW(L"v3runprogramflag", nullptr);
}

// Quotes switch a quoted state on and off, so blanks inside them belong to the program name. In
// "a\"b c\"d e" the name runs through "d" and the tail is "e". An unclosed quote takes the rest of
// the line, which leaves an empty tail. A line that opens with a blank has an empty program name,
// which is the form of the relocated copy's command line.
TEST(CommandLineTail, SkipsTheProgramNameAndTheBlanksAfterIt) {
    struct Case { const wchar_t* line; const wchar_t* tail; };
    const Case cases[] = {
        {L"", L""},
        {L"Uninstall.exe", L""},
        {L"Uninstall.exe   \t", L""},
        {L"\"C:\\a b\\Uninstall.exe\"", L""},
        {L"\"C:\\a b\\Uninstall.exe\"  x y", L"x y"},
        {L"a\"b c\"d e", L"e"},
        {L"U.exe /x", L"/x"},
        {L" /tmp 5 U:\\NimbrelQuarn", L"/tmp 5 U:\\NimbrelQuarn"},
        {L"\"unclosed quote and blanks", L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.tail, CommandLineTail(c.line)) << "line: " << qt::Narrow(c.line);
}

// Only one character, then ":\NimbrelQuarn" in exactly that case with nothing after it, is
// accepted. That character is not checked as a letter, so "\:\NimbrelQuarn" passes. A trailing
// separator, "..", a trailing space, a forward slash, other case or extra length are all refused.
TEST(IsAcceptedInstallRoot, TakesOnlyWhatTheFirstInstanceForms) {
    struct Case { std::wstring element; bool accepted; };
    const Case cases[] = {
        {L"U:\\NimbrelQuarn", true},
        {L"e:\\NimbrelQuarn", true},
        {L"\\:\\NimbrelQuarn", true},   // started from a network path: harmless, never exists
        {L"", false},
        {L"U:", false},
        {L"U:\\", false},
        {L":\\NimbrelQuarn", false},
        {L"UU:\\NimbrelQuarn", false},
        {L"U:\\NimbrelQuarn\\", false},
        {L"U:\\nimbrelquarn", false},
        {L"U:\\NimbrelQuarn\\..", false},
        {L"U:\\NimbrelQuarn\\..\\Victim", false},
        {L"U:\\Victim", false},
        {L"U:/NimbrelQuarn", false},
        {L"U:\\NimbrelQuarn ", false},
        {L"C:\\Windows", false},
        {L"U:\\NimbrelQuarn" + std::wstring(300, L'x'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, IsAcceptedInstallRoot(c.element.c_str()))
            << "element: " << qt::Narrow(c.element);
    // A null element is refused as well.
    EXPECT_FALSE(IsAcceptedInstallRoot(nullptr));
}

// Element 3 must pass the same root check once the splitter has dropped its quotes, and any
// elements after it are ignored. Element 2 goes through the signed conversion: "abc" yields handle
// 0 and "99999999999" yields INT_MAX, and neither causes a refusal.
TEST(ParseRelocatedCommandLine, NeedsFourElementsAndTheTemplateRoot) {
    struct Case { std::wstring line; bool accepted; INT_PTR handle; };
    const Case cases[] = {
        {L" /tmp 1234 U:\\NimbrelQuarn", true, 1234},
        {L" /tmp 0 V:\\NimbrelQuarn", true, 0},
        {L" /tmp abc U:\\NimbrelQuarn", true, 0},
        {L" /tmp 12 \"U:\\NimbrelQuarn\"", true, 12},            // the splitter drops the quotes
        {L" /tmp 12 U:\\NimbrelQuarn extra", true, 12},
        {L"X.exe /tmp 99999999999 U:\\NimbrelQuarn", true, INT_MAX},
        {L"", false, 0},
        {L"Uninstall.exe /x", false, 0},
        {L" /tmp 12", false, 0},
        {L" /tmp", false, 0},
        {L" /tmp 12 U:\\", false, 0},
        {L" /tmp 12 U:", false, 0},
        {L" /tmp 12 U:\\NimbrelQuarn\\..\\Victim", false, 0},
        {L" /tmp 12 \"U:\\Nimbrel Quarn\"", false, 0},
        {L" /tmp 12 C:\\users", false, 0},
        {L" /tmp 12 U:\\NimbrelQuarn" + std::wstring(300, L'x'), false, 0},
    };
    for (const Case& c : cases) {
        // These are preset to values that no accepted line produces. The outputs are compared only
        // when a line is accepted.
        HANDLE parent = reinterpret_cast<HANDLE>(INT_PTR(-77));
        wchar_t dir[MAX_PATH] = L"untouched";
        bool accepted = ParseRelocatedCommandLine(c.line.c_str(), &parent, dir, MAX_PATH);
        EXPECT_EQ(c.accepted, accepted) << "line: " << qt::Narrow(c.line);
        if (accepted && c.accepted) {
            EXPECT_EQ(c.handle, reinterpret_cast<INT_PTR>(parent)) << qt::Narrow(c.line);
            // dir + 1 skips the drive character, which differs between cases.
            EXPECT_EQ(L":\\NimbrelQuarn", std::wstring(dir + 1)) << qt::Narrow(c.line);
        }
    }
}

// Element 2 is waited on only when it names another process, whatever access the handle has.
TEST(NamesProcess, OnlyAHandleOnAnotherProcess) {
    qt::Process other;
    ASSERT_TRUE(other.Start(ut::Tool(L"mutex_holder.exe")));
    // An inheritable handle with no access but SYNCHRONIZE must still count as naming a process.
    ut::OwnedHandle sync(OpenProcess(SYNCHRONIZE, TRUE, other.Pid()));
    ut::OwnedHandle full(OpenProcess(PROCESS_ALL_ACCESS, FALSE, other.Pid()));
    ut::OwnedHandle self(OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId()));
    ut::OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ut::OwnedHandle thread(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
    ut::OwnedHandle file(CreateFileW(ut::UninstallExe().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(sync.h && full.h && self.h && event.h && thread.h);
    ASSERT_NE(INVALID_HANDLE_VALUE, file.h);
    struct Case { const char* what; HANDLE value; bool names; };
    // A handle on this process, real or the pseudo value -1, and the pseudo thread value -2 must
    // not count. Otherwise the copy would wait on itself forever.
    const Case cases[] = {
        {"another process, SYNCHRONIZE only", sync.h, true},
        {"another process, full access", full.h, true},
        {"this process", self.h, false},
        {"this process (pseudo)", GetCurrentProcess(), false},
        {"this thread (pseudo)", GetCurrentThread(), false},
        {"an event", event.h, false},
        {"a thread", thread.h, false},
        {"a file", file.h, false},
        {"null", nullptr, false},
        {"nothing", reinterpret_cast<HANDLE>(INT_PTR(0x10000)), false},
        {"INT_MAX", reinterpret_cast<HANDLE>(INT_PTR(INT_MAX)), false},
        {"INT_MIN", reinterpret_cast<HANDLE>(INT_PTR(INT_MIN)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.names, NamesProcess(c.value)) << c.what;
    DWORD flags = 0;
    // The event handle is still valid after it was examined, so NamesProcess closed nothing.
    EXPECT_TRUE(GetHandleInformation(event.h, &flags)) << "looking closes nothing";
    other.Kill();
}

// The guard probes the mutexes with READ_CONTROL; the test holds them itself.
TEST(IsProductRunning, EitherMutexCounts) {
    // Nothing holds either mutex at the start, so the guard must report false.
    EXPECT_FALSE(IsProductRunning());
    struct Case { const wchar_t* first; const wchar_t* second; };
    const Case cases[] = {
        {L"NimbrelQuarn", nullptr}, {L"QuarnSetupMutex", nullptr}, {L"NimbrelQuarn", L"QuarnSetupMutex"},
    };
    for (const Case& c : cases) {
        // The name only has to exist for the guard; initial ownership is taken but not needed.
        HANDLE a = CreateMutexW(nullptr, TRUE, c.first);
        HANDLE b = c.second ? CreateMutexW(nullptr, TRUE, c.second) : nullptr;
        EXPECT_TRUE(IsProductRunning()) << qt::Narrow(c.first);
        if (b) CloseHandle(b);
        CloseHandle(a);
    }
    // Once every handle is closed the named mutexes are gone, so the guard reports false again.
    EXPECT_FALSE(IsProductRunning());
    // A mutex of another name is not the product.
    HANDLE other = CreateMutexW(nullptr, TRUE, L"NimbrelQuarnX");
    EXPECT_FALSE(IsProductRunning());
    CloseHandle(other);
}

TEST(StopDetectorProcess, EndsOnlyTheFirstDetector) {
    // Clearing leftovers first means exactly the two detectors started here are running.
    ut::EndLeftoverProcesses();
    qt::Process first, second;
    ASSERT_TRUE(first.Start(ut::Tool(L"QuarnDetect.exe")));
    ASSERT_TRUE(second.Start(ut::Tool(L"QuarnDetect.exe")));
    // Both must be visible as processes before the stop, or the stop could miss one.
    ASSERT_TRUE(qt::WaitUntil([] { return qt::FindProcesses(L"QuarnDetect.exe").size() == 2; }));

    StopDetectorProcess();

    ASSERT_TRUE(qt::WaitUntil([&] { return !first.Running() || !second.Running(); }));
    // The pause lets a second termination show up if there was one, so a count of one proves a
    // single call ends only one detector.
    Sleep(300);
    int ended = (first.Running() ? 0 : 1) + (second.Running() ? 0 : 1);
    EXPECT_EQ(1, ended);
    const qt::Process& gone = first.Running() ? second : first;
    // The stop ends the detector with exit code 0 rather than another value.
    EXPECT_EQ(0u, gone.ExitCode()) << "terminated with exit code 0";

    StopDetectorProcess();
    EXPECT_TRUE(qt::WaitUntil([&] { return !first.Running() && !second.Running(); }));
    // With no detector left the call is still made; the test only requires that it returns.
    StopDetectorProcess();   // none left: nothing happens
}

}  // namespace
