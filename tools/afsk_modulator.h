#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarvolin::samples {

// The frame check sequence of AX.25: reflected polynomial 0x8408, start 0xFFFF, result inverted.
// It goes on air low byte first.
std::uint16_t Crc16X25(std::span<const std::uint8_t> bytes);

// The bytes as bits on air, least significant bit first, with a 0 inserted after every five 1s
// in a row so that the data never looks like a flag.
std::vector<bool> StuffedBits(std::span<const std::uint8_t> bytes);

// NRZI: a 0 changes the tone, a 1 keeps it. Returns the tone of each bit, true for mark,
// starting from the tone before the first bit.
std::vector<bool> NrziTones(const std::vector<bool>& bits, bool mark = true);

struct AfskOptions {
    int sampleRate = 48000;
    double preambleSeconds = 0.3; // flags before each frame, for the receiver to lock on
    int trailingFlags = 3;
    double silenceSeconds = 0.2; // after each frame
    double amplitude = 0.5;      // of full scale
};

// Bell 202 tones at 1200 baud (mark 1200 Hz, space 2200 Hz) with a phase that never jumps,
// as signed 16-bit mono samples.
class AfskModulator {
  public:
    explicit AfskModulator(const AfskOptions& options = {});

    // One transmission: the flags, the AX.25 frame and its frame check sequence, the trailing
    // flags and the silence after them.
    void AddFrame(std::span<const std::uint8_t> ax25Frame);

    const std::vector<std::int16_t>& Samples() const { return samples_; }

  private:
    void SendBits(const std::vector<bool>& bits);
    void SendFlags(int count);
    void SendSilence(double seconds);

    AfskOptions options_;
    std::vector<std::int16_t> samples_;
    double phase_ = 0;
    bool mark_ = true;
    double bitClock_ = 0; // samples owed to the current bit, for rates not a multiple of 1200
};

// The audio of the frames one after another, as AfskModulator sends them.
std::vector<std::int16_t> AfskAudio(const std::vector<std::vector<std::uint8_t>>& ax25Frames,
                                    const AfskOptions& options = {});

} // namespace tarvolin::samples
