#include "platform/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarvolin {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};
constexpr std::size_t kSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

// The pipe's read and write ends; set before the handler is installed, closed after it is gone.
int gPipe[2] = {-1, -1};
struct sigaction gPreviousActions[kSignalCount];
// Set by a stop signal, cleared when the program takes it.
volatile std::sig_atomic_t gUntaken = 0;

extern "C" void OnStopSignal(int signal) {
    const int savedErrno = errno;
    if (gUntaken != 0) {
        // The signal is blocked while its handler runs, so it ends the program on the return.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        errno = savedErrno;
        return;
    }
    gUntaken = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool WatchStopSignals(std::string& error) {
    if (gPipe[0] >= 0) {
        return true;
    }
    // Non-blocking, so that the handler never waits on a full pipe.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot watch for signals: ") + std::strerror(errno);
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    gUntaken = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        sigaddset(&action.sa_mask, signal); // one handler at a time
    }
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kStopSignals[i], &action, &gPreviousActions[i]);
    }
    return true;
}

int StopSignalDescriptor() {
    return gPipe[0];
}

void TakeStopSignals() {
    if (gPipe[0] < 0) {
        return;
    }
    char bytes[16];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
    gUntaken = 0;
}

void StopWatchingSignals() {
    if (gPipe[0] < 0) {
        return;
    }
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kStopSignals[i], &gPreviousActions[i], nullptr);
    }
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

} // namespace tarvolin
