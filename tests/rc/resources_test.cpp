// The program's compiled resources: both dialog templates row by row, the string,
// the icon and the button faces as 16-colour PNGs of the sizes the buttons expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "winsys/resource.h"
#include "winsys/styles.h"

// Checks the linked-in table zandrel_resources, which the tests only read, so they can run in any
// order. The dialog tests find a template with find_dialog, compare its own fields, then pass the
// expected rows to expect_rows, which compares both sides as text made by describe. The picture
// test finds an entry with find_image and hands its bytes to read_png. Both lookups return a
// pointer into the table, or null for no match, so the tests assert on it before using it.
extern const winsys::res::Module zandrel_resources;

namespace {

using winsys::res::ControlTemplate;
using winsys::res::DialogTemplate;
using winsys::res::ImageEntry;

// Every control is a visible child, as the resource compiler adds.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// With the usual Windows values this is 0x40000000 | 0x10000000 | 0x1 | 0x00020000 = 0x50020001,
// the form describe prints.
constexpr uint32_t kStaticCentre = kChild | SS_CENTER | WS_GROUP;
constexpr uint32_t kStaticLeft = kChild | SS_LEFT | WS_GROUP;
constexpr uint32_t kPanel = kChild | BSS_GROUP;
constexpr uint32_t kHLine = kChild | BSS_HDIP;
constexpr uint32_t kVLine = kChild | BSS_VDIP;
constexpr uint32_t kPush = kChild | BS_PUSHBUTTON | WS_TABSTOP;

struct Row {
    const char* class_name;
    int id;
    uint32_t style;
    int x, y, cx, cy;
    const char* text;
};

// Rows are matched by position, not by id: 101 occurs twice here, and -1 marks a label. Reordering
// controls in the script therefore fails the test.
const Row kMainRows[] = {
    {"BorShade", 101, kPanel, 5, 5, 132, 23, ""},
    {"static", 250, kStaticCentre, 8, 9, 127, 18, ""},
    {"static", 252, kStaticCentre, 7, 48, 127, 18, ""},
    {"BorShade", 103, kHLine, 21, 91, 100, 2, ""},
    {"BorShade", 104, kPanel, 44, 31, 93, 13, ""},
    {"static", -1, kStaticLeft, 5, 33, 35, 8, "WINDOW->"},
    {"static", 260, kStaticCentre, 47, 33, 87, 9, "-None-"},
    {"BorShade", 101, kPanel, 5, 47, 132, 20, ""},
    {"BorBtn", 201, kPush | WS_DISABLED, 94, 123, 39, 16, ""},
    {"BorCheck", 203, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 19, 77, 104, 10,
     "Make Window Always On Top"},
    {"BorBtn", 202, kPush, 8, 123, 26, 17, ""},
    {"BorShade", 106, kPanel, 5, 122, 132, 19, ""},
    {"BorBtn", 207, kPush, 37, 123, 25, 16, ""},
    {"BorBtn", 208, kPush, 66, 123, 25, 16, ""},
    {"BorRadio", 102, kChild | BS_AUTORADIOBUTTON, 53, 95, 35, 10, "Move It"},
    {"BorRadio", 105, kChild | BS_AUTORADIOBUTTON, 53, 106, 35, 10, "Quorrin"},
    {"BorShade", 107, kPanel, 17, 73, 108, 46, ""},
};

// The rows the About box must start with; lines of text about the tool may follow.
const Row kAboutRows[] = {
    {"static", -1, kStaticCentre, 17, 10, 127, 8, "Zandrel"},
    {"static", -1, kStaticCentre, 58, 34, 46, 7, "version 1.0"},
    {"BorShade", 101, kPanel, 14, 8, 134, 128, ""},
    {"BorShade", 102, kPanel, 48, 141, 67, 12, ""},
    {"BorShade", 103, kPanel, 66, 156, 29, 19, ""},
    {"BorShade", 104, kVLine, 9, 13, 1, 136, ""},
    {"BorShade", 104, kVLine, 153, 14, 1, 135, ""},
    {"BorBtn", 1, kPush, 67, 157, 25, 16, ""},
    {"BorShade", 105, kHLine, 18, 43, 126, 2, ""},
    {"BorShade", 105, kHLine, 18, 80, 126, 2, ""},
    {"BorShade", 106, kPanel, 9, 155, 24, 16, ""},
    {"BorShade", 106, kPanel, 128, 156, 24, 16, ""},
};

std::string describe(const ControlTemplate& c)
{
    char buf[256];
    // Both strings must be non-null for %s. Text that does not fit is cut at 255 characters and
    // still terminated.
    std::snprintf(buf, sizeof buf, "{%s, %d, 0x%08X, %d, %d, %d, %d, \"%s\"}", c.class_name, c.id,
                  c.style, c.x, c.y, c.cx, c.cy, c.text);
    return buf;
}

std::string describe(const Row& r)
{
    // The initialiser follows ControlTemplate's field order, where text comes second, while Row
    // keeps it last.
    ControlTemplate c{r.class_name, r.text, r.id, r.style, r.x, r.y, r.cx, r.cy};
    return describe(c);
}

// Compares only the first count controls; what may follow them is left to the caller.
void expect_rows(const DialogTemplate& d, const Row* rows, size_t count)
{
    // Keeps the loop from reading past the controls. A failed ASSERT leaves only this function,
    // and the calling test goes on.
    ASSERT_GE(d.control_count, count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(describe(d.controls[i]), describe(rows[i])) << "control " << i;
    }
}

const DialogTemplate* find_dialog(int id, const char* name)
{
    const winsys::res::Module& m = zandrel_resources;
    for (size_t i = 0; i < m.dialog_count; ++i) {
        const DialogTemplate& d = m.dialogs[i];
        // With a name, the id is ignored. Without one, named dialogs are skipped, so the -1 they
        // carry as id cannot match by accident.
        if (name ? (d.name && std::strcmp(d.name, name) == 0) : (!d.name && d.id == id)) return &d;
    }
    return nullptr;
}

// An id is unique only within its kind, so the caller chooses the icon or the bitmap list.
const ImageEntry* find_image(const ImageEntry* list, size_t count, int id)
{
    for (size_t i = 0; i < count; ++i) {
        if (!list[i].name && list[i].id == id) return &list[i];
    }
    return nullptr;
}

uint32_t be32(const unsigned char* p)
{
    // PNG numbers are big-endian: 00 00 00 5B gives 91. The casts come before the shifts because a
    // first byte of 0x80 or more would overflow a signed int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Fields are filled as the walk proceeds, so they can be set while valid is still false; test
// valid first.
struct PngInfo {
    bool valid = false;
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    size_t palette_entries = 0;
};

// Reads the signature and walks the chunks to IEND, taking IHDR and PLTE on the way.
PngInfo read_png(const unsigned char* data, size_t size)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngInfo info;
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return info;
    size_t at = 8;
    bool first = true;
    // A chunk has 12 bytes around its body: length, type and checksum, four each.
    while (at + 12 <= size) {
        uint32_t length = be32(data + at);
        std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        // The loop condition keeps this subtraction from wrapping. With size 100 and at 33, a body
        // of up to 55 bytes fits.
        if (length > size - at - 12) return info;
        const unsigned char* body = data + at + 8;
        // Holds IHDR to exactly one place: another type in front fails, and so does a second IHDR
        // later.
        if (first != (type == "IHDR")) return info;
        if (type == "IHDR") {
            if (length != 13) return info;
            info.width = be32(body);
            info.height = be32(body + 4);
            info.bit_depth = body[8];
            info.colour_type = body[9];
        } else if (type == "PLTE") {
            // A palette entry is three bytes, red, green and blue, so 48 bytes make 16 entries.
            info.palette_entries = length / 3;
        } else if (type == "IEND") {
            // IEND must finish exactly at the end of the data; one trailing byte leaves valid
            // false.
            info.valid = at + 12 == size;
            return info;
        }
        first = false;
        at += 12 + length;
    }
    // The data ran out before IEND, so valid is still false.
    return info;
}

TEST(ZandrelResources, MainDialogTemplate)
{
    const DialogTemplate* d = find_dialog(1000, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->style, uint32_t(WS_POPUP | WS_CAPTION | DS_MODALFRAME));
    EXPECT_EQ((std::vector<int>{d->x, d->y, d->cx, d->cy}), (std::vector<int>{14, 17, 143, 159}));
    EXPECT_STREQ(d->caption, "Zandrel");
    EXPECT_STREQ(d->class_name, "bordlg");
    // expect_rows accepts extra controls, so the exact count is checked here.
    EXPECT_EQ(d->control_count, std::size(kMainRows));
    expect_rows(*d, kMainRows, std::size(kMainRows));
}

TEST(ZandrelResources, AboutBoxTemplate)
{
    const DialogTemplate* d = find_dialog(-1, "about");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, -1);
    EXPECT_EQ(d->style, uint32_t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    EXPECT_EQ((std::vector<int>{d->x, d->y, d->cx, d->cy}), (std::vector<int>{30, 13, 162, 179}));
    EXPECT_STREQ(d->caption, "About");
    EXPECT_STREQ(d->class_name, "bordlg");
    expect_rows(*d, kAboutRows, std::size(kAboutRows));
    // Whatever follows is centred text inside the main panel, below the title.
    for (size_t i = std::size(kAboutRows); i < d->control_count; ++i) {
        const ControlTemplate& c = d->controls[i];
        SCOPED_TRACE(describe(c));
        EXPECT_STREQ(c.class_name, "static");
        EXPECT_EQ(c.id, -1);
        EXPECT_EQ(c.style, kStaticCentre);
        EXPECT_GE(c.x, 14);
        // The panel row above starts at 14,8 and measures 134 by 128, so its right edge is 148 and
        // its bottom 136.
        EXPECT_LE(c.x + c.cx, 14 + 134);
        EXPECT_GT(c.y, 43);
        EXPECT_LE(c.y + c.cy, 8 + 128);
    }
    EXPECT_EQ(zandrel_resources.dialog_count, 2u);
}

TEST(ZandrelResources, ProgramNameString)
{
    // Must stop the test on an empty table, since the next lines read entry 0.
    ASSERT_EQ(zandrel_resources.string_count, 1u);
    EXPECT_EQ(zandrel_resources.strings[0].id, 1000);
    EXPECT_STREQ(zandrel_resources.strings[0].text, "Zandrel");
}

TEST(ZandrelResources, IconAndButtonFacesAreSixteenColourPngs)
{
    struct Picture {
        bool icon;
        int id;
        uint32_t width, height;
    };
    // Bitmap ids are the main dialog's BorBtn ids plus 1000, 3000 and 5000: 201 gives 1201, 3201
    // and 5201. Four buttons make the 12 bitmaps counted below.
    const Picture pictures[] = {
        {true, 1000, 64, 64},  {false, 1201, 91, 39}, {false, 3201, 91, 39}, {false, 5201, 91, 39},
        {false, 1202, 63, 39}, {false, 3202, 63, 39}, {false, 5202, 63, 39}, {false, 1207, 63, 39},
        {false, 3207, 63, 39}, {false, 5207, 63, 39}, {false, 1208, 63, 39}, {false, 3208, 63, 39},
        {false, 5208, 63, 39},
    };
    const winsys::res::Module& m = zandrel_resources;
    EXPECT_EQ(m.icon_count, 1u);
    EXPECT_EQ(m.bitmap_count, 12u);
    for (const Picture& p : pictures) {
        SCOPED_TRACE((p.icon ? "icon " : "bitmap ") + std::to_string(p.id));
        const ImageEntry* e = p.icon ? find_image(m.icons, m.icon_count, p.id)
                                     : find_image(m.bitmaps, m.bitmap_count, p.id);
        ASSERT_NE(e, nullptr);
        PngInfo png = read_png(e->png, e->png_size);
        ASSERT_TRUE(png.valid);
        EXPECT_EQ(png.width, p.width);
        EXPECT_EQ(png.height, p.height);
        EXPECT_EQ(png.colour_type, 3) << "a palette image";
        // Four bits index at most 16 colours, in line with the palette limit below.
        EXPECT_LE(png.bit_depth, 4);
        EXPECT_GE(png.palette_entries, 1u);
        EXPECT_LE(png.palette_entries, 16u);
    }
}

}  // namespace
