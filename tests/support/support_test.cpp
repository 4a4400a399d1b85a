// The shared test support itself: the mapped drive and the message-box responder that the other
// suites rely on.
#include <gtest/gtest.h>

#include "test_support.h"

TEST(TestDrive, IsMappedAndStartsEmpty) {
    ASSERT_TRUE(qt::TestDrive::Available()) << "the launcher maps QUARN_TEST_DRIVE";
    qt::TestDrive drive;
    EXPECT_TRUE(qt::ListTree(drive.Root()).empty());
    ASSERT_TRUE(qt::MakeDirs(drive.Path(L"a\\b")));
    ASSERT_TRUE(qt::WriteFileBytes(drive.Path(L"a\\b\\f.txt"), "xyz"));
    ASSERT_TRUE(qt::SetModifiedTime(drive.Path(L"a\\b\\f.txt"), 1700000000));
    EXPECT_EQ(qt::ReadFileBytes(drive.Path(L"a\\b\\f.txt")).value_or(""), "xyz");
    EXPECT_EQ(qt::ListTree(drive.Root()),
              (std::vector<std::wstring>{L"a", L"a\\b", L"a\\b\\f.txt"}));
    drive.Clear();
    EXPECT_TRUE(qt::ListTree(drive.Root()).empty());
}

static DWORD WINAPI ShowBox(void*) {
    return static_cast<DWORD>(MessageBoxW(nullptr, L"body", L"Title", MB_YESNO | MB_ICONWARNING));
}

TEST(MessageBoxResponder, SeesCaptionTextIconAndAnswersOnAnyThread) {
    qt::MessageBoxResponder responder(IDNO);
    HANDLE t = CreateThread(nullptr, 0, ShowBox, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    DWORD answer = 0;
    GetExitCodeThread(t, &answer);
    CloseHandle(t);
    EXPECT_EQ(answer, static_cast<DWORD>(IDNO));
    auto seen = responder.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Title");
    EXPECT_EQ(seen[0].text, L"body");
    EXPECT_EQ(seen[0].icon, qt::BoxIcon::Warning);
}

// Links are made and removed by host programs. Removing a link leaves the folder it leads to, and
// starting such a program leaves every handle of the test open, its own output among them (once
// it did not, and the log ended mid-run).
TEST(HostProgram, LinksMadeAndRemovedLeaveTheTargetAndOurHandles) {
    qt::TestDrive drive;
    const std::wstring target = drive.Path(L"target");
    ASSERT_TRUE(qt::MakeDirs(target));
    std::vector<HANDLE> ours = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    for (int i = 0; i < 16; ++i) ours.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (int i = 0; i < 4; ++i) {
        const std::wstring link = drive.Path(L"link" + std::to_wstring(i));
        if (!qt::MakeHostSymlink(target, link)) GTEST_SKIP() << "no host links here";
        qt::RemoveTree(link);
        EXPECT_FALSE(qt::FileExists(link));
        ASSERT_TRUE(qt::IsDirectory(target)) << "the link's removal took its target";
    }
    for (size_t i = 0; i < ours.size(); ++i) {
        DWORD flags = 0;
        SetLastError(0xdeadbeef);
        EXPECT_TRUE(GetHandleInformation(ours[i], &flags))
            << "handle " << i << " (" << ours[i] << "), error " << GetLastError();
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\n", 1, &written, nullptr));
    for (size_t i = 2; i < ours.size(); ++i) CloseHandle(ours[i]);
}
