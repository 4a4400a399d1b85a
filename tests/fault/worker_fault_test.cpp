// The removal worker, in-process against a real window, on trees a user's drive can hold: thirty
// levels deep, names outside the Basic Multilingual Plane, paths at and past the platform's limit.
// No crash, every file it can reach removed, the rest left in silence, and no handle left open.
//
// What Wine does with paths of 260 characters or more: its file calls (CreateDirectoryW,
// CreateFileW, GetFileAttributesW, FindFirstFileW, DeleteFileW, RemoveDirectoryW) take them with
// or without "\\?\" -- it does not enforce MAX_PATH -- so the worker's own calls reach every file.
// Its shell tree deletion (SHFileOperationW, FO_DELETE) does not: given a tree that holds such a
// path it goes on with an empty one and empties the process's current folder. The worker must
// never let it: the bystander folder below stands in for the temp folder the real program runs in.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "worker_window.h"

namespace {

using qt::Narrow;

const wchar_t kSuccess[] = L"Uninstall success!";

class WorkerFaults : public testing::Test {
protected:
    void Make(const std::wstring& path) {
        ASSERT_TRUE(qt::MakeDirs(path.substr(0, path.find_last_of(L'\\')))) << Narrow(path);
        ASSERT_TRUE(qt::WriteFileBytes(path, "x")) << Narrow(path);
    }
    void ExpectSuccessReported(const ft::WorkerWindow& w) {
        ASSERT_EQ(1u, w.Boxes().size());
        EXPECT_EQ(L"Notice", w.Boxes()[0].caption);
        EXPECT_EQ(kSuccess, w.Boxes()[0].text);
        EXPECT_EQ(kSuccess, w.Status());
    }
    // Files left below the install root (folders do not count).
    std::vector<std::wstring> FilesLeft() {
        std::vector<std::wstring> files;
        for (const std::wstring& rel : qt::ListTree(root_))
            if (!qt::IsDirectory(root_ + L"\\" + rel)) files.push_back(rel);
        return files;
    }

    qt::TestDrive drive_;
    std::wstring root_ = drive_.Path(L"NimbrelQuarn");
};

TEST_F(WorkerFaults, DeepAndForeignNamedTreesGoEntirely) {
    std::wstring level = root_;
    for (int i = 1; i <= 30; ++i) {
        level += (i < 10 ? L"\\d0" : L"\\d") + std::to_wstring(i);
        Make(level + L"\\f.txt");
    }
    const std::wstring foreign = root_ + L"\\\U0001F4C1 Ordner \U00020000";   // surrogate pairs
    Make(foreign + L"\\\U0001F600\U00010348.dat");
    Make(foreign + L"\\\U0001D11E\\deeper\\\U0001F680.bin");
    Make(root_ + L"\\\U0001D11E music.txt");
    Make(root_ + L"\\\u00E9t\u00E9 \u4E2D\u6587.txt");
    // A file whose full path is 259 characters, the longest a 260-character buffer holds.
    const std::wstring atLimit = root_ + L"\\" + std::wstring(200, L'a') + L"\\";
    Make(atLimit + std::wstring(MAX_PATH - 1 - atLimit.size(), L'c'));
    ASSERT_EQ(30u + 2 + 2 + 1, FilesLeft().size());

    ft::WorkerWindow w(root_);
    ASSERT_TRUE(w.RunOnce()) << "worker hangs";
    ExpectSuccessReported(w);
    EXPECT_FALSE(qt::FileExists(root_)) << qt::ListTree(root_).size() << " entries left";
}

TEST_F(WorkerFaults, PathsPastTheLimitGoWithoutHarmToTheCurrentFolder) {
    const std::wstring a = root_ + L"\\" + std::wstring(200, L'a');
    const std::wstring b = a + L"\\" + std::wstring(100, L'b');   // 317 characters
    Make(a + L"\\" + std::wstring(MAX_PATH - a.size() - 1, L'e'));   // 260 characters
    Make(a + L"\\" + std::wstring(MAX_PATH - a.size() + 40, L'f'));  // 300 characters
    Make(b + L"\\inside.txt");
    Make(root_ + L"\\reachable\\plain.txt");
    ASSERT_EQ(4u, FilesLeft().size());
    const std::wstring bystander = drive_.Path(L"Bystander");
    Make(bystander + L"\\keep.txt");
    Make(bystander + L"\\sub\\keep too.txt");

    wchar_t cwd[MAX_PATH] = {};
    ASSERT_TRUE(GetCurrentDirectoryW(MAX_PATH, cwd));
    ASSERT_TRUE(SetCurrentDirectoryW(bystander.c_str()));
    ft::WorkerWindow w(root_);
    const bool ended = w.RunOnce();
    SetCurrentDirectoryW(cwd);
    ASSERT_TRUE(ended) << "worker hangs";
    ExpectSuccessReported(w);
    EXPECT_FALSE(qt::FileExists(root_)) << qt::ListTree(root_).size() << " entries left";
    EXPECT_EQ((std::vector<std::wstring>{L"keep.txt", L"sub", L"sub\\keep too.txt"}),
              qt::ListTree(bystander));
}

// The process's open handles. Wine's GetProcessHandleCount answers 0, so every handle value its
// table can hold is asked for instead.
size_t CountOpenHandles() {
    size_t count = 0;
    for (UINT_PTR v = 4; v < 0x10000; v += 4) {
        DWORD flags = 0;
        count += GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags) != FALSE;
    }
    return count;
}

// After a warm-up run (lazily created handles of the window and the shell excluded), one more
// run leaves the process's handle count where it was.
TEST_F(WorkerFaults, NoHandleLeftOpenByARun) {
    auto layOut = [&] {
        for (int i = 0; i < 20; ++i) Make(root_ + L"\\s" + std::to_wstring(i % 4) + L"\\f" + std::to_wstring(i));
        Make(root_ + L"\\\U0001F600.txt");
    };
    ft::WorkerWindow w(root_);
    layOut();
    ASSERT_TRUE(w.RunOnce());
    ASSERT_FALSE(qt::FileExists(root_));
    layOut();

    const size_t before = CountOpenHandles();
    ASSERT_TRUE(w.RunOnce());
    const size_t after = CountOpenHandles();
    ExpectSuccessReported(w);
    EXPECT_FALSE(qt::FileExists(root_));
    EXPECT_GT(before, 0u) << "the count is read";
    EXPECT_EQ(before, after);
}

}  // namespace
