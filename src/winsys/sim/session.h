// Runs a program on the simulated desktop, one step at a time. The program runs
// on a thread of its own, but only ever while the test waits for it: control
// passes back and forth like a baton, so a scenario is as deterministic as a
// single thread, and a program blocked in a modal loop can still be driven.
//
// Code that runs on the program thread must be exception-neutral: a session that
// is destroyed while its program still runs unwinds the program's stack with an
// exception of its own from inside the desktop's wait(), so destructors and
// scope guards on the way must not wait for input, and nothing may swallow
// every exception.
#pragma once

#include <condition_variable>
#include <exception>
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
    // Abandons a program that is still running: its next (or current) idle
    // moment throws, which unwinds the program thread, and the thread is joined.
    // The destructor does not hang on a program that waits for input.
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
    // Hands the turn to the program and waits until it parks or finishes; an
    // exception that escaped the program is rethrown here, on the test thread.
    void run_until_parked();
    void program_main(const std::function<int()>& program);

    SimDesktop& m_desktop;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_program_turn = false;
    bool m_finished = false;
    bool m_abandon = false;
    int m_exit_code = 0;
    std::exception_ptr m_error;  // escaped the program; rethrown once to the test
};

}  // namespace winsys::sim
