// What a tick costs when nothing changes: no allocation, no painting.
#include <atomic>
#include <cstdlib>
#include <new>

#include "winsys/internal.h"
#include "zandrel_fixture.h"

namespace {

std::atomic<bool> s_counting{false};
std::atomic<long> s_allocations{0};

}  // namespace

// Every allocation of this test binary passes here; only those made while a
// test counts are counted.
void* operator new(size_t size)
{
    if (s_counting.load(std::memory_order_relaxed)) ++s_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace zt;

TEST(Budget, AWatchingTickThatChangesNothingAllocatesAndPaintsNothing)
{
    const struct {
        const char* cmdline;
        int scale;
    } rows[] = {{"", 1}, {"/QUORRIN", 1}, {"", 2}};
    for (const auto& [cmdline, scale] : rows) {
        // Room beside the dialog at scale 2 (572 x 636 pixels) for the windows.
        Zandrel z(1280, 1024);
        z.desk.set_scale(scale);
        for (int i = 0; i < 200; ++i) {
            z.desk.add_window("Other " + std::to_string(i), Rect{900, 300, 1000, 400});
        }
        NativeId clock = z.desk.add_window("Clock", Rect{900, 150, 1000, 230});
        z.start(cmdline);
        z.pick_at(z.title_bar(clock));
        z.desk.set_cursor(Point{1200, 900});
        z.ticks(2);
        ASSERT_EQ(executeMode, MODE_WATCH) << cmdline << " at scale " << scale;
        winsys::paint_all();

        // The tick itself, as the message loop delivers it to the dialog.
        s_allocations = 0;
        s_counting = true;
        for (int i = 0; i < 10; ++i) SendMessage(z.dlg(), WM_TIMER, uTimerID, 0);
        s_counting = false;
        EXPECT_EQ(s_allocations.load(), 0) << cmdline << " at scale " << scale;
        HWND top = 0;
        EXPECT_FALSE(winsys::core::paint_pending(&top)) << cmdline << " at scale " << scale;
    }
}

}  // namespace
