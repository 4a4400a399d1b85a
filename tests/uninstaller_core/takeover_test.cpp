// The access take-over on real files of the test drive. Wine builds a file's DACL from its Unix
// mode bits (SYSTEM, the user, Everyone: three accounts) and turns grants into mode bits; what it
// cannot produce (no DACL, foreign or malformed entries, a namesake in another domain) is put in
// through the take-over's table of security calls, each case saying so.
#include <gtest/gtest.h>

#include "access_takeover.h"
#include "core_support.h"
#include "test_support.h"

namespace {

using qt::Narrow;

const std::vector<BYTE> kEveryone = ct::SidFromString(L"S-1-1-0");
const std::vector<BYTE> kSystem = ct::SidFromString(L"S-1-5-18");
// A domain account that no lookup here can name.
const std::vector<BYTE> kNobody = ct::SidFromString(L"S-1-5-21-1111-2222-3333-4242");

std::string Show(const ct::DaclInfo& d) {
    std::string out = d.ok ? (d.present ? "DACL:" : "no DACL") : "unreadable";
    for (const auto& a : d.aces) {
        char buf[64];
        snprintf(buf, sizeof buf, " [type %u mask %08lx ", a.type, a.mask);
        out += buf + Narrow(a.sid) + "]";
    }
    return out;
}

// What Wine reports for an account after a grant of GENERIC_ALL: all it can map to mode bits.
bool ReadWriteExecuteFor(const ct::DaclInfo& d, const std::wstring& sid) {
    const ACCESS_MASK rwx = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE;
    for (const auto& a : d.aces)
        if (a.type == ACCESS_ALLOWED_ACE_TYPE && a.sid == sid && (a.mask & rwx) == rwx) return true;
    return false;
}

bool FullAccessFor(const ct::DaclInfo& d, const std::wstring& sid) {
    for (const auto& a : d.aces)
        if (a.type == ACCESS_ALLOWED_ACE_TYPE && a.sid == sid &&
            ((a.mask & GENERIC_ALL) || (a.mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS))
            return true;
    return false;
}

class TakeOverTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qt::MakeDirs(drive_.Path(L"NimbrelQuarn")));
        ASSERT_TRUE(qt::WriteFileBytes(file_, "driver"));
    }
    qt::TestDrive drive_;
    std::wstring file_ = drive_.Path(L"NimbrelQuarn\\Korvel.sys");
};

TEST_F(TakeOverTest, PrivilegeSwitchReportsTheChange) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token));
    EXPECT_TRUE(SetTakeOwnershipPrivilege(TRUE, token));
    EXPECT_TRUE(SetTakeOwnershipPrivilege(FALSE, token));
    CloseHandle(token);
}

TEST_F(TakeOverTest, EveryAccountOfTheListGetsFullAccess) {
    const ct::DaclInfo before = ct::ReadDacl(file_);
    ASSERT_TRUE(before.ok && before.present) << Show(before);
    ASSERT_EQ(3u, before.aces.size()) << "Wine reports three accounts: " << Show(before);
    ASSERT_NE(before.aces[0].sid, before.aces[1].sid);
    ASSERT_NE(before.aces[1].sid, before.aces[2].sid);
    ASSERT_NE(before.aces[0].sid, before.aces[2].sid);

    ct::AccessRecorder rec;
    EXPECT_TRUE(TakeOverFileAccess(file_.c_str()));

    ASSERT_EQ(3u, rec.writes.size());
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(file_, rec.writes[i].path);
        EXPECT_TRUE(FullAccessFor(rec.writes[i].dacl, before.aces[i].sid))
            << i << ": " << Show(rec.writes[i].dacl);
    }
    EXPECT_EQ((std::vector<bool>{true, false, true, false, true, false}), rec.privilegeSwitches);
    const ct::DaclInfo after = ct::ReadDacl(file_);
    for (const auto& ace : before.aces)
        EXPECT_TRUE(ReadWriteExecuteFor(after, ace.sid)) << Narrow(ace.sid) << ": " << Show(after);
}

TEST_F(TakeOverTest, UnreadableMissingOrEmptyListMakesNoGrant) {
    // Injected: Wine always reports a DACL of three entries for a file it can reach.
    struct Case {
        const char* what;
        DWORD readError;
        bool present;
        std::vector<BYTE> acl;
    };
    const Case cases[] = {
        {"unreadable", ERROR_ACCESS_DENIED, true, ct::RawAcl({})},
        {"no DACL", ERROR_SUCCESS, false, {}},
        {"empty DACL", ERROR_SUCCESS, true, ct::RawAcl({})},
    };
    for (const Case& c : cases) {
        ct::AccessRecorder rec;
        rec.fakeReadPath = file_;
        rec.fakeReadError = c.readError;
        rec.fakeDaclPresent = c.present;
        rec.fakeAcl = c.acl;
        SavedDacl saved;
        EXPECT_FALSE(TakeOverFileAccess(file_.c_str(), &saved)) << c.what;
        EXPECT_TRUE(rec.privilegeSwitches.empty()) << c.what;
        EXPECT_TRUE(rec.writes.empty()) << c.what;
        EXPECT_FALSE(saved.Changed()) << c.what;
    }
}

