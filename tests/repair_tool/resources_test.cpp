// The built program's resources read back from its file: dialog templates, string, icon,
// manifest and version block.
#include <gtest/gtest.h>

#include <cstring>

#include "resource.h"
#include "test_support.h"
#include "tool_path.h"

namespace {

// One control of an extended dialog template, as LoadDialog reads it, in the order the template
// lists it.
struct Item {
    DWORD style, exStyle;
    short x, y, cx, cy;
    int id;
    std::wstring cls;   // class name, or "#0x80" for an atom
    std::wstring text;  // text, or "#128" for a resource ordinal
};

// The header fields of an extended dialog template plus its controls; cx and cy are in dialog
// units.
struct Dialog {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption, font;
    WORD pointSize = 0;
    std::vector<Item> items;
};

// Reads a resource forward from the start pointer. Each read copies with memcpy, so unaligned
// positions are fine, and the cursor advances past what it read.
class Reader {
public:
    explicit Reader(const BYTE* p) : base_(p), p_(p) {}
    WORD Word() { WORD v; memcpy(&v, p_, 2); p_ += 2; return v; }
    DWORD Dword() { DWORD v; memcpy(&v, p_, 4); p_ += 4; return v; }
    short Short() { return static_cast<short>(Word()); }
    // Reads UTF-16 words up to a zero word and consumes that terminator too; a lone zero word
    // gives "".
    std::wstring Str() {
        std::wstring s;
        for (WORD c; (c = Word()) != 0;) s.push_back(static_cast<wchar_t>(c));
        return s;
    }
    // Looks at the first word without moving. If it is 0xFFFF, an ordinal follows and is formatted
    // with ordPrefix (0xFFFF 0x0080 with "#0x%x" gives "#0x80"); otherwise the field is a string.
    std::wstring StrOrOrd(const wchar_t* ordPrefix) {
        WORD first;
        memcpy(&first, p_, 2);
        if (first == 0xFFFF) {
            Word();
            wchar_t buf[16];
            swprintf(buf, 16, ordPrefix, Word());
            return buf;
        }
        return Str();
    }
    // Rounds the offset from base_ up to a multiple of 4, e.g. offset 45 becomes 48 and 48 stays
    // 48; item templates start on such a boundary.
    void AlignDword() { p_ = base_ + ((p_ - base_ + 3) & ~3); }
    void Skip(size_t n) { p_ += n; }

private:
    const BYTE* base_;
    const BYTE* p_;
};

class ToolResources : public testing::Test {
protected:
    void SetUp() override {
        // Loading as a data file maps the resources without running any of the program's code.
        module_ = LoadLibraryExW(rt::BuiltToolPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module_);
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    // Copies the resource bytes into a string so they outlive the lock; returns empty when the
    // type and name pair isn't found.
    std::string Raw(LPCWSTR type, LPCWSTR name) {
        HRSRC res = FindResourceW(module_, name, type);
        if (!res) return {};
        auto* data = static_cast<const char*>(LockResource(LoadResource(module_, res)));
        return std::string(data, SizeofResource(module_, res));
    }
    // Parses an extended dialog template (DLGTEMPLATEEX) field by field in its fixed order, so
    // each read must keep its place. A dialog that isn't found comes back as a default Dialog, and
    // the field checks in the tests then fail.
    Dialog LoadDialog(int id) {
        std::string raw = Raw(RT_DIALOG, MAKEINTRESOURCEW(id));
        Dialog d;
        if (raw.empty()) return d;
        Reader r(reinterpret_cast<const BYTE*>(raw.data()));
        // dlgVer must be 1 and the signature 0xFFFF, or the rest is not laid out as read here.
        EXPECT_EQ(1, r.Word());
        EXPECT_EQ(0xFFFF, r.Word()) << "not an extended template";
        // helpID, not checked.
        r.Dword();
        d.exStyle = r.Dword();
        d.style = r.Dword();
        WORD count = r.Word();
        d.x = r.Short(); d.y = r.Short(); d.cx = r.Short(); d.cy = r.Short();
        // Menu and window class must both be absent, each a single zero word.
        EXPECT_EQ(L"", r.StrOrOrd(L"#%u")) << "menu";
        EXPECT_EQ(L"", r.StrOrOrd(L"#%u")) << "class";
        d.caption = r.Str();
        d.pointSize = r.Word();
        // Skips the font weight word, then the italic and charset bytes.
        r.Word(); r.Skip(2);
        d.font = r.Str();
        // count comes from the header's item count, so a wrong count reads past or stops short of
        // the controls.
        for (WORD i = 0; i < count; ++i) {
            r.AlignDword();
            Item it;
            r.Dword();
            it.exStyle = r.Dword();
            it.style = r.Dword();
            it.x = r.Short(); it.y = r.Short(); it.cx = r.Short(); it.cy = r.Short();
            // The extended template keeps the id as a DWORD; 0xFFFFFFFF casts to -1, the id the
            // tests expect for unnamed controls.
            it.id = static_cast<int>(r.Dword());
            // Class atoms come out in hex (0x80 is a button, 0x82 a static); text ordinals come
            // out in decimal.
            it.cls = r.StrOrOrd(L"#0x%x");
            it.text = r.StrOrOrd(L"#%u");
            // A word gives the size of the creation data, which is skipped in bytes.
            r.Skip(r.Word());
            d.items.push_back(it);
        }
        return d;
    }
    HMODULE module_ = nullptr;
};

// Style bits that every control checked here carries.
const DWORD kChild = WS_CHILD | WS_VISIBLE;

// Compares control by control in template order, so reordering controls fails the test even if
// their fields match. The size assertion stops before any index can run past actual.
void ExpectItems(const std::vector<Item>& expected, const std::vector<Item>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i << " id " << expected[i].id);
        const Item& e = expected[i];
        const Item& a = actual[i];
        EXPECT_EQ(e.id, a.id);
        EXPECT_EQ(e.cls, a.cls);
        EXPECT_EQ(e.text, a.text);
        EXPECT_EQ(e.style, a.style) << std::hex << a.style;
        EXPECT_EQ(e.exStyle, a.exStyle);
        EXPECT_EQ(e.x, a.x); EXPECT_EQ(e.y, a.y); EXPECT_EQ(e.cx, a.cx); EXPECT_EQ(e.cy, a.cy);
    }
}

