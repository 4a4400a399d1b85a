// Texts by number from the string table linked into this executable (strings.rc), whatever the
// thread's UI language.
#include <gtest/gtest.h>

#include "core_support.h"
#include "resource.h"
#include "shared_state.h"
#include "test_support.h"

namespace {

// One expected pair: a string number and the exact text LoadText must return for it, compared
// after both are narrowed.
struct TextCase {
    UINT id;
    const wchar_t* text;
};

// 113 and 3 lie in other blocks of sixteen than 204..218, so blocks 1, 8, 13 and 14 of the table
// are all checked.
const TextCase kTexts[] = {
    {204, L"Nimbrel Quarn Uninstall"},
    {205, L"Error"},
    {206, L"Warning"},
    {207, L"Question"},
    {208, L"Notice"},
    {209, L"Do you want to uninstall Nimbrel Quarn?"},
    {210, L"NimbrelQuarn related program is running, exit and then executed!"},
    {211, L"Uninstall program can not completely uninstall file, please reboot manually deleted!"},
    {212, L"Uninstall failed!"},
    {213, L"Uninstall success!"},
    {214, L"&Uninstall"},
    {215, L"&Exit"},
    {216, L"Unistall Nimbrel Quarn"},
    {217, L"Delete Nimbrel Quarn from your computer."},
    {218, L"Can not run in Nimbrel Quarn virtual environment!"},
    {113, L"\u5378\u8f7d\u6210\u529f\uff01"},   // the Chinese twin of 213
    {3, L"Nimbrel Quarn Uninstall"},
};

// Each case is compared through LoadText, so a failure names the caller's context and the number.
// The absent numbers then check that a missing entry gives an empty text. For example, 219 falls
// in block 219/16+1 = 14 beside 208..218, while 300 falls in block 19, where no expected text
// lies.
void ExpectAllTexts(const char* where) {
    for (const TextCase& c : kTexts)
        EXPECT_EQ(qt::Narrow(c.text), qt::Narrow(LoadText(c.id))) << where << ", text " << c.id;
    // Numbers the table lacks, in present and absent blocks of sixteen.
    for (UINT id : {0u, 5u, 100u, 119u, 203u, 219u, 300u, 4000u, 65535u})
        EXPECT_EQ("", qt::Narrow(LoadText(id))) << where << ", text " << id;
}

// SetUp records the thread's UI language and locale, and TearDown puts both back, so a test that
// switches languages leaves none of it to the next test.
class TextsTest : public testing::Test {
protected:
    void SetUp() override {
        ct::UseTestModule();
        lang_ = GetThreadUILanguage();
        locale_ = GetThreadLocale();
    }
    void TearDown() override {
        SetThreadUILanguage(lang_);
        SetThreadLocale(locale_);
    }
    LANGID lang_ = 0;
    LCID locale_ = 0;
};

TEST_F(TextsTest, TableIsStoredUnderChinesePrcOnly) {
    // A string table resource is named by block, id/16+1: 213/16 = 13, so block 14, found here
    // only under 2052 and not under en-US.
    HRSRC zh = FindResourceExW(g_hInstance, RT_STRING, MAKEINTRESOURCEW(213 / 16 + 1),
                               MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    EXPECT_NE(nullptr, zh);
    HRSRC en = FindResourceExW(g_hInstance, RT_STRING, MAKEINTRESOURCEW(213 / 16 + 1),
                               MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    EXPECT_EQ(nullptr, en);
}

TEST_F(TextsTest, FoundByNumberWhateverTheLanguage) {
    ExpectAllTexts("default language");
    const LANGID others[] = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                             MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)};
    for (LANGID lang : others) {
        SetThreadUILanguage(lang);
        SetThreadLocale(MAKELCID(lang, SORT_DEFAULT));
        ExpectAllTexts(("language " + std::to_string(lang)).c_str());
    }
}

// The table stands under 2052 and under other languages with other texts: the 2052 entries win
// whatever the thread's language; a number only another language has is still found by number.
TEST_F(TextsTest, ChinesePrcEntriesWinOverOtherLanguages) {
    // Loaded as a data file and image resource, the fixture is never run. g_hInstance points at it
    // so LoadText reads its tables, and it is put back before the module is freed.
    HMODULE fixture = LoadLibraryExW((qt::ExeDir() + L"texts_fixture.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(fixture);
    HINSTANCE saved = g_hInstance;
    g_hInstance = fixture;
    const LANGID langs[] = {lang_,
                            MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                            MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                            MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                            MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)};
    // Each language is set as both the UI language and the thread locale, so neither setting can
    // steer which entry LoadText returns.
    for (LANGID lang : langs) {
        SetThreadUILanguage(lang);
        SetThreadLocale(MAKELCID(lang, SORT_DEFAULT));
        EXPECT_EQ("zh-CN 204", qt::Narrow(LoadText(204))) << "language " << lang;
        EXPECT_EQ("zh-CN 213", qt::Narrow(LoadText(213))) << "language " << lang;
        EXPECT_EQ("en-US 300", qt::Narrow(LoadText(300))) << "language " << lang;
        EXPECT_EQ("", qt::Narrow(LoadText(205))) << "language " << lang;
    }
    g_hInstance = saved;
    FreeLibrary(fixture);
}

TEST_F(TextsTest, MissingTableGivesEmptyText) {
    // The module is swapped only for this call and restored at once, so later tests read the test
    // module again.
    HINSTANCE saved = g_hInstance;
    g_hInstance = GetModuleHandleW(L"kernel32.dll");   // no string block of ours there
    EXPECT_EQ("", qt::Narrow(LoadText(213)));
    g_hInstance = saved;
}

}  // namespace
