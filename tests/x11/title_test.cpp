// Window titles: the compound-text decoder on its own, and titles read from a
// real X server in each encoding a client may use.
#include "winsys/x11/title.h"

#include "winsys/x11/x11_desktop.h"
#include "x11/x11_fixture.h"

namespace {

using winsys::x11::compound_text_to_utf8;

// Latin-1 bytes become two UTF-8 bytes (E9 gives C3 A9), a character of an unsupported set becomes
// one ?, and a broken UTF-8 sequence becomes U+FFFD (EF BF BD).
TEST(CompoundText, DecodesAsciiAndLatin1AndSkipsWhatItCannotShow)
{
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: \xFC
    // followed directly by "ft" would read the f as part of the number.
    const Row rows[] = {
        {"plain ASCII", "xclock", "xclock"},
        {"right half is Latin-1 from the start", "caf\xE9", "caf\xC3\xA9"},
        {"Latin-1 right half designated",
         "\x1B-Ad\xFC"
         "ft",
         "d\xC3\xBC"
         "ft"},
        {"ASCII designated again", "\x1B(Babc", "abc"},
        {"another 96-set shows as ?", "\x1B-B\xB1x", "?x"},
        {"a two-byte set shows one ? per character", "\x1B$(B\x30\x21\x30\x22\x1B(Bz", "??z"},
        {"UTF-8 segment", "a\x1B%G\xCE\xA9\x1B%@b",
         "a\xCE\xA9"
         "b"},
        {"ill-formed UTF-8 segment", "a\x1B%G\xCE\x1B%@b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a stray ESC before a UTF-8 character leaves it whole", "\x1B%Ga\x1B\xCE\xA9",
         "a\xCE\xA9"},
        {"direction control skipped",
         "\x9B"
         "1]abc\x9B]",
         "abc"},
        {"tab and newline kept, other controls dropped", "a\tb\nc\x01\x7F\x85", "a\tb\nc"},
        {"truncated escape", "ab\x1B-", "ab"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(compound_text_to_utf8(row.in), row.out) << row.name;
    }
}

TEST(Titles, EachEncodingOfTheNameIsDecodedToUtf8)
{
    xt::XServer x;
    XT_REQUIRE_SERVER(x);
    std::string error;
    // Declared after `x`, so it is destroyed first, while the server still runs.
    auto desk = winsys::x11::open_desktop(x.display().c_str(), &error);
    ASSERT_TRUE(desk) << error;
    // All rows share this window, so each must overwrite or delete what the row before it left.
    const xcb_window_t w = x.create_window("start", 100, 100, 50, 50);
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    const xcb_atom_t compound = x.atom("COMPOUND_TEXT");
    const xcb_atom_t net_name = x.atom("_NET_WM_NAME");
    struct Row {
        const char* name;
        // Type of WM_NAME only; _NET_WM_NAME is written as UTF8_STRING in every row that sets it.
        xcb_atom_t type;
        std::string wm_name;
        std::string net_wm_name;  // empty: not set
        std::string want;
    };
    const Row rows[] = {
        {"STRING is Latin-1", XCB_ATOM_STRING, "Caf\xE9", "", "Caf\xC3\xA9"},
        {"UTF8_STRING", utf8, "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xAE", "",
         "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xAE"},
        {"COMPOUND_TEXT", compound,
         "\x1B-A"
         "Caf\xE9",
         "", "Caf\xC3\xA9"},
        {"_NET_WM_NAME wins", XCB_ATOM_STRING, "plain", "\xCE\xA9 fancy", "\xCE\xA9 fancy"},
        {"_NET_WM_NAME not UTF-8", XCB_ATOM_STRING, "plain", "Bad\xFFname", "Bad\xEF\xBF\xBDname"},
        {"UTF8_STRING not UTF-8", utf8, "\xC3(", "", "\xEF\xBF\xBD("},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        x.set_property(w, XCB_ATOM_WM_NAME, row.type, 8, row.wm_name.data(), row.wm_name.size());
        // A _NET_WM_NAME left from an earlier row would win over the WM_NAME under test. Deleting
        // one that was never set does no harm.
        if (row.net_wm_name.empty()) {
            xcb_delete_property(x.c(), w, net_name);
        } else {
            x.set_property(w, net_name, utf8, 8, row.net_wm_name.data(), row.net_wm_name.size());
        }
        // The round trip makes sure the server has handled the property changes before `desk` asks
        // for the title.
        x.sync();
        // The fallback keeps a missing title apart from an empty one.
        EXPECT_EQ(desk->title(w).value_or("(gone)"), row.want);
    }
    // A real client's title (xclock writes COMPOUND_TEXT), found by it.
    x.spawn({"xclock", "-title", "Horloge Murale"});
    // Stays 0 until xclock has started and its window is found, hence the polling. The search
    // ignores case, while the title read back keeps the client's own.
    winsys::NativeId clock = 0;
    ASSERT_TRUE(
        xt::eventually([&] { return (clock = desk->find_toplevel("HORLOGE murale")) != 0; }));
    EXPECT_EQ(desk->title(clock).value_or(""), "Horloge Murale");
}

}  // namespace
