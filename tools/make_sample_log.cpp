// Writes a generated KISS log of plausible whole-orbit-data telemetry.
#include "tools/sample_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: tarvolin-make-sample-log [--frames N] [--start SECONDS] [--sequence N]\n"
                 "                                [--seed N] [--no-stamps] [--no-beacons]\n"
                 "                                [--frame-file] OUT\n"
                 "  --start is the MissionTime (seconds since 2000-01-01) of the first sample\n"
                 "  --frame-file writes the frames as text lines with their reception time\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    tarvolin::samples::SampleLogOptions options;
    std::string out;
    bool frameFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue) {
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
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            return Usage();
        }
    }
    if (out.empty() || options.wodFrames < 0) {
        return Usage();
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    if (frameFile) {
        file << tarvolin::samples::BuildSampleFrameFile(options);
    } else {
        const auto log = tarvolin::samples::BuildSampleLog(options);
        file.write(reinterpret_cast<const char*>(log.data()),
                   static_cast<std::streamsize>(log.size()));
    }
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s could not be written: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
