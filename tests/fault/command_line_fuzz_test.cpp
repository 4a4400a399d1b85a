// The relocated role deletes its element 3 as a whole tree once the user confirms, so its command
// line is hostile input: crafted and random tails through the parser and the root check, in-process.
// Whatever the tail, nothing but one character followed by ":\NimbrelQuarn" may come out, and the
// 260-character buffer is never written past its end.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "startup.h"
#include "test_support.h"

namespace {

using qt::Narrow;

const wchar_t kRootTail[] = L":\\NimbrelQuarn";
constexpr size_t kGuardChars = 64;
constexpr wchar_t kGuard = 0xCDCD;

// The parser's output buffer with a guard zone behind its 260 characters.
struct GuardedBuffer {
    wchar_t chars[MAX_PATH + kGuardChars];
    GuardedBuffer() { std::fill(std::begin(chars), std::end(chars), kGuard); }
    bool GuardIntact() const {
        for (size_t i = MAX_PATH; i < MAX_PATH + kGuardChars; ++i)
            if (chars[i] != kGuard) return false;
        return true;
    }
    // The terminated text inside the 260 characters, or "<unterminated>".
    std::wstring Text() const {
        for (size_t i = 0; i < MAX_PATH; ++i)
            if (chars[i] == 0) return std::wstring(chars, i);
        return L"<unterminated>";
    }
};

bool IsRootForm(const std::wstring& s) {
    return s.size() == 15 && s.compare(1, std::wstring::npos, kRootTail) == 0;
}

// Element 3 as the platform's splitter sees the line, or nothing when there are fewer than four.
bool Element3(const std::wstring& line, std::wstring* out) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    bool has = argv && count >= 4;
    if (has) *out = argv[3];
    LocalFree(argv);
    return has;
}

struct Outcome {
    bool accepted;
    HANDLE parent;
    std::wstring root;
};

// Runs the parser on line and checks what must hold for every input; the caller adds its own.
Outcome ParseChecked(const std::wstring& line) {
    SCOPED_TRACE(Narrow(line.substr(0, 120)));
    GuardedBuffer buf;
    HANDLE parent = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5A5A));
    bool accepted = ParseRelocatedCommandLine(line.c_str(), &parent, buf.chars, MAX_PATH);
    EXPECT_TRUE(buf.GuardIntact()) << "written past the 260-character buffer";
    std::wstring element;
    bool hasElement = Element3(line, &element);
    Outcome out{accepted, parent, accepted ? buf.Text() : std::wstring()};
    if (accepted) {
        EXPECT_TRUE(IsRootForm(out.root)) << "accepted root " << Narrow(out.root);
        EXPECT_EQ(Narrow(element), Narrow(out.root)) << "the root is element 3 as split";
    }
    // Nothing that has the first instance's form is refused either.
    EXPECT_EQ(hasElement && IsRootForm(element), accepted);
    return out;
}

HANDLE H(INT_PTR v) { return reinterpret_cast<HANDLE>(v); }

