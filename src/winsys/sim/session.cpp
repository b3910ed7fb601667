// Runs a program on its own thread over the simulated desktop, handing control
// back and forth with the test thread so that only one of them runs at a time.
#include "winsys/sim/session.h"

#include <algorithm>
#include <utility>

namespace winsys::sim {

namespace {

// Thrown from the idle hook to unwind a program whose session is being
// destroyed. Not derived from std::exception, so that a program's handlers for
// ordinary errors let it pass.
struct Abandoned {};

}  // namespace

// The turn passes like this; m_program_turn says who may run:
//
//   test thread                         program thread
//   run_until_parked: turn -> program   runs until wait() has nothing to do,
//   waits for the turn to come back     park: turn -> test, waits for the turn
//   (reads and drives the desktop)      ...
//   run_until_parked: turn -> program   park returns, wait() looks again
//
// The thread function finishing hands the turn back for good (m_finished).
Session::Session(SimDesktop& desktop, std::function<int()> program) : m_desktop(desktop)
{
    m_desktop.set_idle_hook([this] { park(); });
    m_thread = std::thread([this, program = std::move(program)] { program_main(program); });
    run_until_parked();
}

Session::~Session()
{
    bool abandon = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_finished) abandon = m_abandon = true;
    }
    if (abandon) {
        try {
            run_until_parked();
        } catch (...) {
            // The program failed while it was unwinding; there is nobody left to tell.
        }
    }
    if (m_thread.joinable()) m_thread.join();
    m_desktop.set_idle_hook(nullptr);
}

void Session::settle() { run_until_parked(); }

void Session::advance(int64_t ms)
{
    m_desktop.set_time_limit(m_desktop.now_ms() + std::max<int64_t>(0, ms));
    run_until_parked();
}

bool Session::running() const
{
    std::lock_guard lock(m_mutex);
    return !m_finished;
}

int Session::exit_code() const
{
    std::lock_guard lock(m_mutex);
    return m_exit_code;
}

void Session::program_main(const std::function<int()>& program)
{
    bool abandoned;
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_program_turn; });
        abandoned = m_abandon;
    }
    int code = 0;
    std::exception_ptr error;
    if (!abandoned) {
        try {
            code = program();
        } catch (const Abandoned&) {
            code = 0;
        } catch (...) {
            error = std::current_exception();
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_exit_code = code;
        m_error = error;
        m_program_turn = false;
    }
    m_cv.notify_all();
}

void Session::park()
{
    std::unique_lock lock(m_mutex);
    // A program unwinding from an abandon that waits again is thrown out again.
    if (m_abandon) throw Abandoned{};
    m_program_turn = false;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_program_turn; });
    if (m_abandon) throw Abandoned{};
}

void Session::run_until_parked()
{
    {
        std::unique_lock lock(m_mutex);
        if (!m_finished) {
            m_program_turn = true;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return !m_program_turn; });
        }
        if (!m_finished) return;
    }
    // The program has ended: its thread is about to return, and the desktop is
    // free for another session.
    if (m_thread.joinable()) m_thread.join();
    m_desktop.set_idle_hook(nullptr);
    if (std::exception_ptr error = std::exchange(m_error, nullptr)) std::rethrow_exception(error);
}

}  // namespace winsys::sim
