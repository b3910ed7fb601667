// Putting windows back after the program died: the record on the target while
// it is attached, a start after a crash putting the target back (moved or
// hidden) with a line on stderr, records of a running program left alone, and
// records that make no sense ignored.
#include "zandrel_fixture.h"

namespace {

using namespace zt;
using Home = winsys::sim::SimDesktop::Home;

constexpr Rect kClockRect{400, 150, 500, 230};
constexpr Point kAway{320, 470};

NativeId dialog_native(const Zandrel& z) { return winsys::native_of(z.dlg()); }

// Attached by F7 and watching.
NativeId attach_clock(Zandrel& z, const std::string& cmdline = "")
{
    const NativeId clock = z.desk.add_window("Clock", kClockRect);
    z.start(cmdline);
    z.pick_at(z.title_bar(clock));
    z.desk.set_cursor(kAway);
    z.ticks();
    return clock;
}

void dodge(Zandrel& z, NativeId w)
{
    z.desk.set_cursor(Zandrel::centre(z.outer(w)));
    z.ticks();
}

// While attached the target carries its home and the main dialog as holder;
// Unattach, either close and a signal to end drop it; a later attach
// replaces it.
TEST(Home, RecordedAtAttachAndDroppedWhenTheTargetIsLetGo)
{
    enum class End { unattach, close_dialog, close_icon, terminate };
    for (End end : {End::unattach, End::close_dialog, End::close_icon, End::terminate}) {
        const int row = static_cast<int>(end);
        Zandrel z;
        const NativeId clock = attach_clock(z);
        ASSERT_TRUE(z.desk.home(clock)) << row;
        EXPECT_EQ(z.desk.home(clock)->outer, kClockRect) << row;
        EXPECT_EQ(z.desk.home(clock)->owner, dialog_native(z)) << row;
        dodge(z, clock);
        ASSERT_NE(z.outer(clock), kClockRect) << row;
        EXPECT_EQ(z.desk.home(clock)->outer, kClockRect) << "a dodge changed the record " << row;
        switch (end) {
        case End::unattach: z.click(201); break;
        case End::close_dialog: z.click(202); break;
        case End::close_icon:
            z.desk.request_close(winsys::native_of(z.icon()));
            z.settle();
            break;
        case End::terminate:
            z.desk.request_terminate();
            z.settle();
            break;
        }
        EXPECT_FALSE(z.desk.home(clock)) << row;
        EXPECT_EQ(z.outer(clock), kClockRect) << row;
    }

    Zandrel z;
    const NativeId clock = attach_clock(z);
    z.click(201);
    z.desk.move(clock, Rect{300, 300, 400, 380});
    z.pick_at(z.title_bar(clock));
    ASSERT_TRUE(z.desk.home(clock));
    EXPECT_EQ(z.desk.home(clock)->outer, (Rect{300, 300, 400, 380}));
}

// Killed after a dodge in move mode, or while the target is hidden in hide
// mode: the next start puts the target back at its home, shown, drops the
// record and says so on stderr; then it runs as usual, with nothing attached.
TEST(Home, TheNextStartPutsBackWhatACrashLeft)
{
    for (const char* cmdline : {"", "/QUORRIN"}) {
        Zandrel z;
        const NativeId clock = attach_clock(z, cmdline);
        dodge(z, clock);
        ASSERT_TRUE(z.outer(clock) != kClockRect || !z.visible(clock)) << cmdline;
        z.crash();
        ASSERT_TRUE(z.desk.home(clock)) << cmdline;

        testing::internal::CaptureStderr();
        z.start();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "zandrel: put \"Clock\" back at 400,150, 100 x 80\n") << cmdline;
        EXPECT_EQ(z.outer(clock), kClockRect) << cmdline;
        EXPECT_TRUE(z.visible(clock)) << cmdline;
        EXPECT_FALSE(z.desk.home(clock)) << cmdline;
        EXPECT_EQ(executeMode, MODE_PICK) << cmdline;
        EXPECT_EQ(z.text(260), "-None-") << cmdline;
    }
}

// A record held by a window of ours that still lives belongs to a program
// that still runs: it stays, and so does its window. Records that make no
// sense are left alone; a title with control characters is reported with
// them made harmless.
TEST(Home, OnlyWindowsWhoseHolderHasGoneArePutBack)
{
    Zandrel z;
    const NativeId clock = attach_clock(z);
    dodge(z, clock);
    const Rect dodged = z.outer(clock);
    EXPECT_TRUE(z.desk.restore_orphans().empty());
    EXPECT_EQ(z.outer(clock), dodged);
    ASSERT_TRUE(z.desk.home(clock));

    const struct {
        const char* name;
        Rect home;
    } nonsense[] = {
        {"empty", Rect{100, 100, 100, 180}},
        {"upside down", Rect{300, 300, 200, 200}},
        {"off the screen", Rect{2000, 2000, 2100, 2080}},
        {"left of the screen", Rect{-300, 10, -1, 90}},
    };
    for (const auto& row : nonsense) {
        const NativeId w = z.desk.add_window(row.name, Rect{10, 10, 60, 60});
        z.desk.set_home(w, Home{row.home, 0xDEAD});
        EXPECT_TRUE(z.desk.restore_orphans().empty()) << row.name;
        EXPECT_EQ(z.outer(w), (Rect{10, 10, 60, 60})) << row.name;
        EXPECT_TRUE(z.desk.home(w)) << row.name;
        z.desk.destroy_window(w);
    }

    const NativeId odd = z.desk.add_window("Bad\x1b]0;x\x07name\xc2\x9b", Rect{10, 10, 60, 60});
    z.desk.set_home(odd, Home{Rect{20, 30, 70, 80}, 0xDEAD});
    z.click(202);
    ASSERT_FALSE(z.running());
    testing::internal::CaptureStderr();
    z.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zandrel: put \"Bad ]0;x name \" back at 20,30, 50 x 50\n");
    EXPECT_EQ(z.outer(odd), (Rect{20, 30, 70, 80}));
    EXPECT_EQ(z.outer(clock), kClockRect) << "closed normally, it put the clock back itself";
}

}  // namespace