TEST(RelocatedCommandLine, CraftedTails) {
    const std::wstring root = L"X:\\NimbrelQuarn";
    const std::wstring big(1000, L'9');
    struct Case {
        std::wstring tail;   // after "Uninstall.exe"
        bool accepted;
        HANDLE parent;       // when accepted
    };
    const Case cases[] = {
        {L" /tmp 12 " + root, true, H(12)},
        {L" /tmp 0 X:\\NimbrelQuarn\\..\\..", false, nullptr},
        {L" /tmp 0 X:\\NimbrelQuarn\\..", false, nullptr},
        {L" /tmp 0 X:\\NimbrelQuarnX", false, nullptr},
        {L" /tmp 0 X:\\NimbrelQuarn\\", false, nullptr},
        {L" /tmp 0 X:\\NimbrelQuarn\\NimbrelQuarn", false, nullptr},
        {L" /tmp 0 x:\\nimbrelquarn", false, nullptr},
        {L" /tmp 0 X:\\NIMBRELQUARN", false, nullptr},
        {L" /tmp 0 X:/NimbrelQuarn", false, nullptr},
        {L" /tmp 0 X:\\NimbrelQuarn.", false, nullptr},
        {L" /tmp 0 \"X:\\NimbrelQuarn \"", false, nullptr},
        {L" /tmp 0 XY:\\NimbrelQuarn", false, nullptr},
        {L" /tmp 0 :\\NimbrelQuarn", false, nullptr},
        {L" /tmp 0 X:", false, nullptr},
        {L" /tmp 0 X:\\", false, nullptr},
        {L" /tmp 0 \\", false, nullptr},
        {L" /tmp 0 \\\\server\\share\\NimbrelQuarn", false, nullptr},
        {L" /tmp 0 \\\\?\\X:\\NimbrelQuarn", false, nullptr},
        {L" /tmp 0 \\\\.\\X:\\NimbrelQuarn", false, nullptr},
        {L" /tmp 0 \\\\?\\UNC\\server\\share", false, nullptr},
        {L" /tmp 0 \\\\.\\PhysicalDrive0", false, nullptr},
        {L" /tmp 0 \\??\\X:\\NimbrelQuarn", false, nullptr},
        {L" /tmp 0 " + root + std::wstring(300, L'x'), false, nullptr},
        {L" /tmp 0 " + std::wstring(5000, L'y'), false, nullptr},
        {L" /tmp 0 \"\"", false, nullptr},
        {L" /tmp 0", false, nullptr},
        {L" /tmp", false, nullptr},
        {L" x", false, nullptr},
        {L" \"/tmp 0 " + root + L"\"", false, nullptr},
        {L" /tmp \"0 " + root + L"\"", false, nullptr},
        {L" /tmp 0 \\\"X:\\NimbrelQuarn\\\"", false, nullptr},
        // Empty elements, extra elements, an unclosed quote: element 3 still is the root.
        {L" \"\" \"\" " + root, true, nullptr},
        {L" /tmp 0 " + root + L" extra \"more\" " + big, true, nullptr},
        {L" /tmp 0 \"" + root, true, nullptr},
        {L" /tmp 0 \"" + root + L"\"", true, nullptr},
        {L" /tmp 0 X\":\"\\NimbrelQuarn", true, nullptr},
        {L"\t/tmp\t0\t" + root, true, nullptr},
        // Any first character passes: the first instance puts there whatever its path began with.
        {L" /tmp 0 \\:\\NimbrelQuarn", true, nullptr},
        {L" /tmp 0 ?:\\NimbrelQuarn", true, nullptr},
        {L" /tmp 0 \xD83D:\\NimbrelQuarn", true, nullptr},
        // The handle element: non-numeric, huge, signed, other processes' values.
        {L" /tmp abc " + root, true, nullptr},
        {L" /tmp 12abc " + root, true, H(12)},
        {L" /tmp +7 " + root, true, H(7)},
        {L" /tmp 0x10 " + root, true, nullptr},
        {L" /tmp 4294967296 " + root, true, H(INT_MAX)},
        {L" /tmp " + big + L" " + root, true, H(INT_MAX)},
        {L" /tmp -" + big + L" " + root, true, H(INT_MIN)},
        {L" /tmp -1 " + root, true, H(-1)},
        {L" /tmp \"\" " + root, true, nullptr},
    };
    for (const Case& c : cases) {
        for (const wchar_t* program : {L"Uninstall.exe", L"\"C:\\users\\x y\\Temp\\Uninstall.tmp\"", L""}) {
            const std::wstring line = program + c.tail;
            SCOPED_TRACE(Narrow(line.substr(0, 120)));
            Outcome out = ParseChecked(line);
            EXPECT_EQ(c.accepted, out.accepted);
            if (c.accepted && out.accepted) {
                EXPECT_EQ(c.parent, out.parent);
                if (c.tail.find(L"X:\\NimbrelQuarn") != std::wstring::npos) {
                    EXPECT_EQ(Narrow(root), Narrow(out.root));
                }
            }
        }
    }
}

