#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin::samples {

struct SampleLogOptions {
    int wodFrames = 10;
    std::int64_t firstSampleTime = 574000000; // MissionTime of the first sample
    int firstSequence = 560;
    bool stampFrames = true; // a reception stamp before each whole-orbit-data frame
    bool beacons = true;     // short status beacons between the telemetry
    std::uint32_t seed = 1;
    std::string sourceCall = "TRV1";
    std::string destinationCall = "CQ";
};

// The unescaped content (KISS command byte first) of a whole-orbit-data frame.
struct WodSample {
    std::uint8_t mode, voltage, current, fipex3v3, fipex5v, commTemp, epsTemp, batteryTemp;
};
std::vector<std::uint8_t> WodFrameContent(const std::string& sourceCall,
                                          const std::string& destinationCall, int sequence,
                                          std::uint32_t firstSampleTime,
                                          const std::vector<WodSample>& samples);

// A stamp frame's content: command 0x09 and the milliseconds since 1970, big-endian.
std::vector<std::uint8_t> StampFrameContent(std::uint64_t unixMilliseconds);

// A whole KISS log of plausible telemetry: battery charging in sunlight and draining in eclipse
// over a 95-minute orbit, temperatures following, the payload switching on and off, mostly NORM
// with a few SAFE stretches, the sequence number counting up.
std::vector<std::uint8_t> BuildSampleLog(const SampleLogOptions& options);

// The same frames as a frame file: "YYYY-MM-DD HH:MM:SS|HEX" a line, the AX.25 frame without its
// KISS command byte after its reception time in UTC (to the second).
std::string BuildSampleFrameFile(const SampleLogOptions& options);

// The log's AX.25 frames in order: its data frames without the KISS command byte, no stamps.
std::vector<std::vector<std::uint8_t>> SampleAx25Frames(const SampleLogOptions& options);

} // namespace tarvolin::samples
