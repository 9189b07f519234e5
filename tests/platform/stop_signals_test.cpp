// SIGINT and SIGTERM, while watched, make a descriptor readable instead of ending the program, and
// get their earlier handling back afterwards.
#include "platform/stop_signals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvolin {
namespace {

volatile std::sig_atomic_t gEarlierHandlerRan = 0;

extern "C" void EarlierHandler(int /*signal*/) {
    gEarlierHandlerRan = 1;
}

bool Readable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

TEST(StopSignals, EachIsReportedOnTheDescriptorAndItsEarlierHandlingReturns) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const auto earlier = std::signal(signal, EarlierHandler);
        gEarlierHandlerRan = 0;
        std::string error;
        ASSERT_TRUE(WatchStopSignals(error)) << error;
        const int fd = StopSignalDescriptor();
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(Readable(fd));
        std::raise(signal);
        EXPECT_TRUE(Readable(fd));
        EXPECT_EQ(gEarlierHandlerRan, 0);

        StopWatchingSignals();
        EXPECT_EQ(StopSignalDescriptor(), -1);
        std::raise(signal);
        EXPECT_EQ(gEarlierHandlerRan, 1);
        std::signal(signal, earlier);
    }
}

// A program stuck where it cannot take the first stop (a write to a full pipe, say) is ended by
// the second; one that took the first goes on.
TEST(StopSignals, ASecondSignalBeforeTheFirstWasTakenEndsTheProgram) {
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            if (!WatchStopSignals(error)) {
                ::_exit(2);
            }
            std::raise(SIGTERM);
            if (taken) {
                TakeStopSignals();
            }
            std::raise(SIGTERM);
            ::_exit(Readable(StopSignalDescriptor()) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (taken) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        }
    }
}

} // namespace
} // namespace tarvolin