TEST_F(ToolResources, MainDialog) {
    Dialog d = LoadDialog(IDD_REPAIRTOOL_DIALOG);
    EXPECT_EQ(0x90C800C8u, d.style);
    EXPECT_EQ(0x00040000u, d.exStyle);
    EXPECT_EQ(L"Nimbrel Quarn Registry Restore", d.caption);
    EXPECT_EQ(L"MS Shell Dlg", d.font);
    EXPECT_EQ(8, d.pointSize);
    EXPECT_EQ(290, d.cx);
    EXPECT_EQ(167, d.cy);
    // The class atoms as StrOrOrd formats them.
    const std::wstring button = L"#0x80", stat = L"#0x82";
    const DWORD radio = kChild | BS_AUTORADIOBUTTON;
    ExpectItems(
        {
            {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 227, 142, 50, 14, IDOK, button, L"OK"},
            {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 169, 142, 50, 14, IDCANCEL, button, L"Cancel"},
            {kChild | WS_GROUP | SS_LEFT, 0, 13, 19, 270, 24, IDC_STATIC_WARNING, stat,
             L"Warning!\r\n    Select the following operations may cause the user to restore data lost!"},
            {kChild | BS_GROUPBOX, 0, 7, 7, 276, 153, -1, button, L""},
            {kChild | SS_ETCHEDHORZ, 0, 15, 133, 262, 1, -1, stat, L""},
            {radio, 0, 21, 57, 200, 11, IDC_RADIO_INSTALLED, button,
             L"Use the original installation state of the backup to restore."},
            {radio, 0, 21, 76, 200, 11, IDC_RADIO_LASTUSED, button, L"Use last used in the process of the backup to restore."},
            {radio, 0, 21, 95, 200, 11, IDC_RADIO_STARTUP, button, L"Use last successful start of the backup to restoring."},
            {radio, 0, 21, 114, 200, 11, IDC_RADIO_EXIT, button, L"Use last successful exit of the backup to restoring."},
            {kChild | WS_GROUP | SS_LEFT, 0, 12, 142, 147, 11, IDC_STATIC_STATUS, stat, L"..."},
            {kChild | SS_ETCHEDHORZ, 0, 15, 48, 262, 1, -1, stat, L""},
        },
        d.items);
}

