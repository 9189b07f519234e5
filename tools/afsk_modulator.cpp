/*
 * Turns AX.25 frames into Bell 202 audio. AddFrame appends flags, the frame with its frame check
 * sequence (bit-stuffed), trailing flags and then silence. Every bit goes through SendBits, which
 * NRZI-encodes from the tone left by the previous call. Because of that, mark_, phase_ and
 * bitClock_ carry on across flags, data and successive frames. Flags reach SendBits directly, so
 * no 0 is ever inserted into them.
 */
#include "tools/afsk_modulator.h"

#include <cmath>
#include <numbers>

namespace tarvolin::samples {
namespace {

constexpr double kBaud = 1200;
constexpr double kMarkHz = 1200;
constexpr double kSpaceHz = 2200;
constexpr std::uint8_t kFlag = 0x7E;

} // namespace

// Each byte is taken least significant bit first, matching the shift-right form; an empty span
// gives 0xFFFF ^ 0xFFFF = 0.
std::uint16_t Crc16X25(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                                 : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

std::vector<bool> StuffedBits(std::span<const std::uint8_t> bytes) {
    std::vector<bool> bits;
    int ones = 0;
    for (const std::uint8_t byte : bytes) {
        for (int i = 0; i < 8; ++i) {
            const bool bit = ((byte >> i) & 1) != 0;
            bits.push_back(bit);
            // The run count carries across byte boundaries and restarts after the inserted 0; 0xFF
            // gives five 1s, a 0, then three 1s, nine bits in all.
            ones = bit ? ones + 1 : 0;
            if (ones == 5) {
                bits.push_back(false);
                ones = 0;
            }
        }
    }
    return bits;
}

std::vector<bool> NrziTones(const std::vector<bool>& bits, bool mark) {
    std::vector<bool> tones;
    tones.reserve(bits.size());
    for (const bool bit : bits) {
        // Bits 0, 1, 0 starting from mark give space, space, mark.
        mark = bit ? mark : !mark;
        tones.push_back(mark);
    }
    return tones;
}

AfskModulator::AfskModulator(const AfskOptions& options) : options_(options) {}

void AfskModulator::AddFrame(std::span<const std::uint8_t> ax25Frame) {
    // Rounded up: 0.3 s × 1200 / 8 gives exactly 45 flags, while 0.31 s gives 46.5 and so 47.
    SendFlags(static_cast<int>(std::ceil(options_.preambleSeconds * kBaud / 8)));
    std::vector<std::uint8_t> body(ax25Frame.begin(), ax25Frame.end());
    const std::uint16_t fcs = Crc16X25(ax25Frame);
    body.push_back(static_cast<std::uint8_t>(fcs & 0xFF));
    body.push_back(static_cast<std::uint8_t>(fcs >> 8));
    SendBits(StuffedBits(body));
    SendFlags(options_.trailingFlags);
    SendSilence(options_.silenceSeconds);
}

void AfskModulator::SendFlags(int count) {
    std::vector<bool> bits;
    for (int flag = 0; flag < count; ++flag) {
        for (int i = 0; i < 8; ++i) {
            bits.push_back(((kFlag >> i) & 1) != 0);
        }
    }
    SendBits(bits);
}

void AfskModulator::SendBits(const std::vector<bool>& bits) {
    const double samplesPerBit = options_.sampleRate / kBaud;
    const double fullScale = 32767 * options_.amplitude;
    for (const bool tone : NrziTones(bits, mark_)) {
        mark_ = tone;
        const double step =
            2 * std::numbers::pi * (tone ? kMarkHz : kSpaceHz) / options_.sampleRate;
        // bitClock_ keeps the fraction of a sample between bits: at 44100 Hz a bit is 36.75
        // samples, so bits get 36, then 37, and so on, averaging 36.75; at 48000 Hz each bit gets
        // exactly 40.
        for (bitClock_ += samplesPerBit; bitClock_ >= 1; bitClock_ -= 1) {
            samples_.push_back(
                static_cast<std::int16_t>(std::lround(fullScale * std::sin(phase_))));
            // The phase runs on across bits and only its step changes with the tone, so the wave
            // never jumps at a tone change.
            phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
        }
    }
}

void AfskModulator::SendSilence(double seconds) {
    samples_.insert(samples_.end(), static_cast<std::size_t>(seconds * options_.sampleRate), 0);
}

// One modulator serves all frames, so tone and phase continue from one frame's silence into the
// next frame's preamble.
std::vector<std::int16_t> AfskAudio(const std::vector<std::vector<std::uint8_t>>& ax25Frames,
                                    const AfskOptions& options) {
    AfskModulator modulator(options);
    for (const auto& frame : ax25Frames) {
        modulator.AddFrame(frame);
    }
    return modulator.Samples();
}

} // namespace tarvolin::samples
