// The virtual clock and the session that runs a program on the simulated
// desktop: deadlines in order, a clock that never passes the limit, settling,
// a program that ends, and one that is abandoned while it waits.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "winsys/sim/session.h"
#include "winsys/sim/sim_desktop.h"

namespace winsys::sim {
namespace {

// What the program saw each time wait() returned.
struct Wake {
    int64_t now;
    int64_t limit;
    Event::Type event;  // none for a deadline
    bool operator==(const Wake&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Wake& w)
{
    return os << "{now " << w.now << ", limit " << w.limit << ", event " << int(w.event) << "}";
}

// A tiny program: waits for three deadlines (events that come before one are
// noted and the wait goes on), then for events until a close request, which
// ends it with 42.
class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        TopLevelSpec dlg;
        dlg.client_width = 10;
        dlg.client_height = 10;
        ours = d.create_toplevel(dlg);
    }

    int program()
    {
        Event e;
        // A wait that returns false before its deadline was only woken: wait again.
        for (int64_t deadline : {100, 200, 300}) {
            for (;;) {
                if (d.wait(deadline, e)) {
                    wakes.push_back({d.now_ms(), d.time_limit(), e.type});
                } else if (d.now_ms() >= deadline) {
                    break;
                }
            }
            wakes.push_back({d.now_ms(), d.time_limit(), Event::Type::none});
        }
        for (;;) {
            if (!d.wait(-1, e)) continue;
            wakes.push_back({d.now_ms(), d.time_limit(), e.type});
            if (e.type == Event::Type::close_request) return 42;
        }
    }

    SimDesktop d;
    NativeId ours = 0;
    std::vector<Wake> wakes;
};

TEST_F(Clock, DeadlinesRunInOrderAndTheClockStopsAtTheLimit)
{
    using T = Event::Type;
    Session session(d, [this] { return program(); });
    EXPECT_TRUE(wakes.empty()) << "parked before its first deadline";
    EXPECT_EQ(d.now_ms(), 0);

    session.advance(250);
    EXPECT_EQ(wakes, (std::vector<Wake>{{100, 250, T::none}, {200, 250, T::none}}));
    EXPECT_EQ(d.now_ms(), 250);

    d.request_restore(ours);
    session.settle();  // handles the event, does not move the clock
    EXPECT_EQ(wakes.back(), (Wake{250, 250, T::restore_request}));
    EXPECT_EQ(d.now_ms(), 250);

    session.advance(49);
    EXPECT_EQ(wakes.size(), 3u) << "300 is not due at 299";
    EXPECT_EQ(d.now_ms(), 299);
    session.advance(1);
    EXPECT_EQ(wakes.back(), (Wake{300, 300, T::none}));
    session.advance(1000);  // waiting for input alone: the clock runs to the limit
    EXPECT_EQ(d.now_ms(), 1300);
    EXPECT_TRUE(session.running());

    d.request_close(ours);
    session.settle();
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.exit_code(), 42);
    EXPECT_EQ(wakes.back(), (Wake{1300, 1300, T::close_request}));
    session.advance(10);  // a finished program: nothing runs, nothing hangs
    EXPECT_EQ(wakes.size(), 5u);
}

TEST_F(Clock, EventsComeBeforeDeadlinesThatAreDue)
{
    d.request_close(ours);  // queued before the program starts
    Session session(d, [this] { return program(); });
    EXPECT_EQ(wakes.front(), (Wake{0, 0, Event::Type::close_request}));
    session.advance(300);
    EXPECT_EQ(wakes.size(), 4u);
}

TEST(Session, AProgramThatReturnsAtOnceEndsTheSession)
{
    SimDesktop d;
    Session session(d, [] { return 7; });
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.exit_code(), 7);
}

TEST(Session, AbandoningAParkedProgramUnwindsItsThread)
{
    SimDesktop d;
    bool unwound = false;
    {
        struct Guard {
            bool& flag;
            ~Guard() { flag = true; }
        };
        Session session(d, [&] {
            Guard guard{unwound};
            Event e;
            d.wait(-1, e);  // nothing ever comes
            return 0;
        });
        EXPECT_TRUE(session.running());
    }
    EXPECT_TRUE(unwound);
    // The desktop is free for the next session, and a deadline simply comes again.
    Event e;
    EXPECT_FALSE(d.wait(d.now_ms() + 5, e));
    EXPECT_EQ(d.now_ms(), 5);
}

TEST(Session, AnErrorInTheProgramReachesTheTest)
{
    SimDesktop d;
    Session session(d, [&]() -> int {
        Event e;
        d.wait(10, e);
        throw std::runtime_error("program failed");
    });
    EXPECT_THROW(session.advance(10), std::runtime_error);
    EXPECT_FALSE(session.running());
}

TEST(SimClock, WithoutASessionDeadlinesSimplyCome)
{
    SimDesktop d;
    Event e;
    EXPECT_FALSE(d.wait(40, e));
    EXPECT_EQ(d.now_ms(), 40);
    EXPECT_FALSE(d.wait(10, e)) << "a deadline in the past";
    EXPECT_EQ(d.now_ms(), 40);
    EXPECT_DEATH(d.wait(-1, e), "would hang");
}

}  // namespace
}  // namespace winsys::sim
