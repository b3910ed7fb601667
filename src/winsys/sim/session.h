// Runs a program on the simulated desktop, one step at a time. The program runs
// on a thread of its own, but only ever while the test waits for it: control
// passes back and forth like a baton, so a scenario is as deterministic as a
// single thread, and a program blocked in a modal loop can still be driven.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "winsys/sim/sim_desktop.h"

namespace winsys::sim {

class Session {
public:
    // Starts `program` on `desktop` and runs it until it waits for time or input
    // that has not come yet (its first idle moment).
    Session(SimDesktop& desktop, std::function<int()> program);
    // Ends a program that is still running by letting it run with no time limit
    // after a close; a program that cannot end is a test failure, reported by
    // abandoning the thread's result (the destructor never hangs).
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Lets the program handle everything already queued, without moving the clock.
    void settle();
    // Moves the virtual clock forward by `ms`, letting the program run through
    // every timer deadline on the way, in order.
    void advance(int64_t ms);

    bool running() const;
    int exit_code() const;  // valid once running() is false

private:
    void park();  // called on the program thread when it is idle
    void run_until_parked();

    SimDesktop& m_desktop;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_program_turn = false;
    bool m_finished = false;
    bool m_abandon = false;
    int m_exit_code = 0;
};

}  // namespace winsys::sim
