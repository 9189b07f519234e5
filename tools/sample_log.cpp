/*
 * Generates repeatable sample telemetry. SampleFrames drives a seeded Satellite model once per 60
 * seconds of mission time and packs 29 samples into each whole-orbit-data frame behind an AX.25 UI
 * header, optionally putting a text beacon before every third data frame. Each public builder
 * reruns SampleFrames with the options it gets, so equal options give the same frames in all three
 * outputs. BuildSampleLog KISS-encodes them with a reception stamp before each data frame,
 * BuildSampleFrameFile writes one hex line per frame, and SampleAx25Frames drops the command byte
 * for the modulator.
 */
#include "tools/sample_log.h"

#include "core/kiss_writer.h"
#include "core/mission_time.h"
#include "core/time_text.h"

#include <optional>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tarvolin::samples {
namespace {

constexpr int kSamplesPerFrame = 29;
constexpr double kOrbitSeconds = 95 * 60;
constexpr double kSunlitFraction = 0.64;

// Pads or cuts the call to six characters, each shifted left one bit, then adds the SSID byte as
// given; "CQ" becomes C, Q and four spaces.
void AppendCallSign(std::vector<std::uint8_t>& out, const std::string& call, std::uint8_t ssid) {
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < call.size() ? call[i] : ' ';
        out.push_back(static_cast<std::uint8_t>(c << 1));
    }
    out.push_back(ssid);
}

// KISS data command, AX.25 addresses without repeaters, UI control field, no layer 3.
std::vector<std::uint8_t> Ax25UiHeader(const std::string& source, const std::string& destination) {
    std::vector<std::uint8_t> out{0x00};
    AppendCallSign(out, destination, 0xE0);
    AppendCallSign(out, source, 0x61); // the last address carries the end bit
    out.push_back(0x03);
    out.push_back(0xF0);
    return out;
}

// Rounds to nearest and saturates instead of wrapping: -3.2 gives 0 and 300.6 gives 255.
std::uint8_t ToByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The generator is drawn in a fixed order within each Step, so a seed and a run of times always
// give the same series; adding or reordering a Uniform or Noise call changes every later sample.
class Satellite {
  public:
    explicit Satellite(std::uint32_t seed) : random_(seed) {}

    WodSample Step(double missionTime) {
        // The fraction of the 95-minute orbit elapsed, where the first 64% is sunlit; the default
        // start 574000000 leaves 4300 s into an orbit, phase 0.754, so it starts in eclipse.
        const double phase = std::fmod(missionTime, kOrbitSeconds) / kOrbitSeconds;
        const bool sunlit = phase < kSunlitFraction;
        UpdateModes();
        // In sunlight the current tapers from 420 down to 160 as the voltage climbs from 3.95 to
        // 4.02; in eclipse it is -230, and the payload takes 140 more.
        double current = sunlit ? 420 - 260 * std::max(0.0, voltage_ - 3.95) / 0.07 : -230;
        if (payloadOn_) {
            current -= 140;
        }
        current += Noise(25);
        // The voltage integrates the current within 3.5 to 4.02; falling below 3.62 forces at
        // least eight SAFE samples, this one included, since the count is decremented only after
        // mode is set.
        voltage_ = std::clamp(voltage_ + current * 0.000025, 3.5, 4.02);
        if (voltage_ < 3.62) {
            safeMinutes_ = std::max(safeMinutes_, 8);
        }
        const double heat = std::sin(2 * std::numbers::pi * (phase - 0.15));
        WodSample sample{};
        sample.mode = safeMinutes_ > 0 ? 0 : 1;
        // Scaling into bytes: voltage as (V - 2) × 125, so 4.0 gives 250; current as (I / 1000 +
        // 2.5) × 34, so -230 gives 77.18 and then 77; temperatures as (t + 15) × 4.
        sample.voltage = ToByte((voltage_ - 2) * 125);
        sample.current = ToByte((current / 1000 + 2.5) * 34);
        sample.fipex3v3 = payloadOn_ ? ToByte(150 / 25.0 + Noise(0.6)) : 0;
        sample.fipex5v = payloadOn_ ? ToByte(250 / 25.0 + Noise(0.6)) : 0;
        sample.commTemp = ToByte((14 + 9 * heat + Noise(0.4) + 15) * 4);
        sample.epsTemp = ToByte((9 + 6 * heat + (payloadOn_ ? 3 : 0) + Noise(0.3) + 15) * 4);
        sample.batteryTemp =
            ToByte((11 + 3 * std::sin(2 * std::numbers::pi * (phase - 0.3)) + 15) * 4);
        if (safeMinutes_ > 0) {
            --safeMinutes_;
        }
        return sample;
    }

  private:
    void UpdateModes() {
        // Outside SAFE, a stretch of 6 to 15 SAFE samples starts with chance 0.006 per sample;
        // during SAFE the payload is forced off, otherwise it toggles with chance 0.03.
        if (safeMinutes_ == 0 && Uniform() < 0.006) {
            safeMinutes_ = 6 + static_cast<int>(Uniform() * 10);
        }
        if (safeMinutes_ > 0) {
            payloadOn_ = false;
        } else if (Uniform() < 0.03) {
            payloadOn_ = !payloadOn_;
        }
    }

    // Our own mapping of the generator's raw output, so logs are the same on every library.
    double Uniform() { return static_cast<double>(random_()) / 4294967296.0; }
    // Maps Uniform's [0, 1) onto [-amplitude, amplitude).
    double Noise(double amplitude) { return (Uniform() * 2 - 1) * amplitude; }

    std::mt19937 random_;
    double voltage_ = 3.86;
    bool payloadOn_ = false;
    int safeMinutes_ = 0;
};

