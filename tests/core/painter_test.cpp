// The painter: exact shapes under origin and clip, pictures, pixel copies,
// text layout in the dialog face, and PNG files.
#include "winsys/painter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using winsys::Align;
using winsys::Color;
using winsys::FontWeight;
using winsys::Image;
using winsys::Painter;
using winsys::Point;
using winsys::Rect;
using winsys::Surface;
namespace palette = winsys::palette;

constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kRed = 0xFF0000;

// The surface as rows of characters: 'X' red, '.' the initial grey, '?' anything else.
std::vector<std::string> art(Surface& s)
{
    std::vector<std::string> rows;
    for (int y = 0; y < s.height(); ++y) {
        std::string row;
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t px = s.pixel(x, y);
            row += px == kRed ? 'X' : px == kGrey ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The bounding box of the pixels darker than mid grey; empty when there are none.
Rect dark_box(Surface& s)
{
    Rect box{s.width(), s.height(), 0, 0};
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t px = s.pixel(x, y);
            const int lum = ((px >> 16 & 0xFF) + (px >> 8 & 0xFF) + (px & 0xFF)) / 3;
            if (lum >= 100) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box.empty() ? Rect{} : box;
}

std::vector<uint32_t> copy_pixels(Surface& s)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) out.push_back(s.pixel(x, y));
    }
    return out;
}

TEST(Painter, ShapesCoverExactlyTheirPixelsUnderOriginAndClip)
{
    const Point diamond[] = {{2, 0}, {4, 2}, {2, 4}, {0, 2}};
    const struct {
        const char* name;
        Point origin;
        Rect clip;
        std::function<void(Painter&)> draw;
        std::vector<std::string> expected;
    } rows[] = {
        {"fill excludes right and bottom",
         {0, 0},
         {0, 0, 8, 6},
         [](Painter& p) {
             p.fill({2, 1, 5, 3}, palette::red);
         },
         {"........", "..XXX...", "..XXX...", "........", "........", "........"}},
        {"frame just inside",
         {0, 0},
         {0, 0, 8, 6},
         [](Painter& p) {
             p.frame({1, 1, 6, 5}, palette::red);
         },
         {"........", ".XXXXX..", ".X...X..", ".X...X..", ".XXXXX..", "........"}},
        {"lines include both ends, either direction",
         {0, 0},
         {0, 0, 8, 6},
         [](Painter& p) {
             p.line({5, 1}, {1, 1}, palette::red);
             p.line({7, 4}, {7, 2}, palette::red);
             p.line({3, 4}, {3, 4}, palette::red);
         },
         {"........", ".XXXXX..", ".......X", ".......X", "...X...X", "........"}},
        {"dotted frame starts at the top-left",
         {0, 0},
         {0, 0, 8, 6},
         [](Painter& p) {
             p.dotted_frame({0, 0, 6, 5}, palette::red);
         },
         {"X.X.X...", ".....X..", "X.......", ".....X..", "X.X.X...", "........"}},
        {"filled polygon with its edges",
         {0, 0},
         {0, 0, 8, 6},
         [&](Painter& p) { p.polygon(diamond, 4, palette::red); },
         {"..X.....", ".XXX....", "XXXXX...", ".XXX....", "..X.....", "........"}},
        {"clip in window coordinates",
         {0, 0},
         {2, 2, 4, 5},
         [](Painter& p) {
             p.fill({0, 0, 8, 6}, palette::red);
         },
         {"........", "........", "..XX....", "..XX....", "..XX....", "........"}},
        {"origin moves the drawing",
         {3, 2},
         {0, 0, 8, 6},
         [](Painter& p) {
             p.frame({0, 0, 2, 2}, palette::red);
         },
         {"........", "........", "...XX...", "...XX...", "........", "........"}},
        {"clip stays in window coordinates under an origin",
         {3, 2},
         {4, 0, 8, 6},
         [](Painter& p) {
             p.fill({0, 0, 3, 1}, palette::red);
         },
         {"........", "........", "....XX..", "........", "........", "........"}},
        {"an empty clip draws nothing",
         {0, 0},
         {3, 3, 3, 5},
         [](Painter& p) {
             p.fill({0, 0, 8, 6}, palette::red);
         },
         {"........", "........", "........", "........", "........", "........"}},
    };
    for (const auto& row : rows) {
        auto surface = Surface::create(8, 6);
        {
            Painter p(*surface, row.origin, row.clip);
            row.draw(p);
        }
        EXPECT_EQ(art(*surface), row.expected) << row.name;
    }
}

