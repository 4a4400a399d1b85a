// Ordering backups by modification time, and listing patch files for the shell's copy.
#include <gtest/gtest.h>

#include <algorithm>

#include "restore_registry.h"
#include "test_support.h"

namespace {

// Sets the last-write time in 100 ns units past a whole second.
bool SetTimeWithFraction(const std::wstring& path, int64_t unixSeconds, int64_t ticks) {
    HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    // 11644473600 is the number of seconds from 1601 to 1970; scaled by 10^7, it gives FILETIME's
    // 100 ns units. For example, ticks 2000000 lands 0.2 s past the whole second.
    const int64_t t = (unixSeconds + 11644473600LL) * 10000000LL + ticks;
    // FILETIME takes the low 32 bits first and then the high 32 bits.
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    // Only the last-write time is set; the null arguments leave the creation and access times as
    // they were.
    BOOL ok = SetFileTime(f, nullptr, nullptr, &ft);
    CloseHandle(f);
    return ok != FALSE;
}

TEST(IsNewerBackup, ComparesWholeSeconds) {
    qt::TestDrive drive;
    const std::wstring a = drive.Path(L"a.dat"), b = drive.Path(L"b.dat");
    qt::WriteFileBytes(a, "a");
    qt::WriteFileBytes(b, "b");
    struct Case {
        int64_t aSeconds, aTicks, bSeconds, bTicks;
        BOOL aNewer, bNewer;
    } cases[] = {
        {1700000100, 0, 1700000000, 0, TRUE, FALSE},
        {1700000000, 0, 1700000000, 0, FALSE, FALSE},
        {1700000000, 2000000, 1700000000, 9000000, FALSE, FALSE},   // same second, fractions differ
        {1700000001, 0, 1700000000, 9999999, TRUE, FALSE},
    };
    // Each row asks both orders. The third row, 0.2 s against 0.9 s within the same second,
    // expects neither file to be newer. The fourth row, a whole second against one tick short of
    // it, still expects the later second to be newer.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aSeconds << "." << c.aTicks << " vs " << c.bSeconds << "." << c.bTicks);
        ASSERT_TRUE(SetTimeWithFraction(a, c.aSeconds, c.aTicks));
        ASSERT_TRUE(SetTimeWithFraction(b, c.bSeconds, c.bTicks));
        EXPECT_EQ(c.aNewer, IsNewerBackup(a.c_str(), b.c_str()));
        EXPECT_EQ(c.bNewer, IsNewerBackup(b.c_str(), a.c_str()));
    }
}

TEST(IsNewerBackup, UnreadableStatusAnswersFalse) {
    qt::TestDrive drive;
    const std::wstring old = drive.Path(L"old.dat");
    qt::WriteFileBytes(old, "x");
    qt::SetModifiedTime(old, 1000000000);
    const std::wstring missing = drive.Path(L"missing.dat");
    // 270 characters past the root exceed MAX_PATH, so the file's status cannot be read, and
    // either order answers FALSE.
    const std::wstring tooLong = drive.Root() + std::wstring(270, L'x');
    EXPECT_FALSE(IsNewerBackup(missing.c_str(), old.c_str()));
    EXPECT_FALSE(IsNewerBackup(old.c_str(), missing.c_str()));
    EXPECT_FALSE(IsNewerBackup(tooLong.c_str(), old.c_str()));
    EXPECT_FALSE(IsNewerBackup(old.c_str(), tooLong.c_str()));
}

// Splits a double-NUL list into its entries.
std::vector<std::wstring> Entries(const CString& list) {
    std::vector<std::wstring> out;
    const std::wstring& s = list.Str();
    size_t start = 0;
    // Each NUL closes one entry. Because start must reach the string's size, the list has to end
    // on a NUL, and an empty list gives no entries. Sorting removes any dependence on the order
    // the files were found in.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'\0') continue;
        out.push_back(s.substr(start, i - start));
        start = i + 1;
    }
    EXPECT_EQ(s.size(), start) << "list does not end with a NUL";
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CollectPatchFiles, ListsPatchFilesDirectlyInTheFolder) {
    qt::TestDrive drive;
    const std::wstring dir = drive.Path(L"RegBak");
    // A folder named like a patch, a patch inside a subfolder, and a file named just "patch" must
    // all stay out of the list.
    qt::MakeDirs(dir + L"\\dir.patch");
    qt::MakeDirs(dir + L"\\sub");
    qt::WriteFileBytes(dir + L"\\sub\\deep.patch", "");
    qt::WriteFileBytes(dir + L"\\b.patch", "");
    qt::WriteFileBytes(dir + L"\\a.patch", "");
    qt::WriteFileBytes(dir + L"\\Regsys.dat", "");
    qt::WriteFileBytes(dir + L"\\patch", "");

    const std::vector<std::wstring> withBackslash = {dir + L"\\a.patch", dir + L"\\b.patch"};
    EXPECT_EQ(withBackslash, Entries(CollectPatchFiles((dir + L"\\").c_str())));
    // Without a trailing separator, a backslash is put between the folder and each name; a given
    // "/" is kept as it is.
    EXPECT_EQ(withBackslash, Entries(CollectPatchFiles(dir.c_str())));
    const std::vector<std::wstring> withSlash = {dir + L"/a.patch", dir + L"/b.patch"};
    EXPECT_EQ(withSlash, Entries(CollectPatchFiles((dir + L"/").c_str())));
}

TEST(CollectPatchFiles, NothingFoundGivesAnEmptyList) {
    qt::TestDrive drive;
    qt::MakeDirs(drive.Path(L"empty"));
    EXPECT_EQ(0, CollectPatchFiles(drive.Path(L"empty").c_str()).GetLength());
    // A folder that does not exist gives an empty list, just as an empty folder does.
    EXPECT_EQ(0, CollectPatchFiles(drive.Path(L"absent\\").c_str()).GetLength());
}

}  // namespace