TEST_F(TakeOverTest, UnknownAccountGetsNoGrantAndTheLastGrantCounts) {
    // Injected: a foreign SID cannot get into a DACL under Wine. Everyone first, then the foreign
    // SID: its name is "Unknown", which turns into no SID, so the result stays Everyone's grant.
    ct::AccessRecorder rec;
    rec.fakeReadPath = file_;
    rec.fakeAcl = ct::RawAcl({ct::RawAce(ACCESS_ALLOWED_ACE_TYPE, FILE_GENERIC_READ, kEveryone),
                              ct::RawAce(ACCESS_DENIED_ACE_TYPE, DELETE, kNobody)});
    EXPECT_TRUE(TakeOverFileAccess(file_.c_str()));
    EXPECT_EQ((std::vector<std::wstring>{L"Everyone", L"Unknown"}), rec.nameLookups);
    ASSERT_EQ(1u, rec.writes.size());
    EXPECT_TRUE(FullAccessFor(rec.writes[0].dacl, L"S-1-1-0")) << Show(rec.writes[0].dacl);

    // The foreign SID alone: no grant at all, FALSE.
    rec.writes.clear();
    rec.fakeReads = 1;
    rec.fakeAcl = ct::RawAcl({ct::RawAce(ACCESS_DENIED_ACE_TYPE, DELETE, kNobody)});
    EXPECT_FALSE(TakeOverFileAccess(file_.c_str()));
    EXPECT_TRUE(rec.writes.empty());
}

TEST_F(TakeOverTest, NamesakeInAnotherDomainGetsNoGrant) {
    // The real file's real entries, but the name lookup answers with another account of the same
    // name elsewhere (injected: Wine has one domain). Nothing is granted to it.
    const ct::DaclInfo before = ct::ReadDacl(file_);
    ct::AccessRecorder rec;
    rec.fakeNameSid = ct::SidFromString(L"S-1-5-21-9-9-9-1000");
    SavedDacl saved;
    EXPECT_FALSE(TakeOverFileAccess(file_.c_str(), &saved));
    EXPECT_EQ(before.aces.size(), rec.nameLookups.size());
    EXPECT_TRUE(rec.writes.empty());
    EXPECT_FALSE(saved.Changed());
}

TEST_F(TakeOverTest, EntriesWithoutAWholeSidAreSkipped) {
    // Injected raw entries: an object entry (flags and GUIDs before its SID), an entry whose size
    // cuts its SID short, one whose SID claims more sub-authorities than fit, then a plain one.
    std::vector<BYTE> object(8 + 4 + 16 + kSystem.size());
    object[0] = ACCESS_ALLOWED_OBJECT_ACE_TYPE;
    object[2] = static_cast<BYTE>(object.size());
    object[8] = ACE_OBJECT_TYPE_PRESENT;
    std::copy(kSystem.begin(), kSystem.end(), object.begin() + 28);
    std::vector<BYTE> cut = ct::RawAce(ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, kNobody, 16);
    std::vector<BYTE> overclaim = ct::RawAce(ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, kSystem);
    overclaim[9] = 15;   // sub-authority count far past the entry's end

    ct::AccessRecorder rec;
    rec.fakeReadPath = file_;
    rec.fakeAcl = ct::RawAcl({object, cut, overclaim,
                              ct::RawAce(ACCESS_ALLOWED_ACE_TYPE, FILE_GENERIC_READ, kEveryone)});
    EXPECT_TRUE(TakeOverFileAccess(file_.c_str()));
    EXPECT_EQ(std::vector<std::wstring>{L"Everyone"}, rec.nameLookups);
    EXPECT_EQ(1u, rec.writes.size());
    EXPECT_EQ((std::vector<bool>{true, false}), rec.privilegeSwitches);
}

TEST_F(TakeOverTest, SavedListWritesTheOldDaclBack) {
    const ct::DaclInfo before = ct::ReadDacl(file_);
    SavedDacl saved;
    ASSERT_TRUE(TakeOverFileAccess(file_.c_str(), &saved));
    EXPECT_TRUE(saved.Changed());
    const ct::DaclInfo widened = ct::ReadDacl(file_);
    EXPECT_NE(Show(before), Show(widened)) << "Wine shows grants in the mode bits";
    EXPECT_TRUE(saved.Restore(file_.c_str()));
    EXPECT_EQ(Show(before), Show(ct::ReadDacl(file_)));
}

}  // namespace

namespace {

// A file with a second name shares its access list with that name, which may lie anywhere: the
// take-over refuses it before reading anything, and the list of both names stays as it was.
TEST_F(TakeOverTest, FileWithASecondNameIsRefused) {
    const std::wstring outside = drive_.Path(L"Outside.sys");
    ASSERT_TRUE(qt::WriteFileBytes(outside, "elsewhere"));
    const std::wstring second = drive_.Path(L"NimbrelQuarn\\second.sys");
    ASSERT_TRUE(CreateHardLinkW(second.c_str(), outside.c_str(), nullptr));
    const std::string before = Show(ct::ReadDacl(outside));
    ct::AccessRecorder rec;
    SavedDacl saved;
    for (const std::wstring& path : {second, L"\\\\?\\" + second, outside}) {
        SCOPED_TRACE(Narrow(path));
        EXPECT_FALSE(TakeOverFileAccess(path.c_str(), &saved));
        EXPECT_FALSE(saved.Held());
    }
    EXPECT_EQ(0, rec.reads);
    EXPECT_TRUE(rec.writes.empty());
    EXPECT_EQ(before, Show(ct::ReadDacl(outside)));
    // With its second name gone, the file is an ordinary one again.
    ASSERT_TRUE(DeleteFileW(second.c_str()));
    EXPECT_TRUE(TakeOverFileAccess(outside.c_str(), &saved));
}

}  // namespace
