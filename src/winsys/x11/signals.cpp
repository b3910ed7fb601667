// SIGINT, SIGTERM and SIGHUP as an event: the handler writes a byte into a
// pipe that the desktop's wait() polls beside the X connection, so the
// program's close handling runs in the message loop and puts the target back.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "winsys/x11/x11_desktop.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

int s_pipe[2] = {-1, -1};

void on_signal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already says enough.
    [[maybe_unused]] ssize_t n = ::write(s_pipe[1], &byte, 1);
}

}  // namespace

int install_signal_pipe()
{
    if (s_pipe[0] >= 0) return s_pipe[0];
    if (::pipe(s_pipe) != 0) return -1;
    for (int fd : s_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    return s_pipe[0];
}

bool take_signal()
{
    char buf[16];
    bool any = false;
    while (s_pipe[0] >= 0 && ::read(s_pipe[0], buf, sizeof buf) > 0) any = true;
    return any;
}

void deliver_signals(winsys::Desktop& desktop)
{
    if (auto* x = dynamic_cast<X11Desktop*>(&desktop)) x->set_signal_fd(install_signal_pipe());
}

}  // namespace winsys::x11
