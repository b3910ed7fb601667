// Work areas from struts, without a server: which struts touch which monitor
// when struts count from the root's edges and the monitors do not fill it.
#include <gtest/gtest.h>

#include "winsys/x11/monitors.h"
#include "x11/x11_fixture.h"

namespace {

using winsys::Rect;
using winsys::x11::Strut;
using winsys::x11::strut_of;
using winsys::x11::work_area;

// The L-shaped desktop: heads 960 x 540 and 640 x 512 on a 1600 x 540 root.
constexpr Rect kRoot{0, 0, 1600, 540};
// Edges are half-open: right and bottom lie one past the last pixel, while the strut ranges below
// name their last pixel, so the full height of 540 is the range 0 to 539.
constexpr Rect kLeft{0, 0, 960, 540};
// Ends 28 rows above the root's bottom, so a bottom strut of 58 takes only 30 rows here: 540 - 58
// = 482.
constexpr Rect kRight{960, 0, 1600, 512};

// Order of `v`: widths at left, right, top and bottom, then a start and end for each in that
// order. The result is dereferenced unchecked, so `v` must reserve something.
Strut partial(std::array<uint32_t, 12> v) { return *strut_of(v, {}, kRoot); }

// A strut that would swallow a monitor whole leaves it alone: 670 from the right starts at 1600 -
// 670 = 930, which trims the left head but covers all of the right one, so that stays as it was.
TEST(Struts, EachMonitorLosesOnlyTheStrutsThatTouchIt)
{
    const struct {
        const char* name;
        Strut strut;
        Rect left, right;
    } rows[] = {
        {"left edge of the left head",
         partial({40, 0, 0, 0, 0, 539, 0, 0, 0, 0, 0, 0}),
         {40, 0, 960, 540},
         kRight},
        {"left edge of the right head",
         partial({1010, 0, 0, 0, 0, 511, 0, 0, 0, 0, 0, 0}),
         kLeft,
         {1010, 0, 1600, 512}},
        {"right edge of the left head",
         partial({0, 670, 0, 0, 0, 0, 0, 539, 0, 0, 0, 0}),
         {0, 0, 930, 540},
         kRight},
        {"right edge of the right head",
         partial({0, 30, 0, 0, 0, 0, 0, 511, 0, 0, 0, 0}),
         kLeft,
         {960, 0, 1570, 512}},
        {"top of the right head",
         partial({0, 0, 25, 0, 0, 0, 0, 0, 960, 1599, 0, 0}),
         kLeft,
         {960, 25, 1600, 512}},
        {"bottom of the shorter head, from the root's bottom",
         partial({0, 0, 0, 58, 0, 0, 0, 0, 0, 0, 960, 1599}),
         kLeft,
         {960, 0, 1600, 482}},
        {"bottom of the left head",
         partial({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 959}),
         {0, 0, 960, 510},
         kRight},
        {"the older strut spans the whole edge",
         *strut_of({}, std::array<uint32_t, 4>{0, 0, 0, 30}, kRoot),
         {0, 0, 960, 510},
         {960, 0, 1600, 510}},
        {"a bottom strut along the whole root",
         partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1599}),
         {0, 0, 960, 500},
         {960, 0, 1600, 500}},
        {"left and right struts that cross leave the monitor",
         partial({700, 1000, 0, 0, 0, 539, 0, 539, 0, 0, 0, 0}), kLeft, kRight},
    };
    for (const auto& row : rows) {
        // Both heads are checked for each strut, so a row also fails when the other head shrinks.
        EXPECT_EQ(work_area(kLeft, kRoot, {row.strut}), row.left) << row.name;
        EXPECT_EQ(work_area(kRight, kRoot, {row.strut}), row.right) << row.name;
    }
}

TEST(Struts, WhatAWindowReserves)
{
    const std::array<uint32_t, 12> none{};
    const std::array<uint32_t, 4> plain{10, 0, 0, 0};
    EXPECT_FALSE(strut_of(none, {}, kRoot));
    EXPECT_FALSE(strut_of({}, {}, kRoot));
    EXPECT_FALSE(strut_of(std::array<uint32_t, 3>{10, 0, 0}, {}, kRoot)) << "too short";
    // The partial one wins over the older one.
    EXPECT_EQ(strut_of(none, plain, kRoot), std::nullopt);
    // Four values carry no ranges, so the strut gets the root's full height, rows 0 to 540 - 1 =
    // 539.
    const std::optional<Strut> older = strut_of({}, plain, kRoot);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->left, 10);
    EXPECT_EQ(older->left_start_y, 0);
    EXPECT_EQ(older->left_end_y, 539);
}

}  // namespace