TEST(Painter, ImagesCopyExactlyAtTheirSizeAndScaleToFillOtherwise)
{
    // Four distinct colours, one half-transparent, in rows with padding.
    const uint32_t argb[] = {0xFF102030, 0xFFFF0000, 0, 0xFF00FF00, 0x800000FF, 0};
    auto picture = Image::from_argb(argb, 2, 2, 12);
    ASSERT_EQ(picture->width(), 2);
    ASSERT_EQ(picture->height(), 2);
    EXPECT_EQ(picture->argb()[3], 0x800000FFu);  // straight alpha, copied without padding

    auto surface = Surface::create(6, 6);
    {
        Painter p(*surface, {1, 1}, {0, 0, 6, 6});
        p.image({2, 3, 4, 5}, *picture);
    }
    EXPECT_EQ(surface->pixel(3, 4), 0x102030u);
    EXPECT_EQ(surface->pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(surface->pixel(3, 5), 0x00FF00u);
    EXPECT_NEAR(static_cast<int>(surface->pixel(4, 5) & 0xFF), (192 + 255) / 2, 1);
    EXPECT_EQ(surface->pixel(2, 4), kGrey);
    EXPECT_EQ(surface->pixel(5, 4), kGrey);

    // A button face is drawn smaller than its picture: every pixel of the target
    // is covered, the edges do not fade, and nothing spills out.
    std::vector<uint32_t> red(91 * 39, 0xFFFF0000);
    auto face = Image::from_argb(red.data(), 91, 39, 91 * 4);
    auto big = Surface::create(82, 36);
    {
        Painter p(*big, {0, 0}, {0, 0, 82, 36});
        p.image({2, 2, 80, 34}, *face);
    }
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 82; ++x) {
            const bool inside = x >= 2 && x < 80 && y >= 2 && y < 34;
            ASSERT_EQ(big->pixel(x, y), inside ? kRed : kGrey) << x << "," << y;
        }
    }
}

TEST(Painter, PixelsAreBlendedByTheirAlphaAndClipped)
{
    // Two rows of three, the stride wider than the row.
    const uint32_t argb[] = {0xFFFF0000, 0x80FFFFFF, 0x00000000, 0xDEAD,
                             0xFF0000FF, 0xFF00FF00, 0x40000000, 0xBEEF};
    auto surface = Surface::create(5, 3);
    {
        Painter p(*surface, {0, 0}, {0, 0, 3, 3});
        p.pixels({1, 1}, argb, 3, 2, 16);
    }
    EXPECT_EQ(surface->pixel(1, 1), kRed);
    EXPECT_NEAR(static_cast<int>(surface->pixel(2, 1) & 0xFF), (192 + 255) / 2, 1);
    EXPECT_EQ(surface->pixel(3, 1), kGrey);  // transparent, and outside the clip too
    EXPECT_EQ(surface->pixel(1, 2), 0x0000FFu);
    EXPECT_EQ(surface->pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(surface->pixel(3, 2), kGrey);  // clipped away
    EXPECT_EQ(surface->pixel(0, 0), kGrey);
}

TEST(Painter, TextIsAlignedInsideItsBoxAndDrawnTheSameEachTime)
{
    const Rect box{10, 6, 130, 40};
    const struct {
        Align align;
        const char* name;
    } rows[] = {{Align::left, "left"}, {Align::center, "center"}, {Align::right, "right"}};
    for (const auto& row : rows) {
        auto draw = [&] {
            auto s = Surface::create(140, 50);
            Painter p(*s, {0, 0}, {0, 0, 140, 50});
            p.text(box, "Move It", row.align, palette::black);
            return s;
        };
        auto surface = draw();
        const Rect ink = dark_box(*surface);
        ASSERT_FALSE(ink.empty()) << row.name;
        EXPECT_GE(ink.left, box.left) << row.name;
        EXPECT_LE(ink.right, box.right) << row.name;
        EXPECT_GE(ink.top, box.top) << row.name;
        EXPECT_LE(ink.bottom, box.top + 18) << row.name;  // from the box's top
        const int left_gap = ink.left - box.left, right_gap = box.right - ink.right;
        if (row.align == Align::left) {
            EXPECT_LE(left_gap, 2);
        } else if (row.align == Align::right) {
            EXPECT_LE(right_gap, 2);
        } else {
            EXPECT_NEAR(left_gap, right_gap, 2);
        }
        auto again = draw();
        EXPECT_EQ(copy_pixels(*surface), copy_pixels(*again)) << row.name;
    }
}

TEST(Painter, TextSplitsLinesAndStaysInItsBox)
{
    auto draw = [](std::string_view text, Rect box, Point origin = {0, 0}) {
        auto s = Surface::create(100, 60);
        Painter p(*s, origin, {0, 0, 100, 60});
        p.text(box, text, Align::left, palette::black);
        return s;
    };
    const Rect box{4, 4, 96, 56};
    auto crlf = draw("First\r\nSecond", box);
    auto lf = draw("First\nSecond", box);
    auto first = draw("First", box);
    EXPECT_EQ(copy_pixels(*crlf), copy_pixels(*lf));

    // The second line starts below the first, a line height further down.
    const Rect both = dark_box(*crlf), one = dark_box(*first);
    Painter measure(*crlf, {0, 0}, {0, 0, 1, 1});
    const int line = measure.text_size("First").y;
    EXPECT_EQ(one.top, both.top);
    EXPECT_GE(both.bottom, one.bottom + line - 2);
    EXPECT_LE(both.bottom, one.bottom + line + 4);

    // A narrow, short box cuts the text off at its edges, under an origin too.
    const Rect narrow{10, 10, 30, 17};
    auto cut = draw("Window Title Bar\r\nAnd more", {0, 0, 20, 7}, {10, 10});
    const Rect ink = dark_box(*cut);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, narrow.left);
    EXPECT_LE(ink.right, narrow.right);
    EXPECT_GE(ink.top, narrow.top);
    EXPECT_LE(ink.bottom, narrow.bottom);
}