// The pieces random tails are made of: what the splitter treats specially, path forms, numbers.
std::vector<std::wstring> Pieces() {
    return {L" ", L"  ", L"\t", L"\"", L"\"\"", L"\\", L"\\\\", L"\\\"", L"\\\\\"", L"/tmp", L"/TMP",
            L"0", L"-1", L"-2", L"4", L"8", L"12", L"+", L"99999999999999999999", L"-2147483649",
            L"0x1c", L"abc", L"X", L"W", L"x", L":", L":\\", L"X:", L"X:\\", L"NimbrelQuarn",
            L"nimbrelquarn", L"\\NimbrelQuarn", L"X:\\NimbrelQuarn", L"..", L"\\..", L".", L"?",
            L"*", L"\\\\?\\", L"\\\\.\\", L"\\??\\", L"\\\\server\\share", L"UNC\\", L"CON",
            L"\U0001F600", L"\xD800", L"\xDC00", L"\x0001", L"\x001F", L"%s", L"%d", L"%n",
            L"\x00A0", L"\x3000", std::wstring(270, L'A'), std::wstring(40, L'\\'),
            std::wstring(40, L'"')};
}

// A few thousand random tails (fixed seed), and as many small mutations of the real form, which
// land near the accepted root far more often than random text does.
TEST(RelocatedCommandLine, RandomTailsNeverAcceptAnythingElse) {
    std::mt19937 rng(20261215);
    const std::vector<std::wstring> pieces = Pieces();
    const std::wstring alphabet = L" \t\"\\/:.?*X x0-9NimbrelQuarn\xD83D\xDE00";
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const std::wstring real = L" /tmp 1234 X:\\NimbrelQuarn";

    int accepted = 0, total = 0;
    for (int i = 0; i < 3000; ++i) {
        std::wstring line = (i % 3 == 0) ? L"" : L"Uninstall.exe";
        const size_t n = pick(14);
        for (size_t k = 0; k < n; ++k) line += pieces[pick(pieces.size())];
        Outcome out = ParseChecked(line);
        accepted += out.accepted;
        ++total;
        if (HasFailure()) return;
    }
    for (int i = 0; i < 3000; ++i) {
        std::wstring line = real;
        const size_t edits = 1 + pick(3);
        for (size_t k = 0; k < edits; ++k) {
            const size_t at = pick(line.size() + 1);
            const wchar_t c = alphabet[pick(alphabet.size())];
            switch (pick(3)) {
            case 0: line.insert(at, 1, c); break;
            case 1: if (at < line.size()) line.erase(at, 1); break;
            default: if (at < line.size()) line[at] = c; break;
            }
        }
        Outcome out = ParseChecked(L"Uninstall.exe" + line);
        accepted += out.accepted;
        ++total;
        if (HasFailure()) return;
    }
    // Both ways were taken: the mutations keep the real form often enough to be worth running.
    EXPECT_GT(accepted, 100) << "of " << total;
    EXPECT_LT(accepted, total / 2) << "of " << total;
}

TEST(RelocatedCommandLine, RootCheckTakesOnlyTheFirstInstancesForm) {
    struct Case {
        const wchar_t* text;
        bool accepted;
    };
    const Case cases[] = {
        {L"X:\\NimbrelQuarn", true},       {L"\\:\\NimbrelQuarn", true},
        {L"", false},                      {L"X", false},
        {L":\\NimbrelQuarn", false},       {L"X:\\NimbrelQuarn\\", false},
        {L"X:\\NimbrelQuarn\\..", false},  {L"X:\\NimbrelQuarnX", false},
        {L"X:\\nimbrelquarn", false},      {L"\\\\?\\X:\\NimbrelQuarn", false},
        {L"X:\\NimbrelQuar", false},       {L"X;\\NimbrelQuarn", false},
    };
    EXPECT_FALSE(IsAcceptedInstallRoot(nullptr));
    for (const Case& c : cases) EXPECT_EQ(c.accepted, IsAcceptedInstallRoot(c.text)) << Narrow(c.text);
    std::mt19937 rng(7);
    std::wstring s;
    for (int i = 0; i < 2000; ++i) {
        s.assign(rng() % 20, L'\0');
        for (wchar_t& c : s) c = static_cast<wchar_t>(1 + rng() % 0xFFFE);
        if (rng() % 2) s.replace(0, std::min<size_t>(s.size(), 15), L"X:\\NimbrelQuarn");
        EXPECT_EQ(IsRootForm(s), IsAcceptedInstallRoot(s.c_str()));
    }
}

}  // namespace
