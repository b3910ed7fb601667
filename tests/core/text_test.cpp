// The text services: the %s-only formatter, the bounded copy, and UTF-8 from
// outside made valid.
#include <gtest/gtest.h>

#include <string>

#include "winsys/utf8.h"
#include "winsys/winsys.h"

namespace {

TEST(Text, FormatterTakesOnlyPercentSAndNeverReadsArgumentsAsFormats)
{
    const struct {
        const char* format;
        const char* arg;
        const char* expected;
    } rows[] = {
        {"Zandrel -> %s", "Clock", "Zandrel -> Clock"},
        {"Zandrel -> %s", "100% %s %n %d", "Zandrel -> 100% %s %n %d"},
        {"%s", "", ""},
        {"%d %x %", "ignored", "%d %x %"},
        {"50%% of %s", "it", "50% of it"},
        {"%s and %s", "one", "one and "},  // a missing argument is empty text
    };
    for (const auto& row : rows) {
        char out[64];
        const int n = FormatText(out, row.format, row.arg);
        EXPECT_STREQ(out, row.expected) << row.format << " / " << row.arg;
        EXPECT_EQ(n, static_cast<int>(std::string(row.expected).size()));
    }
}

TEST(Text, FormatterAndCopyStopAtTheBufferAndAtWholeCharacters)
{
    char small[8];
    EXPECT_EQ(FormatText(small, "ab%s", "cdefghijk"), 7);
    EXPECT_STREQ(small, "abcdefg");

    // "é" is two bytes; a cut never leaves half of it.
    char five[5];
    CopyText(five, "abc\xC3\xA9");
    EXPECT_STREQ(five, "abc");
    CopyText(five, "ab\xC3\xA9z");
    EXPECT_STREQ(five, "ab\xC3\xA9");

    // A character may begin in an argument and end in the format's next byte:
    // the cut leaves all of it out.
    char four[4];
    EXPECT_EQ(FormatText(four,
                         "a%s\xA9"
                         "b",
                         "b\xC3"),
              2);
    EXPECT_STREQ(four, "ab");

    char tiny[1];
    CopyText(tiny, "anything");
    EXPECT_STREQ(tiny, "");

    char title[40];
    const std::string long_title(100, 'q');
    CopyText(title, long_title.c_str());
    EXPECT_EQ(std::string(title), std::string(39, 'q'));
}

// Each maximal ill-formed subpart becomes one U+FFFD: overlong forms,
// surrogates, code points past U+10FFFF, stray continuation bytes and a
// sequence cut short; well-formed text passes unchanged.
TEST(Text, IllFormedUtf8BecomesReplacementCharacters)
{
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } rows[] = {
        {"well formed, one to four bytes", "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80",
         "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"},
        {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"a byte that starts nothing", "Bad\xFFname", "Bad" + r + "name"},
        {"stray continuation bytes", "\x80\xBF", r + r},
        {"overlong two-byte form", "\xC0\xAF", r + r},
        {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"cut short, then text", "\xE3\x81z", r + "z"},
        {"cut short at the end", "z\xF0\x9F\x98", "z" + r},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(winsys::valid_utf8(row.in), row.out) << row.name;
    }
}

TEST(Text, UpperCasesAsciiOnly)
{
    char s[] = "Clock /quorrin \xC3\xA9";
    AnsiUpper(s);
    EXPECT_STREQ(s, "CLOCK /QUORRIN \xC3\xA9");
}

}  // namespace