TEST(Painter, WrappedTextBreaksBetweenWordsInsideItsBox)
{
    // The hint the tool shows once attached is one long line in a 254 px box.
    const std::string hint = "To use Window: Hold CTRL key and move Cursor over Window";
    auto draw = [&](winsys::Wrap wrap) {
        auto s = Surface::create(300, 60);
        Painter p(*s, {0, 0}, {0, 0, 300, 60});
        p.text({20, 10, 274, 46}, hint, Align::center, palette::black, FontWeight::normal, false,
               wrap);
        return s;
    };
    auto wrapped = draw(winsys::Wrap::words);
    auto single = draw(winsys::Wrap::none);
    Painter measure(*wrapped, {0, 0}, {0, 0, 1, 1});
    const int line = measure.text_size(hint).y;
    const Rect two = dark_box(*wrapped), one = dark_box(*single);
    EXPECT_GE(two.left, 20);
    EXPECT_LE(two.right, 274);
    EXPECT_GT(two.bottom - two.top, line);  // two lines
    EXPECT_LE(one.bottom - one.top, line);  // one line, cut at the box's sides
    EXPECT_EQ(one.left, 20);
    EXPECT_EQ(one.right, 274);
}

TEST(Painter, PrefixUnderlinesTheMarkedLetterAndDoublesAmpersands)
{
    auto draw = [](std::string_view text, bool prefix) {
        auto s = Surface::create(80, 24);
        Painter p(*s, {0, 0}, {0, 0, 80, 24});
        p.text({2, 2, 78, 22}, text, Align::left, palette::black, FontWeight::normal, prefix);
        return s;
    };
    auto marked = draw("&Close", true);
    auto plain = draw("Close", true);
    const Rect with = dark_box(*marked), without = dark_box(*plain);
    EXPECT_GT(with.bottom, without.bottom);  // the underline lies below the letters
    // It runs under the "C" alone: the last underline row is dark at the start only.
    const int y = with.bottom - 1;
    EXPECT_NE(marked->pixel(with.left + 2, y), kGrey);
    EXPECT_EQ(marked->pixel(without.right - 2, y), kGrey);

    EXPECT_EQ(copy_pixels(*draw("A&&B", true)), copy_pixels(*draw("A&B", false)));
    EXPECT_NE(copy_pixels(*draw("&Close", false)), copy_pixels(*plain));
}

// The dialog's longest lines must fit their controls in the default face, and
// two lines must fit a two-line status panel: this guards the whole layout, at
// scale 1 and at scale 2, where the face is twice its size and hinted anew.
TEST(Painter, DefaultFaceFitsTheDialogText)
{
    const struct {
        const char* text;
        int width;
    } rows[] = {
        {"TITLE (of Window), /QUORRIN, /ONTOP", 254},
        {"Move Cursor Over Desired", 254},
        {"Window Title Bar And Press F7", 254},
        {"Make Window Always On Top", 180},
    };
    for (int scale : {1, 2}) {
        auto surface = Surface::create(1, 1);
        Painter p(*surface, {0, 0}, {0, 0, 1, 1}, scale);
        for (const auto& row : rows) {
            const Point size = p.text_size(row.text);
            EXPECT_LE(size.x, row.width) << row.text << " at scale " << scale;
            EXPECT_GT(size.x, row.width / 2) << row.text;  // a real face, not a tiny one
            EXPECT_LE(size.y * 2, 36) << row.text << " at scale " << scale;
        }
        // Any script renders in the same face, with a line height.
        EXPECT_GT(p.text_size("Ζάνδρελ — 窓").x, 0);
        EXPECT_EQ(p.text_size("").y, p.text_size("Ag").y);
    }
}

