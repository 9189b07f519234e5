#pragma once

// What the archive's tool tests share: the tool's report of an import, and logs to import.
#include "test_support.h"
#include "tool_runner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <ostream>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvolin {

constexpr std::int64_t kStart = 574000000; // 10.03.2018 12:26:40
constexpr std::int64_t kFrameSeconds =
    std::int64_t{29} * 60; // a frame's 29 samples, a minute apart
constexpr long long kSamplesPerFrame = 29;

struct Added {
    long long samples = -1, there = -1, conflicts = -1, frames = -1, receptions = -1;
    friend bool operator==(const Added&, const Added&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Added& a) {
    return out << a.samples << " added, " << a.there << " there, " << a.conflicts << " conflicts; "
               << a.frames << " frames; " << a.receptions << " receptions";
}

inline Added ImportLine(const std::string& out) {
    static const std::regex kLine(
        "archive: (\\d+) samples added, (\\d+) already there, (\\d+) conflicts; (\\d+) frames "
        "added; (\\d+) receptions\n");
    std::smatch match;
    if (!std::regex_search(out, match, kLine)) {
        return {};
    }
    return {std::stoll(match[1]), std::stoll(match[2]), std::stoll(match[3]), std::stoll(match[4]),
            std::stoll(match[5])};
}

// A log of realistic telemetry: `frames` whole-orbit-data frames of 29 samples each, one after
// the other from `start`, with stamps and beacons between them.
inline void WriteLog(const std::string& path, int frames, std::int64_t start,
                     const std::string& sourceCall = "TRV1", std::uint32_t seed = 1) {
    samples::SampleLogOptions options;
    options.wodFrames = frames;
    options.firstSampleTime = start;
    options.sourceCall = sourceCall;
    options.seed = seed;
    testing::WriteBytes(path, samples::BuildSampleLog(options));
}

// Frames first to last - 1 of a season, frame i starting at kStart + i * 29 minutes, each after
// its stamp (received receivedAfter seconds after its first sample; without stamps with 0); a
// frame's samples depend on its number alone, whoever sent it.
inline void WriteSeason(const std::string& path, int first, int last, const std::string& sourceCall,
                        int receivedAfter = 1800) {
    testing::Bytes log;
    for (int i = first; i < last; ++i) {
        const std::uint32_t time = 574000000 + static_cast<std::uint32_t>(i) * 29 * 60;
        const samples::WodSample sample{1, static_cast<std::uint8_t>(i), 100, 4, 0, 100, 60, 0};
        const auto stamp = KissFrame(samples::StampFrameContent(
            (946684800ull + time + static_cast<std::uint64_t>(receivedAfter)) * 1000));
        const auto frame = KissFrame(samples::WodFrameContent(
            sourceCall, "CQ", 600 + i, time, std::vector<samples::WodSample>(29, sample)));
        if (receivedAfter != 0) {
            log.insert(log.end(), stamp.begin(), stamp.end());
        }
        log.insert(log.end(), frame.begin(), frame.end());
    }
    testing::WriteBytes(path, log);
}

// A TCP port that takes connections and never answers: the kernel completes them, nobody
// accepts them.
class SilentServer {
  public:
    SilentServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(socket_, 16) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentServer() { ::close(socket_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Address() const {
        return "postgresql://station@127.0.0.1:" + std::to_string(port_) + "/tarvolin";
    }

  private:
    int socket_ = -1;
    int port_ = 0;
};

inline long long RecordsInArchive(const testing::TempDir& dir, const std::string& db) {
    const ToolRun run = RunTool(dir, {"--archive", db});
    static const std::regex kLine("records in the range: +(\\d+)\n");
    std::smatch match;
    return run.exitCode == 0 && std::regex_search(run.out, match, kLine) ? std::stoll(match[1])
                                                                         : -1;
}

} // namespace tarvolin
