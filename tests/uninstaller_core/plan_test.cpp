// The removal plan against the Wine prefix's real system folders, and the collection of files
// below a folder on the test drive.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include "core_support.h"
#include "removal_plan.h"
#include "shared_state.h"
#include "test_support.h"

namespace {

using qt::Narrow;

std::wstring Folder(int csidl) {
    WCHAR buf[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE);
    return buf;
}

std::wstring SystemDir() {
    WCHAR buf[MAX_PATH] = {};
    GetSystemDirectoryW(buf, MAX_PATH);
    return buf;
}

std::wstring Join(const std::wstring& dir, const wchar_t* name) {
    return dir + (dir.back() == L'\\' ? L"" : L"\\") + name;
}

std::string Show(const PathList& list) {
    std::string out;
    for (const auto& p : list) out += "\n  " + Narrow(p);
    return out;
}

void ClearLists() {
    g_fileList.clear();
    g_leftoverList.clear();
    g_folderList.clear();
}

// The product's traces in the prefix, made for real and removed again.
struct FixedTargets {
    // Members are initialised in declaration order, so drivers must stay above the three driver
    // paths built from it.
    std::wstring drivers = SystemDir() + L"\\drivers";
    std::wstring korvel = drivers + L"\\Korvel.sys";
    std::wstring core = drivers + L"\\Saltrimcore.sys";
    std::wstring filter = drivers + L"\\Saltrimfsflt.sys";
    std::wstring shortcut = Join(Folder(CSIDL_DESKTOP), L"Nimbrel Quarn.lnk");
    std::wstring startMenu = Join(Folder(CSIDL_PROGRAMS), L"Nimbrel Quarn");
    std::wstring appData = Folder(CSIDL_APPDATA) + L"\\NimbrelQuarn";
    std::wstring programFiles = Folder(CSIDL_PROGRAM_FILES) + L"\\NimbrelQuarn";
    std::wstring windows = Folder(CSIDL_WINDOWS) + L"\\NimbrelQuarn";
    // Near misses that must not be picked up.
    std::vector<std::wstring> decoys = {
        Join(Folder(CSIDL_PROGRAMS), L"NimbrelQuarn"),
        Folder(CSIDL_APPDATA) + L"\\Nimbrel Quarn",
        Folder(CSIDL_DESKTOP) + L"\\NimbrelQuarn.lnk",
        L"C:\\StartQuarn.exe",
    };

