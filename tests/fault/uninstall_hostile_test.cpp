// Uninstall.exe end to end against hostile input and repetition: relocated-role tails that name
// anything but the install root, links inside the install root that lead outside it, hostile
// layouts of the drive (the root itself a link, names the path rules rewrite, file and hard links),
// and twenty uninstalls in a row. Started from drive X: as a user would, driven through its windows with
// posted messages only.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <aclapi.h>
#include <sddl.h>

#include "e2e_support.h"
#include "test_support.h"

namespace {

using qt::Narrow;

const wchar_t kCaption[] = L"Nimbrel Quarn Uninstall";
const wchar_t kSuccess[] = L"Uninstall success!";

using ut::ExitCodeWithin;
using ut::OwnedHandle;

// Every entry below root with its content ("<dir>" for folders), to prove nothing changed.
std::vector<std::string> Snapshot(const std::wstring& root) {
    std::vector<std::string> out;
    for (const std::wstring& rel : qt::ListTree(root)) {
        const std::wstring path = root + rel;
        out.push_back(Narrow(rel) + "=" +
                      (qt::IsDirectory(path) ? "<dir>" : qt::ReadFileBytes(path).value_or("<?>")));
    }
    return out;
}

std::vector<std::wstring> TempEntries() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> out;
    for (const std::wstring& e : qt::ListTree(temp))
        if (e.find(L'\\') == std::wstring::npos) out.push_back(e);
    return out;
}

class UninstallFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ut::EndLeftoverProcesses();
        ut::DeleteDetectorRunValue();
        DeleteFileW(ut::RelocatedCopyPath().c_str());
        root_ = drive_.Path(L"NimbrelQuarn");
        program_ = root_ + L"\\Uninstall.exe";
    }
    void TearDown() override {
        ut::EndLeftoverProcesses();
        targets_.Remove();
    }

    void LayOutDrive() {
        const wchar_t* files[] = {
            L"NimbrelQuarn\\NimbrelQuarn\\config\\regsys.dat",
            L"NimbrelQuarn\\NimbrelQuarn\\config\\RegBak\\Regsys.dat",
            L"NimbrelQuarn\\data\\deep\\er\\leaf.bin",
            L"NimbrelQuarn\\data\\readonly.txt",
            L"StartQuarn.exe",
        };
        for (const wchar_t* f : files) {
            const std::wstring p = drive_.Path(f);
            ASSERT_TRUE(qt::MakeDirs(p.substr(0, p.find_last_of(L'\\'))));
            ASSERT_TRUE(qt::WriteFileBytes(p, qt::Narrow(f)));
        }
        SetFileAttributesW(drive_.Path(L"NimbrelQuarn\\data\\readonly.txt").c_str(),
                           FILE_ATTRIBUTE_READONLY);
        ASSERT_TRUE(CopyFileW(ut::UninstallExe().c_str(), program_.c_str(), FALSE));
    }

    // Starts the program with a full command line; returns the process, started or not.
    void StartWith(const std::wstring& commandLine, qt::Process* p) {
        ASSERT_TRUE(p->Start(program_, &commandLine)) << Narrow(commandLine.substr(0, 80));
    }

    // One whole uninstall as a user does it: started from the drive, Uninstall, Yes, the result
    // box, Exit. Returns the result box's caption and text.
    void UninstallFromDrive(std::wstring* caption, std::wstring* text) {
        qt::Process first;
        ASSERT_TRUE(first.Start(program_));
        ASSERT_TRUE(first.Wait(15000));
        ASSERT_EQ(0u, first.ExitCode());
        const DWORD pid = ut::WaitRelocatedCopy(15000);
        ASSERT_NE(0u, pid);
        OwnedHandle copy(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid));
        ASSERT_TRUE(copy.h);
        HWND dlg = qt::WaitTopWindow(pid, kCaption, L"#32770", 15000);
        ASSERT_TRUE(dlg);
        qt::Click(dlg, IDOK);
        auto question = qt::WaitMessageBox(pid);
        ASSERT_TRUE(question);
        ASSERT_EQ(L"Do you want to uninstall Nimbrel Quarn?", question->text);
        ASSERT_TRUE(qt::AnswerMessageBox(*question, IDYES));
        auto result = qt::WaitMessageBox(pid, 120000);
        ASSERT_TRUE(result);
        *caption = result->caption;
        *text = result->text;
        ASSERT_TRUE(qt::AnswerMessageBox(*result, IDOK));
        ASSERT_TRUE(qt::WaitUntil([&] { return qt::ItemEnabled(dlg, IDCANCEL); }));
        qt::Click(dlg, IDCANCEL);
        EXPECT_EQ(0u, ExitCodeWithin(copy.h, 15000));
    }

    qt::TestDrive drive_;
    ut::FixedTargets targets_ = ut::ProductTargets();
    std::wstring root_, program_;
};