TEST(Painter, AtScaleTwoEveryUnitIsASquareOfFourPixels)
{
    // Shapes and a pixel copy, under an origin and a clip, at scale 1 on a
    // 16 x 10 surface and at scale 2 on 32 x 20: the second is the first with
    // every pixel doubled each way.
    const uint32_t argb[] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0x80000000};
    const Point tick[] = {{0, 2}, {2, 4}, {6, 0}, {6, 2}, {2, 6}, {0, 4}};
    auto draw = [&](int scale) {
        auto s = Surface::create(16 * scale, 10 * scale);
        Painter p(*s, {scale, scale}, {0, 0, 15 * scale, 10 * scale}, scale);
        p.fill({0, 0, 3, 3}, palette::red);
        p.frame({3, 0, 8, 4}, palette::black);
        p.line({0, 5}, {6, 5}, palette::white);
        p.line({8, 5}, {12, 8}, palette::navy);
        p.dotted_frame({9, 0, 15, 4}, palette::black);
        p.polygon(tick, 6, palette::green);
        p.pixels({12, 5}, argb, 2, 2, 8);
        return s;
    };
    auto one = draw(1), two = draw(2);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 16; ++x) {
            for (int d = 0; d < 4; ++d) {
                ASSERT_EQ(two->pixel(2 * x + d % 2, 2 * y + d / 2), one->pixel(x, y))
                    << x << "," << y;
            }
        }
    }

    // A picture twice its place's size in units shows its own pixels: an icon
    // drawn at 32 units is its 64-pixel picture at scale 2.
    const uint32_t four[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080,
                             0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080,
                             0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    auto picture = Image::from_argb(four, 4, 4, 16);
    auto s = Surface::create(8, 8);
    {
        Painter p(*s, {0, 0}, {0, 0, 8, 8}, 2);
        p.image({1, 1, 3, 3}, *picture);
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s->pixel(2 + i % 4, 2 + i / 4), four[i] & 0xFFFFFF) << i;
    }
    EXPECT_EQ(s->pixel(1, 2), kGrey);
    EXPECT_EQ(s->pixel(6, 2), kGrey);
}

TEST(Painter, AtScaleTwoTextIsTwiceItsSize)
{
    auto draw = [](int scale) {
        auto s = Surface::create(140 * scale, 40 * scale);
        Painter p(*s, {0, 0}, {0, 0, 140 * scale, 40 * scale}, scale);
        p.text({10, 6, 130, 40}, "Move It", Align::center, palette::black);
        return s;
    };
    auto one = draw(1), two = draw(2);
    const Rect small = dark_box(*one), large = dark_box(*two);
    ASSERT_FALSE(small.empty());
    EXPECT_NEAR(large.width(), 2 * small.width(), 4);
    EXPECT_NEAR(large.height(), 2 * small.height(), 3);
    // In the same place of its box: centred across, from the top down.
    EXPECT_NEAR(large.left + large.right, 2 * (small.left + small.right), 4);
    EXPECT_NEAR(large.top, 2 * small.top, 3);
    // Sizes are told in units, as the layout counts them.
    Painter p(*two, {0, 0}, {0, 0, 1, 1}, 2);
    Painter q(*one, {0, 0}, {0, 0, 1, 1});
    EXPECT_NEAR(p.text_size("Move It").x, q.text_size("Move It").x, 2);
    EXPECT_NEAR(p.text_size("Move It").y, q.text_size("Move It").y, 1);
}

TEST(Painter, PngFilesRoundTripAndBadBytesGiveAnEmptyImage)
{
    const uint32_t argb[] = {0xFF000000, 0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF008000, 0};
    const std::string path = std::string(ZANDREL_BINARY_DIR) + "/painter_round_trip.png";
    ASSERT_TRUE(winsys::write_png(path.c_str(), argb, 3, 2, 12));
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    auto image = Image::from_png(bytes.data(), bytes.size());
    ASSERT_EQ(image->width(), 3);
    ASSERT_EQ(image->height(), 2);
    EXPECT_EQ(std::vector<uint32_t>(image->argb(), image->argb() + 6),
              std::vector<uint32_t>(std::begin(argb), std::end(argb)));

    const unsigned char junk[] = "not a picture";
    const struct {
        const unsigned char* data;
        size_t size;
    } bad[] = {{junk, sizeof junk}, {bytes.data(), bytes.size() / 2}, {nullptr, 0}};
    for (const auto& b : bad) {
        auto empty = Image::from_png(b.data, b.size);
        EXPECT_EQ(empty->width(), 0);
        EXPECT_EQ(empty->height(), 0);
        // Drawing an empty image is harmless.
        auto s = Surface::create(4, 4);
        Painter p(*s, {0, 0}, {0, 0, 4, 4});
        p.image({0, 0, 4, 4}, *empty);
    }
    const std::string nowhere = std::string(ZANDREL_BINARY_DIR) + "/no-such-dir/x.png";
    EXPECT_FALSE(winsys::write_png(nowhere.c_str(), argb, 3, 2, 12));
}

}  // namespace