    // The order here is the order the plan test expects in g_fileList and g_folderList.
    std::vector<std::wstring> Files() const { return {korvel, core, filter, shortcut}; }
    std::vector<std::wstring> Folders() const {
        return {startMenu, appData, programFiles, windows};
    }
    // A failing ASSERT inside this void helper returns only from Create. The calling test carries
    // on and fails on its own expectations. Each folder gets an inner subfolder so it is not
    // empty.
    void Create() const {
        qt::MakeDirs(drivers);
        for (const auto& f : Files()) ASSERT_TRUE(qt::WriteFileBytes(f, "x")) << Narrow(f);
        for (const auto& d : Folders()) {
            ASSERT_TRUE(qt::MakeDirs(d + L"\\inner")) << Narrow(d);
        }
        // Decoys are made without checks, since the plan must ignore them either way.
        qt::MakeDirs(decoys[0]);
        qt::MakeDirs(decoys[1]);
        qt::WriteFileBytes(decoys[2], "x");
        qt::WriteFileBytes(decoys[3], "x");
    }
    // Also run in SetUp, which clears traces left behind by an earlier run that stopped midway.
    void Remove() const {
        for (const auto& f : Files()) qt::RemoveTree(f);
        for (const auto& d : Folders()) qt::RemoveTree(d);
        for (const auto& d : decoys) qt::RemoveTree(d);
    }
};

class PlanTest : public testing::Test {
protected:
    void SetUp() override {
        ct::UseTestModule();
        targets_.Remove();
        ClearLists();
        // The install folder is never created here, so the plan sees no install root on disk
        // unless a test makes one.
        wcscpy_s(installDir_, drive_.Path(L"NimbrelQuarn").c_str());
    }
    void TearDown() override {
        targets_.Remove();
        ClearLists();
    }
    // Declared first, so the drive is emptied before targets_ and installDir_ are set up.
    qt::TestDrive drive_;
    FixedTargets targets_;
    WCHAR installDir_[MAX_PATH] = {};
};

TEST_F(PlanTest, NothingPresentLeavesTheInstallRootAlone) {
    ASSERT_FALSE(qt::FileExists(installDir_));
    CUninstallDlg dlg(installDir_);
    BuildRemovalPlan(&dlg);
    EXPECT_TRUE(g_fileList.empty()) << Show(g_fileList);
    // The install root is planned even when it does not exist.
    EXPECT_EQ(PathList{installDir_}, g_folderList) << Show(g_folderList);
}

TEST_F(PlanTest, EveryFixedTargetInOrderWithTheInstallRootLast) {
    targets_.Create();
    qt::WriteFileBytes(drive_.Path(L"StartQuarn.exe"), "x");
    CUninstallDlg dlg(installDir_);
    BuildRemovalPlan(&dlg);

    const auto fixedFiles = targets_.Files();
    const auto fixedFolders = targets_.Folders();
    PathList files(fixedFiles.begin(), fixedFiles.end());
    files.push_back(drive_.Path(L"StartQuarn.exe"));   // on the install root's drive, not C:
    PathList folders(fixedFolders.begin(), fixedFolders.end());
    folders.push_back(installDir_);
    EXPECT_EQ(files, g_fileList) << Show(g_fileList);
    EXPECT_EQ(folders, g_folderList) << Show(g_folderList);
    EXPECT_TRUE(g_leftoverList.empty());
}

// Each row clears the lists, makes one target, builds a plan and removes that target again. This
// way no row sees an earlier row's target.
TEST_F(PlanTest, EachTargetOnItsOwn) {
    // One target at a time: only it and the install root are planned.
    struct Row {
        const char* what;
        std::wstring path;
        bool folder;
    };
    const Row rows[] = {
        {"core driver", targets_.core, false},
        {"shortcut", targets_.shortcut, false},
        {"start menu", targets_.startMenu, true},
        {"windows folder", targets_.windows, true},
        {"starter", drive_.Path(L"StartQuarn.exe"), false},
    };
    for (const Row& row : rows) {
        ClearLists();
        if (row.folder)
            qt::MakeDirs(row.path);
        else
            qt::WriteFileBytes(row.path, "x");
        CUninstallDlg dlg(installDir_);
        BuildRemovalPlan(&dlg);
        PathList files, folders;
        (row.folder ? folders : files).push_back(row.path);
        folders.push_back(installDir_);
        EXPECT_EQ(files, g_fileList) << row.what << Show(g_fileList);
        EXPECT_EQ(folders, g_folderList) << row.what << Show(g_folderList);
        qt::RemoveTree(row.path);
    }
}

// Building on the same dialog after clearing must give equal lists, so nothing is carried over
// from the first build.
TEST_F(PlanTest, EmptiedAndBuiltAgainGivesTheSamePlanOnce) {
    targets_.Create();
    CUninstallDlg dlg(installDir_);
    BuildRemovalPlan(&dlg);
    const PathList files = g_fileList, folders = g_folderList;
    ClearLists();   // what the Uninstall button does before each plan
    BuildRemovalPlan(&dlg);
    EXPECT_EQ(files, g_fileList);
    EXPECT_EQ(folders, g_folderList);
}

// A desktop folder so deep that "\Nimbrel Quarn.lnk" would pass the 259-character limit: the
// shortcut is skipped, not cut short.
TEST_F(PlanTest, OverLongTargetPathIsSkipped) {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    std::wstring deep = drive_.Path(L"d");
    while (deep.size() < 250) deep += L"\\dddddddddd";
    deep.resize(250);
    ASSERT_TRUE(qt::MakeDirs(deep));
    std::wstring link = deep + L"\\Nimbrel Quarn.lnk";
    ASSERT_GT(link.size(), 259u);
    ASSERT_TRUE(qt::WriteFileBytes(link, "x")) << "Wine takes long paths without a prefix";
    ASSERT_TRUE(qt::FileExists(link));

    HKEY hkey = nullptr;
    // The Desktop value under User Shell Folders moves the shell's desktop folder to deep for the
    // duration of the plan.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &hkey));
    WCHAR saved[MAX_PATH] = {};
    // Sizes are in bytes. The earlier type and data are kept so that exactly that value can be put
    // back.
    DWORD savedSize = sizeof(saved), type = 0;
    LSTATUS had = RegQueryValueExW(hkey, L"Desktop", nullptr, &type,
                                   reinterpret_cast<BYTE*>(saved), &savedSize);
    RegSetValueExW(hkey, L"Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(deep.c_str()),
                   static_cast<DWORD>((deep.size() + 1) * sizeof(WCHAR)));

    // Read while the value is still set, but asserted only after the registry is restored. This
    // way a failure cannot leave the desktop moved.
    const bool seen = Folder(CSIDL_DESKTOP) == deep;
    CUninstallDlg dlg(installDir_);
    BuildRemovalPlan(&dlg);

    // When there was no Desktop value before, it is deleted rather than left pointing into the
    // test drive.
    if (had == ERROR_SUCCESS)
        RegSetValueExW(hkey, L"Desktop", 0, type, reinterpret_cast<const BYTE*>(saved), savedSize);
    else
        RegDeleteValueW(hkey, L"Desktop");
    RegCloseKey(hkey);

    ASSERT_TRUE(seen) << "the shell did not take the moved desktop folder";
    // Not even a shortened form of the shortcut path may appear.
    EXPECT_TRUE(g_fileList.empty()) << Show(g_fileList);
    EXPECT_EQ(PathList{installDir_}, g_folderList);
}

// ---- collection ----------------------------------------------------------------------------

// The plain search the collection is compared with: the same folders walked the simple way.
void PlainWalk(const std::wstring& folder, PathList& out) {
    // A separator is added only when the folder lacks one, so a root given as "X\" or "X/" is not
    // doubled. Subfolders are walked where the search meets them, which gives a depth-first order
    // in search order.
    std::wstring base = folder;
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((base + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            PlainWalk(base + name, out);
        else
            out.push_back(base + name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

class CollectTest : public testing::Test {
protected:
    // These tests look only at g_fileList.
    void SetUp() override { g_fileList.clear(); }
    void TearDown() override { g_fileList.clear(); }
    // Listed folders are made first, so that empty ones exist. Each file's parent folders are made
    // from the part before its last backslash.
    void Make(const std::vector<std::wstring>& files, const std::vector<std::wstring>& dirs = {}) {
        for (const auto& d : dirs) ASSERT_TRUE(qt::MakeDirs(root_ + L"\\" + d));
        for (const auto& f : files) {
            std::wstring p = root_ + L"\\" + f;
            qt::MakeDirs(p.substr(0, p.find_last_of(L'\\')));
            ASSERT_TRUE(qt::WriteFileBytes(p, "x")) << Narrow(p);
        }
    }
    qt::TestDrive drive_;
    // Depends on drive_ being declared, and so constructed, above it.
    std::wstring root_ = drive_.Path(L"NimbrelQuarn");
};

TEST_F(CollectTest, DepthFirstInDirectoryOrder) {
    // Two empty folders must add nothing. The expected order comes from PlainWalk rather than a
    // fixed list, because directory order depends on the file system.
    Make({L"a1", L"B\\b1", L"a2", L"B\\C\\c1", L"B\\b2", L"D\\E\\e1"}, {L"Empty", L"D\\Empty2"});
    PathList expected;
    PlainWalk(root_, expected);
    ASSERT_EQ(6u, expected.size());
    // An entry already in the list must stay in front of the collected files.
    g_fileList.push_back(L"C:\\fixed.sys");   // collection appends behind what is there
    CollectFolderFiles(root_);
    expected.insert(expected.begin(), L"C:\\fixed.sys");
    EXPECT_EQ(expected, g_fileList) << Show(g_fileList);
}

TEST_F(CollectTest, SubFolderFilesStandWhereTheFolderWasMet) {
    Make({L"a1", L"B\\b1", L"a2"});
    // The top level as the search delivers it, with B's file put in B's place.
    PathList expected;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root_ + L"\\*").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    do {
        std::wstring name = fd.cFileName;
        if (name == L"B") expected.push_back(root_ + L"\\B\\b1");
        else if (name != L"." && name != L"..") expected.push_back(root_ + L"\\" + name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    CollectFolderFiles(root_);
    EXPECT_EQ(expected, g_fileList) << Show(g_fileList);
}

TEST_F(CollectTest, HiddenSystemAndReadOnlyFilesAreListed) {
    Make({L"h", L"s", L"r"});
    SetFileAttributesW((root_ + L"\\h").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW((root_ + L"\\s").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW((root_ + L"\\r").c_str(), FILE_ATTRIBUTE_READONLY);
    CollectFolderFiles(root_);
    // Sorted, because the search order is not fixed.
    std::sort(g_fileList.begin(), g_fileList.end());
    EXPECT_EQ((PathList{root_ + L"\\h", root_ + L"\\r", root_ + L"\\s"}), g_fileList);
    SetFileAttributesW((root_ + L"\\r").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CollectTest, NothingFromEmptyFoldersOrAMissingPath) {
    Make({}, {L"E1", L"E2\\E3"});
    CollectFolderFiles(root_);
    // A missing folder and a chain of missing parents both add nothing and must not fail.
    CollectFolderFiles(root_ + L"\\missing");
    CollectFolderFiles(drive_.Path(L"nowhere\\at\\all"));
    EXPECT_TRUE(g_fileList.empty()) << Show(g_fileList);
}

TEST_F(CollectTest, TrailingSeparatorIsKept) {
    Make({L"a", L"B\\b"});
    for (const wchar_t* sep : {L"\\", L"/"}) {
        g_fileList.clear();
        CollectFolderFiles(root_ + sep);
        PathList got = g_fileList;
        std::sort(got.begin(), got.end());
        // The separator is kept as given and subfolder parts are joined with '\'. For "/" this
        // gives root + "/B\b".
        EXPECT_EQ((PathList{root_ + sep + L"B\\b", root_ + sep + L"a"}), got)
            << Narrow(sep) << Show(g_fileList);
    }
}

TEST_F(CollectTest, FolderLinkContributesNothingFromItsTarget) {
    Make({L"mine"});
    std::wstring outside = drive_.Path(L"Outside");
    ASSERT_TRUE(qt::MakeDirs(outside));
    ASSERT_TRUE(qt::WriteFileBytes(outside + L"\\theirs", "x"));
    std::wstring link = root_ + L"\\Link";
    // Wine 8 answers TRUE to CreateSymbolicLinkW and creates nothing; it does show a host link.
    bool made = CreateSymbolicLinkW(link.c_str(), L"..\\Outside", SYMBOLIC_LINK_FLAG_DIRECTORY) &&
                qt::FileExists(link);
    // Falls back to a host link made with ln. When neither kind of link can be made, the test is
    // skipped.
    if (!made && !qt::MakeHostSymlink(outside, link)) GTEST_SKIP() << "no folder links here";
    // The collection sees the link as its directory search reports it.
    DWORD attrs = INVALID_FILE_ATTRIBUTES;
    WIN32_FIND_DATAW fd;
    // Without a wildcard, the search reports the link's own entry rather than its contents.
    HANDLE h = FindFirstFileW(link.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        attrs = fd.dwFileAttributes;
        FindClose(h);
    }
    ASSERT_TRUE(attrs & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attrs;
    // Confirms that the link really leads outside, so an empty result means the collection skipped
    // it, not that the link was broken.
    ASSERT_TRUE(qt::FileExists(link + L"\\theirs")) << "the link leads to the outside folder";
    CollectFolderFiles(root_);
    EXPECT_EQ(PathList{root_ + L"\\mine"}, g_fileList) << Show(g_fileList);
    // Removes the link entry itself before the drive is cleared.
    RemoveDirectoryW(link.c_str());
}

}  // namespace