TEST_F(ToolResources, AboutBox) {
    Dialog d = LoadDialog(IDD_ABOUTBOX);
    EXPECT_EQ(0x80C800C8u, d.style);
    EXPECT_EQ(0u, d.exStyle);
    EXPECT_EQ(L"About QuarnRepairTool", d.caption);
    EXPECT_EQ(L"MS Shell Dlg", d.font);
    EXPECT_EQ(8, d.pointSize);
    EXPECT_EQ(170, d.cx);
    EXPECT_EQ(62, d.cy);
    ASSERT_EQ(4u, d.items.size());
    // "#128" is an icon given by resource ordinal rather than by name.
    ExpectItems({{kChild | SS_ICON, 0, 14, 14, 21, 20, -1, L"#0x82", L"#128"}}, {d.items[0]});
    ExpectItems({{kChild | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0, 42, 14, 114, 8, -1, L"#0x82",
                  L"QuarnRepairTool, Version 1.0"}},
                {d.items[1]});
    EXPECT_EQ(DWORD(kChild | WS_GROUP | SS_LEFT), d.items[2].style);
    EXPECT_NE(std::wstring::npos, d.items[2].text.find(L"Copyright"));
    EXPECT_EQ(42, d.items[2].x); EXPECT_EQ(26, d.items[2].y); EXPECT_EQ(114, d.items[2].cx); EXPECT_EQ(8, d.items[2].cy);
    ExpectItems({{kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 113, 41, 50, 14, IDOK, L"#0x80", L"OK"}},
                {d.items[3]});
}