// Tails of the relocated role that name anything but the install root: each process ends at once
// with 0, shows no window, and deletes nothing: neither the real install root (nobody confirmed),
// nor the folders a bad root would name.
TEST_F(UninstallFaults, RejectedTailsEndAtOnceAndDeleteNothing) {
    LayOutDrive();
    const std::wstring d(1, drive_.Letter());
    for (const wchar_t* dir : {L"Victim\\inner", L"NimbrelQuarnX", L"nimbrelquarn2"})
        ASSERT_TRUE(qt::MakeDirs(drive_.Path(dir)));
    ASSERT_TRUE(qt::WriteFileBytes(drive_.Path(L"Victim\\inner\\precious.txt"), "keep"));
    ASSERT_TRUE(qt::WriteFileBytes(drive_.Path(L"NimbrelQuarnX\\keep.txt"), "keep"));
    ASSERT_TRUE(qt::WriteFileBytes(drive_.Path(L"at-the-root.txt"), "keep"));
    const std::vector<std::string> before = Snapshot(drive_.Root());

    const std::wstring tails[] = {
        L" /tmp 0 " + d + L":\\NimbrelQuarn\\..\\..",
        L" /tmp 0 " + d + L":\\NimbrelQuarn\\..\\Victim",
        L" /tmp 0 " + d + L":\\NimbrelQuarnX",
        L" /tmp 0 " + d + L":\\NimbrelQuarn\\",
        L" /tmp 0 " + d + L":\\nimbrelquarn",
        L" /tmp 0 " + d + L":\\",
        L" /tmp 0 " + d + L":",
        L" /tmp 0 \\\\?\\" + d + L":\\NimbrelQuarn",
        L" /tmp 0 \\\\.\\" + d + L":\\NimbrelQuarn",
        L" /tmp 0 \\\\localhost\\" + d + L"$\\NimbrelQuarn",
        L" /tmp 0 \"" + d + L":\\NimbrelQuarn \"",
        L" /tmp 0 " + d + L":\\NimbrelQuarn" + std::wstring(300, L'x'),
        L" /tmp -1 " + std::wstring(2000, L'y'),
        L" \"\" \"\" \"\"",
        L" /tmp 0",
        L" x",
    };
    for (const std::wstring& tail : tails) {
        SCOPED_TRACE(Narrow(tail.substr(0, 60)));
        qt::Process p;
        StartWith(L"Uninstall.exe" + tail, &p);
        bool windowSeen = false;
        const bool ended = qt::WaitUntil([&] {
            windowSeen = windowSeen || qt::FindTopWindow(p.Pid(), nullptr) != nullptr;
            return !p.Running();
        }, 10000, 5);
        EXPECT_TRUE(ended);
        if (!ended) p.Kill();
        EXPECT_FALSE(windowSeen);
        EXPECT_EQ(0u, p.ExitCode());
        EXPECT_EQ(before, Snapshot(drive_.Root()));
    }
}

// Tails whose element 3 is the install root, with hostile handle values and extra or empty
// elements: the dialog opens; Exit ends the process with 0 and nothing is deleted.
TEST_F(UninstallFaults, AcceptedTailsOnlyOpenTheDialog) {
    LayOutDrive();
    const std::vector<std::string> before = Snapshot(drive_.Root());
    const std::wstring tails[] = {
        L" /tmp 0 " + root_,
        L" /tmp abc " + root_ + L" extra \"more\" " + std::wstring(500, L'z'),
        L" \"\" \"\" " + root_,
        L" /tmp 2147483644 " + root_,
        L" /tmp -99999999999999999999 " + root_,
        L" /tmp 4 \"" + root_,   // a value that names one of the copy's own handles
    };
    for (const std::wstring& tail : tails) {
        SCOPED_TRACE(Narrow(tail.substr(0, 60)));
        qt::Process p;
        StartWith(L"Uninstall.exe" + tail, &p);
        HWND dlg = qt::WaitTopWindow(p.Pid(), kCaption, L"#32770", 15000);
        EXPECT_TRUE(dlg);
        if (dlg) PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        const bool ended = p.Wait(15000);
        EXPECT_TRUE(ended);
        if (!ended) p.Kill();
        EXPECT_EQ(0u, p.ExitCode());
        EXPECT_EQ(before, Snapshot(drive_.Root()));
    }
}