std::vector<std::uint8_t> BeaconContent(const SampleLogOptions& options, const WodSample& last,
                                        int sequence) {
    std::vector<std::uint8_t> content = Ax25UiHeader(options.sourceCall, options.destinationCall);
    // The voltage text keeps the first four characters of std::to_string, so byte 233 gives
    // 3.864000 and then "3.86".
    const std::string text = "TRV beacon seq " + std::to_string(sequence) + " bat " +
                             std::to_string(last.voltage / 125.0 + 2).substr(0, 4) + "V mode " +
                             (last.mode == 0 ? "SAFE" : "NORM");
    content.insert(content.end(), text.begin(), text.end());
    return content;
}

} // namespace

std::vector<std::uint8_t> WodFrameContent(const std::string& sourceCall,
                                          const std::string& destinationCall, int sequence,
                                          std::uint32_t firstSampleTime,
                                          const std::vector<WodSample>& samples) {
    std::vector<std::uint8_t> content = Ax25UiHeader(sourceCall, destinationCall);
    content.push_back(8);
    content.push_back(2);
    // Sequence goes low byte first, while the time below goes most significant byte first.
    content.push_back(static_cast<std::uint8_t>(sequence & 0xFF));
    content.push_back(static_cast<std::uint8_t>((sequence >> 8) & 0xFF));
    content.insert(content.end(), {0x01, 0x00, 0x00, 0x00, 0x00});
    for (int shift = 24; shift >= 0; shift -= 8) {
        content.push_back(static_cast<std::uint8_t>((firstSampleTime >> shift) & 0xFF));
    }
    content.push_back(0x00);
    content.push_back(0x01); // data valid
    // Each sample adds eight bytes in WodSample field order, so 29 samples add 232 bytes.
    for (const WodSample& s : samples) {
        content.insert(content.end(), {s.mode, s.voltage, s.current, s.fipex3v3, s.fipex5v,
                                       s.commTemp, s.epsTemp, s.batteryTemp});
    }
    return content;
}

std::vector<std::uint8_t> StampFrameContent(std::uint64_t unixMilliseconds) {
    std::vector<std::uint8_t> content{0x09};
    for (int shift = 56; shift >= 0; shift -= 8) {
        content.push_back(static_cast<std::uint8_t>((unixMilliseconds >> shift) & 0xFF));
    }
    return content;
}

namespace {

struct SampleFrame {
    std::vector<std::uint8_t> content; // KISS command byte first, not escaped
    std::optional<std::int64_t> receivedMissionTime;
};

std::vector<SampleFrame> SampleFrames(const SampleLogOptions& options) {
    Satellite satellite(options.seed);
    std::vector<SampleFrame> frames;
    std::int64_t time = options.firstSampleTime;
    for (int frame = 0; frame < options.wodFrames; ++frame) {
        // Wraps at 14 bits, so 16383 is followed by 0.
        const int sequence = (options.firstSequence + frame) & 0x3FFF;
        const std::int64_t frameStart = time;
        std::vector<WodSample> samples;
        for (int i = 0; i < kSamplesPerFrame; ++i, time += 60) {
            samples.push_back(satellite.Step(static_cast<double>(time)));
        }
        // With the first sample at T, samples run from T to T + 1680, and the frame counts as
        // received at T + 1747, seven seconds after the minute that follows the last sample.
        const std::int64_t received = time + 7;
        // Beacons carry no reception time, so BuildSampleLog never stamps them.
        if (options.beacons && frame % 3 == 0) {
            frames.push_back({BeaconContent(options, samples.back(), sequence), std::nullopt});
        }
        frames.push_back({WodFrameContent(options.sourceCall, options.destinationCall, sequence,
                                          static_cast<std::uint32_t>(frameStart), samples),
                          received});
    }
    return frames;
}

} // namespace

std::vector<std::uint8_t> BuildSampleLog(const SampleLogOptions& options) {
    std::vector<std::uint8_t> log;
    for (const SampleFrame& frame : SampleFrames(options)) {
        if (options.stampFrames && frame.receivedMissionTime) {
            // The stamp comes right before the frame it dates, in milliseconds: (mission time +
            // kMissionEpochUnixSeconds) × 1000 + 250.
            AppendKissFrame(
                log, StampFrameContent(static_cast<std::uint64_t>(
                         (*frame.receivedMissionTime + kMissionEpochUnixSeconds) * 1000 + 250)));
        }
        AppendKissFrame(log, frame.content);
    }
    return log;
}

std::string BuildSampleFrameFile(const SampleLogOptions& options) {
    std::string text;
    for (const SampleFrame& frame : SampleFrames(options)) {
        // Beacons are heard at the time of the frame after them; the file has a time a line.
        text += FrameFileTimeText(frame.receivedMissionTime.value_or(options.firstSampleTime));
        text += "|";
        // Starts at index 1 to drop the KISS command byte; each byte becomes two upper-case hex
        // digits, high nibble first.
        for (std::size_t i = 1; i < frame.content.size(); ++i) {
            text += "0123456789ABCDEF"[frame.content[i] >> 4];
            text += "0123456789ABCDEF"[frame.content[i] & 0x0F];
        }
        text += "\n";
    }
    return text;
}

std::vector<std::vector<std::uint8_t>> SampleAx25Frames(const SampleLogOptions& options) {
    std::vector<std::vector<std::uint8_t>> ax25Frames;
    for (const SampleFrame& frame : SampleFrames(options)) {
        // Drops the KISS command byte; stamps never appear here because SampleFrames makes none.
        ax25Frames.emplace_back(frame.content.begin() + 1, frame.content.end());
    }
    return ax25Frames;
}

} // namespace tarvolin::samples
