// Writes a generated KISS log of plausible whole-orbit-data telemetry.
#include "tools/afsk_modulator.h"
#include "tools/sample_log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Returns 2, which main passes on as the exit status for any argument it cannot take.
int Usage() {
    std::fprintf(stderr,
                 "usage: tarvolin-make-sample-log [--frames N] [--start SECONDS] [--sequence N]\n"
                 "                                [--seed N] [--no-stamps] [--no-beacons]\n"
                 "                                [--frame-file | --afsk] OUT\n"
                 "  --start is the MissionTime (seconds since 2000-01-01) of the first sample\n"
                 "  --frame-file writes the frames as text lines with their reception time\n"
                 "  --afsk writes the frames as a radio would send them: AFSK 1200 audio,\n"
                 "         signed 16-bit little-endian mono samples at 48000 Hz, no header;\n"
                 "         the stamps are not sent\n"
                 "  OUT - writes to standard output\n");
    return 2;
}

// Uses the default AfskOptions and writes each sample low byte first; the cast to unsigned makes
// the shifts exact for negative samples, so -2 is written as FE FF.
std::string AfskBytes(const tarvolin::samples::SampleLogOptions& options) {
    const auto samples = tarvolin::samples::AfskAudio(tarvolin::samples::SampleAx25Frames(options));
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t sample : samples) {
        const auto value = static_cast<std::uint16_t>(sample);
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    tarvolin::samples::SampleLogOptions options;
    std::string out;
    bool frameFile = false;
    bool afsk = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value option given as the last argument falls through to the OUT check and, since it
        // starts with "-", ends in Usage.
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue) {
            // atoi gives 0 for text that is not a number; a negative count is turned away after
            // the loop.
            options.wodFrames = std::atoi(argv[++i]);
        } else if (arg == "--start" && hasValue) {
            options.firstSampleTime = std::atoll(argv[++i]);
        } else if (arg == "--sequence" && hasValue) {
            options.firstSequence = std::atoi(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--no-stamps") {
            options.stampFrames = false;
        } else if (arg == "--no-beacons") {
            options.beacons = false;
        } else if (arg == "--frame-file") {
            frameFile = true;
        } else if (arg == "--afsk") {
            afsk = true;
        } else if (!arg.empty() && (arg[0] != '-' || arg == "-") && out.empty()) {
            out = arg;
        } else {
            return Usage();
        }
    }
    // --frame-file and --afsk exclude each other; with neither, the KISS log is written.
    if (out.empty() || options.wodFrames < 0 || (frameFile && afsk)) {
        return Usage();
    }
    std::string content;
    if (frameFile) {
        content = tarvolin::samples::BuildSampleFrameFile(options);
    } else if (afsk) {
        content = AfskBytes(options);
    } else {
        const auto log = tarvolin::samples::BuildSampleLog(options);
        content.assign(log.begin(), log.end());
    }
    if (out == "-") {
        std::cout.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Flushed before the check so a failed write shows in the stream state and gives exit
        // status 1.
        std::cout.flush();
        if (!std::cout) {
            std::fprintf(stderr, "standard output could not be written\n");
            return 1;
        }
        return 0;
    }
    // Binary mode keeps the KISS bytes and audio unchanged; closing before the check lets errors
    // from the final flush show.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s could not be written: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