// ---- hostile layouts ---------------------------------------------------------------------------

// Every entry below root with its attributes, content and access list: "byte for byte whole".
std::vector<std::string> FullSnapshot(const std::wstring& root) {
    std::vector<std::string> out;
    for (const std::wstring& rel : qt::ListTree(root)) {
        const std::wstring path = L"\\\\?\\" + root + rel;
        std::string line = Narrow(rel) + " attrs=" + std::to_string(GetFileAttributesW(path.c_str()));
        if (!qt::IsDirectory(path)) line += " =" + qt::ReadFileBytes(path).value_or("<?>");
        PSECURITY_DESCRIPTOR sd = nullptr;
        PACL dacl = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &sd) == ERROR_SUCCESS) {
            LPWSTR sddl = nullptr;
            if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
                    sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
                line += " " + Narrow(sddl);
                LocalFree(sddl);
            }
            LocalFree(sd);
        }
        out.push_back(line);
    }
    return out;
}

// One hostile layout: what it puts on the drive beside the plain product, and the links it made
// (which Wine cannot remove by themselves: they may stay, with the folders above them).
struct Hostile {
    const char* name;
    bool rootIsLink;   // the program then starts from X:\Tools
    void (*layOut)(const qt::TestDrive& d, std::vector<std::wstring>* links);
};

bool Link(const qt::TestDrive& d, const wchar_t* target, const wchar_t* link,
          std::vector<std::wstring>* links) {
    links->push_back(d.Path(link));
    return qt::MakeHostLink(d.Path(target), d.Path(link));
}

void Write(const qt::TestDrive& d, const std::wstring& rel, const char* bytes = "ours") {
    const std::wstring path = L"\\\\?\\" + d.Path(rel);
    // Made one level at a time in verbatim form: names may end in dots or spaces.
    for (size_t cut = path.find(L'\\', 7); cut != std::wstring::npos;
         cut = path.find(L'\\', cut + 1))
        CreateDirectoryW(path.substr(0, cut).c_str(), nullptr);
    ASSERT_TRUE(qt::WriteFileBytes(path, bytes)) << Narrow(rel);
}

const Hostile kHostile[] = {
    {"links to a folder outside, at the top of the root and deep down", false,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         ASSERT_TRUE(Link(d, L"Outside", L"NimbrelQuarn\\top-link", links));
         ASSERT_TRUE(Link(d, L"Outside", L"NimbrelQuarn\\data\\deep\\inner-link", links));
     }},
    {"the install root is a link to a folder outside", true,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         ASSERT_TRUE(Link(d, L"Outside", L"NimbrelQuarn", links));
     }},
    {"the install root is a link to an empty folder outside", true,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         ASSERT_TRUE(qt::MakeDirs(d.Path(L"Outside\\empty")));
         ASSERT_TRUE(Link(d, L"Outside\\empty", L"NimbrelQuarn", links));
     }},
    {"a folder 'd.' beside a link 'd' at the top", false,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         Write(d, L"NimbrelQuarn\\d.\\own.txt");
         Write(d, L"NimbrelQuarn\\d.\\inner\\own too.txt");
         ASSERT_TRUE(Link(d, L"Outside", L"NimbrelQuarn\\d", links));
     }},
    {"folders 'e ' and 'n. .' beside links of their rewritten names, deep down", false,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         Write(d, L"NimbrelQuarn\\p\\q\\r\\e \\own.txt");
         Write(d, L"NimbrelQuarn\\p\\q\\r\\n. .\\keep.txt");
         ASSERT_TRUE(Link(d, L"Outside", L"NimbrelQuarn\\p\\q\\r\\e", links));
         ASSERT_TRUE(Link(d, L"Outside\\sub", L"NimbrelQuarn\\p\\q\\r\\n", links));
     }},
    {"a link three levels down next to a read-only folder", false,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         Write(d, L"NimbrelQuarn\\x\\y\\z\\ro\\f.txt");
         SetFileAttributesW(d.Path(L"NimbrelQuarn\\x\\y\\z\\ro").c_str(), FILE_ATTRIBUTE_READONLY);
         ASSERT_TRUE(Link(d, L"Outside", L"NimbrelQuarn\\x\\y\\z\\link", links));
     }},
    {"a hard link inside the root to a file outside", false,
     [](const qt::TestDrive& d, std::vector<std::wstring>*) {
         ASSERT_TRUE(CreateHardLinkW(d.Path(L"NimbrelQuarn\\hard.txt").c_str(),
                                     d.Path(L"Outside\\keep.txt").c_str(), nullptr));
     }},
    {"a link to a file outside", false,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         ASSERT_TRUE(Link(d, L"Outside\\sub\\deep.txt", L"NimbrelQuarn\\data\\file-link", links));
     }},
    {"a folder 'NimbrelQuarn.' beside the system folder, and a link in the backup folder", false,
     [](const qt::TestDrive& d, std::vector<std::wstring>* links) {
         Write(d, L"NimbrelQuarn\\NimbrelQuarn.\\own.txt");
         ASSERT_TRUE(Link(d, L"Outside", L"NimbrelQuarn\\NimbrelQuarn\\config\\RegBak\\x", links));
     }},
};

