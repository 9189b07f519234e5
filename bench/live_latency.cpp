// How long a frame takes from its last byte leaving a KISS server to its record being printed
// by tarvolin-decode --kiss-tcp: one whole-orbit-data frame at a time, the median and the
// slowest of them. Usage: live_latency TOOL [FRAMES]
#include "loopback_listener.h"

#include "core/kiss_writer.h"
#include "tools/sample_log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads the tool's output until lines more lines have come.
bool AwaitLines(int fd, int lines, std::string& pending) {
    while (true) {
        const auto newlines = std::count(pending.begin(), pending.end(), '\n');
        if (newlines >= lines) {
            for (int i = 0; i < lines; ++i) {
                pending.erase(0, pending.find('\n') + 1);
            }
            return true;
        }
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: live_latency TOOL [FRAMES]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
    std::uint16_t port = 0;
    const int listener = tarvolin::bench::ListenOnLoopback(port);
    int output[2];
    if (::pipe(output) != 0) {
        return 1;
    }
    const pid_t tool = ::fork();
    if (tool == 0) {
        ::dup2(output[1], 1);
        const int quiet = ::open("/dev/null", O_WRONLY); // the link's state lines
        ::dup2(quiet, 2);
        const std::string target = "127.0.0.1:" + std::to_string(port);
        ::execl(argv[1], argv[1], "--kiss-tcp", target.c_str(), "--once", "--quiet", "--jsonl",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    const int yes = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

    std::vector<double> milliseconds;
    std::string pending;
    for (int i = 0; i < frames; ++i) {
        const auto content = tarvolin::samples::WodFrameContent(
            "TRV1", "CQ", 560 + i, 574000000 + static_cast<std::uint32_t>(i) * 1740,
            std::vector<tarvolin::samples::WodSample>(29, {1, 230, 100, 4, 0, 100, 60, 0}));
        const auto frame = tarvolin::KissFrame(content);
        // All but the last byte first, so that the time runs from the byte that ends the frame.
        ::send(client, frame.data(), frame.size() - 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto sent = Clock::now();
        ::send(client, frame.data() + frame.size() - 1, 1, MSG_NOSIGNAL);
        if (!AwaitLines(output[0], 29, pending)) {
            std::fprintf(stderr, "the tool ended early\n");
            return 1;
        }
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(client);
    int status = 0;
    ::waitpid(tool, &status, 0);
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-44s %8.2f ms median, %.2f ms slowest of %d  target < 50 ms: %s\n",
                "frame's last byte to its records printed", milliseconds[milliseconds.size() / 2],
                milliseconds.back(), frames, milliseconds.back() < 50 ? "met" : "MISSED");
    return 0;
}
