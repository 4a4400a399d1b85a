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