// Each hostile layout, run through the real program from the drive: the folder outside the install
// root stays byte for byte whole (names, contents, attributes, access lists), and of the install
// root nothing stays but the links (Wine cannot remove a link by itself) and the folders above them.
TEST_F(UninstallFaults, HostileLayoutsChangeNothingOutsideTheRoot) {
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        drive_.Clear();
        Write(drive_, L"Outside\\keep.txt", "keep");
        Write(drive_, L"Outside\\sub\\deep.txt", "deep");
        Write(drive_, L"Outside\\sub\\locked.txt", "locked");
        SetFileAttributesW(drive_.Path(L"Outside\\sub\\locked.txt").c_str(),
                           FILE_ATTRIBUTE_READONLY);
        std::vector<std::wstring> links;
        if (h.rootIsLink) {
            program_ = drive_.Path(L"Tools\\Uninstall.exe");
            ASSERT_TRUE(qt::MakeDirs(drive_.Path(L"Tools")));
            ASSERT_TRUE(CopyFileW(ut::UninstallExe().c_str(), program_.c_str(), FALSE));
        } else {
            program_ = root_ + L"\\Uninstall.exe";
            LayOutDrive();
        }
        h.layOut(drive_, &links);
        if (HasFatalFailure()) return;
        const std::vector<std::string> outside = FullSnapshot(drive_.Path(L"Outside\\"));

        std::wstring caption, text;
        UninstallFromDrive(&caption, &text);
        EXPECT_EQ(L"Notice", caption);
        EXPECT_EQ(kSuccess, text);

        EXPECT_EQ(outside, FullSnapshot(drive_.Path(L"Outside\\")));
        EXPECT_FALSE(qt::FileExists(drive_.Path(L"StartQuarn.exe")));
        // A root that is a link is never listed: its listing would be the folder outside.
        const std::vector<std::wstring> left =
            h.rootIsLink ? std::vector<std::wstring>{} : qt::ListTree(root_ + L"\\");
        for (const std::wstring& rel : left) {
            const std::wstring path = root_ + L"\\" + rel;
            const bool kept = std::any_of(links.begin(), links.end(), [&](const std::wstring& l) {
                return l == path || l.compare(0, path.size() + 1, path + L"\\") == 0;
            });
            EXPECT_TRUE(kept) << "left in the install root: " << Narrow(rel);
        }
        for (const std::wstring& l : links) qt::RemoveOnHost(l);
        if (HasFailure()) return;
    }
}

// Twenty whole uninstalls in a row, each of a fresh product on the drive and the host: each ends
// in success with the drive bare, the host's targets gone, no process left, and nothing new in the
// temp folder but "Uninstall.tmp".
TEST_F(UninstallFaults, TwentyUninstallsInARow) {
    const std::vector<std::wstring> tempBefore = TempEntries();
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE(run);
        LayOutDrive();
        targets_.Create();
        ASSERT_TRUE(targets_.AllThere());
        std::wstring caption, text;
        UninstallFromDrive(&caption, &text);
        EXPECT_EQ(L"Notice", caption);
        EXPECT_EQ(kSuccess, text);
        EXPECT_EQ(std::vector<std::wstring>{}, qt::ListTree(drive_.Root()));
        EXPECT_TRUE(targets_.AllGone());
        EXPECT_TRUE(qt::WaitUntil([] { return ut::RelocatedCopies().empty(); }, 5000));
        std::vector<std::wstring> temp = TempEntries();
        temp.erase(std::remove(temp.begin(), temp.end(), L"Uninstall.tmp"), temp.end());
        EXPECT_EQ(tempBefore, temp);
        EXPECT_TRUE(qt::FileExists(ut::RelocatedCopyPath()));
        if (HasFailure()) return;
    }
}

}  // namespace
