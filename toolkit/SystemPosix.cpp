// SPDX-License-Identifier: MIT
// POSIX: SIGTERM and SIGINT end the program as closing its window does. The
// handler only writes a byte to a pipe, which the event loop reads and
// answers.

#include "System.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace toolkit {

static int signalPipe[2] = {-1, -1};

static void OnSignal(int)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Qt's own looks on the Linux desktop are the game's.
void PrepareLooks(const std::string&) { }

void CatchEndRequests()
{
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A program started with the two blocked (the mask outlives exec) would
    // otherwise never hear them: blocked until now, one already sent is
    // answered now.
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGTERM);
    sigaddset(&both, SIGINT);
    sigprocmask(SIG_UNBLOCK, &both, nullptr);
    // A display server that goes away mid-write would otherwise end the
    // program silently with SIGPIPE; ignored, the write fails and Qt says
    // the connection broke and exits with a non-zero status.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
}

std::unique_ptr<QObject> WatchEndRequests(std::function<void()> ended)
{
    CatchEndRequests();
    if (signalPipe[0] < 0)
        return nullptr;
    // A request caught before is a byte already in the pipe: the notifier
    // answers it as soon as the event loop runs.
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [ended = std::move(ended)] {
        char byte;
        while (read(signalPipe[0], &byte, 1) == 1) { }
        ended();
    });
    return notifier;
}

} // namespace toolkit