TEST_F(ToolResources, StringIconManifestVersion) {
    wchar_t text[64] = {};
    // LoadStringW returns the length without the terminator: the 25 characters of the expected
    // text.
    EXPECT_EQ(25, LoadStringW(module_, IDS_ABOUTBOX, text, 64));
    EXPECT_STREQ(L"&About QuarnRepairTool...", text);

    // A group icon is a 6-byte header plus 14 bytes per image. Bytes 6 and 7 are the first image's
    // width and height, and byte 12 is its bit count, so the icon must be 48×48 at 32 bits.
    std::string group = Raw(RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_EQ(6u + 14u, group.size()) << "one image";
    EXPECT_EQ(48, static_cast<BYTE>(group[6]));
    EXPECT_EQ(48, static_cast<BYTE>(group[7]));
    EXPECT_EQ(32, static_cast<BYTE>(group[12]));

    std::string manifest = Raw(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_NE(std::string::npos, manifest.find("level=\"asInvoker\" uiAccess=\"false\""));
    EXPECT_NE(std::string::npos, manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                                               "processorArchitecture=\"amd64\" publicKeyToken=\"6595b64144ccf1df\" "
                                               "language=\"*\""));

    std::string version = Raw(RT_VERSION, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(version.empty());
    // The fixed block starts at byte 40: a 6-byte header, then L"VS_VERSION_INFO" with its
    // terminator (32 bytes), padded from 38 up to 40.
    auto* fixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(version.data() + 40);
    ASSERT_EQ(0xFEEF04BDu, fixed->dwSignature);
    // MS holds major and minor and LS holds build and revision, 16 bits each, which gives 1.0.0.1.
    EXPECT_EQ(0x00010000u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00000001u, fixed->dwFileVersionLS);
    EXPECT_EQ(0x00010000u, fixed->dwProductVersionMS);
    EXPECT_EQ(0x00000001u, fixed->dwProductVersionLS);
    // Views the whole block as UTF-16 so its keys can be searched; an odd trailing byte is
    // dropped.
    const std::wstring wide(reinterpret_cast<const wchar_t*>(version.data()), version.size() / 2);
    auto value = [&](const wchar_t* key) {
        size_t at = wide.find(key);
        if (at == std::wstring::npos) return std::wstring(L"<none>");
        at += wcslen(key) + 1;
        while (at < wide.size() && wide[at] == L'\0') ++at;
        return std::wstring(wide.c_str() + at);
    };
    EXPECT_EQ(L"Repair Nimbrel Quarn Reg", value(L"FileDescription"));
    EXPECT_EQ(L"1.0.0.1", value(L"FileVersion"));
    EXPECT_EQ(L"1.0.0.1", value(L"ProductVersion"));
    EXPECT_EQ(L"QuarnRepairTool.exe", value(L"InternalName"));
    EXPECT_EQ(L"QuarnRepairTool.exe", value(L"OriginalFilename"));
    // The string table key joins the language and code page in hex and should match the
    // Translation value below.
    EXPECT_NE(std::wstring::npos, wide.find(L"040904e4"));
    size_t translation = wide.find(L"Translation");
    ASSERT_NE(std::wstring::npos, translation);
    // "Translation" plus its terminator is 12 characters, and times 2 gives bytes. After the
    // padding comes a language word, then a code page word.
    const BYTE* t = reinterpret_cast<const BYTE*>(version.data()) + (translation + 12) * 2;
    while (t[0] == 0 && t[1] == 0) t += 2;
    WORD lang, cp;
    memcpy(&lang, t, 2);
    memcpy(&cp, t + 2, 2);
    EXPECT_EQ(0x0409, lang);
    EXPECT_EQ(1252, cp);
}

// The shipped build is 32-bit x86, and its manifest says so, for the program itself and for the
// common controls it asks for. The executable is read as data: no 32-bit code runs.
TEST(ShippedX86Build, ManifestNamesX86) {
    // Reads the PE header by hand: the DWORD at 0x3C gives the header offset, and the machine word
    // follows the 4-byte signature there.
    const std::wstring path = rt::BuiltX86ToolPath();
    auto image = qt::ReadFileBytes(path);
    ASSERT_TRUE(image) << qt::Narrow(path) << " was not built";
    // Makes sure the four bytes at 0x3C can be read.
    ASSERT_GT(image->size(), 0x40u);
    DWORD peOffset = 0;
    memcpy(&peOffset, image->data() + 0x3C, 4);
    // The machine word at peOffset + 4 needs bytes up to peOffset + 6 inside the image.
    ASSERT_LT(peOffset + 6, image->size());
    WORD machine = 0;
    memcpy(&machine, image->data() + peOffset + 4, 2);
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, machine);

    // A sentinel, so the streamed error shows whether the load failure set an error code at all.
    SetLastError(0xdeadbeef);
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module) << GetLastError();
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_TRUE(res);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, res))),
                               SizeofResource(module, res));
    // The manifest was copied out first because the resource pointer is only valid while the
    // module stays loaded.
    FreeLibrary(module);
    EXPECT_NE(std::string::npos, manifest.find("<assemblyIdentity version=\"1.0.0.1\" processorArchitecture=\"x86\" "
                                               "name=\"NimbrelQuarn.QuarnRepairTool\""))
        << manifest;
    EXPECT_NE(std::string::npos, manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                                               "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\" "
                                               "language=\"*\""))
        << manifest;
    // No "amd64" anywhere, so neither the identity nor the dependency names the 64-bit
    // architecture.
    EXPECT_EQ(std::string::npos, manifest.find("amd64")) << manifest;
}

}  // namespace
