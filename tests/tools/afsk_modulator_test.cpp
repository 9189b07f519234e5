/*
 * Checks the building blocks of the AFSK modulator, each on its own. These are the X.25 CRC,
 * LSB-first bit stuffing and NRZI tone choice, with parameterised tables of small inputs. The
 * modulator's samples are then checked for level and continuity. Bits turns readable bit strings
 * into the bool vectors that StuffedBits and NrziTones return, so expected values can be written
 * with spaces marking stuffed zeros.
 */
#include "tools/afsk_modulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace tarvolin::samples {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "0111 1101" -> {0,1,1,1,1,1,0,1}; spaces only for reading.
std::vector<bool> Bits(const std::string& text) {
    std::vector<bool> bits;
    // Any character other than a space or '1' counts as a 0 bit.
    for (const char c : text) {
        if (c != ' ') {
            bits.push_back(c == '1');
        }
    }
    return bits;
}

TEST(Crc16X25Test, CheckValues) {
    const std::string digits = "123456789";
    // "123456789" is the standard CRC-16/X-25 check input. An empty input gives 0x0000 because the
    // 0xFFFF start value is inverted again at the end.
    EXPECT_EQ(Crc16X25(Bytes(digits.begin(), digits.end())), 0x906E);
    EXPECT_EQ(Crc16X25(Bytes{}), 0x0000);
}

TEST(Crc16X25Test, FrameWithItsFcsLowByteFirstLeavesTheGoodResidue) {
    Bytes frame = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0xE0, 0x03, 0xF0, 'h', 'i'};
    const std::uint16_t fcs = Crc16X25(frame);
    // The FCS goes low byte first, as AX.25 sends it, which is what makes the receiver's residue
    // come out right.
    frame.push_back(static_cast<std::uint8_t>(fcs & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(fcs >> 8));
    // A receiver's CRC over frame and FCS, before the final inversion, is always 0xF0B8.
    EXPECT_EQ(Crc16X25(frame) ^ 0xFFFF, 0xF0B8);
}

struct StuffCase {
    Bytes bytes;
    std::string bits;
};

class StuffedBitsTest : public ::testing::TestWithParam<StuffCase> {};

TEST_P(StuffedBitsTest, LeastSignificantBitFirstWithAZeroAfterFiveOnes) {
    EXPECT_EQ(StuffedBits(GetParam().bytes), Bits(GetParam().bits));
}

// 0x1F sent LSB first is 11111000, so a 0 follows the fifth 1. The flag byte 0x7E as data is
// stuffed too. Sixteen ones in 0xFF 0xFF get three stuffed zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, StuffedBitsTest,
    ::testing::Values(StuffCase{{0x00}, "00000000"}, StuffCase{{0x01}, "10000000"},
                      StuffCase{{0x0F}, "11110000"}, StuffCase{{0x1F}, "11111 0 000"},
                      StuffCase{{0x7E}, "0 11111 0 10"}, StuffCase{{0xFF}, "11111 0 111"},
                      // the run of ones goes on across the byte boundary
                      StuffCase{{0xF0, 0x01}, "0000 1111 1 0 0000000"},
                      StuffCase{{0xFF, 0xFF}, "11111 0 11111 0 11111 0 1"},
                      StuffCase{{0xDF, 0x07}, "11111 0 011 111 0 00000"}, StuffCase{{}, ""}));

struct NrziCase {
    std::string bits;
    bool startMark;
    std::string tones; // 1 mark, 0 space
};

class NrziTonesTest : public ::testing::TestWithParam<NrziCase> {};

TEST_P(NrziTonesTest, ZeroChangesTheToneOneKeepsIt) {
    EXPECT_EQ(NrziTones(Bits(GetParam().bits), GetParam().startMark), Bits(GetParam().tones));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NrziTonesTest,
    ::testing::Values(NrziCase{"1111", true, "1111"}, NrziCase{"1111", false, "0000"},
                      NrziCase{"0000", true, "0101"}, NrziCase{"0110", true, "0001"},
                      NrziCase{"01111110", false, "11111110"}, NrziCase{"", true, ""}));

TEST(AfskModulatorTest, PhaseNeverJumpsAndLevelStaysInRange) {
    AfskOptions options;
    options.amplitude = 0.5;
    // Without silence every sample belongs to the frame's tones, so each transition between tones
    // is checked.
    options.silenceSeconds = 0;
    AfskModulator modulator(options);
    // The bytes 0xFF and 0x7E force stuffing, and 0x55 and 0xAA switch tones often, so there are
    // many phase joins.
    modulator.AddFrame(Bytes{0x86, 0xA2, 0x40, 0x00, 0xFF, 0x7E, 0x55, 0xAA});
    const auto& samples = modulator.Samples();
    ASSERT_FALSE(samples.empty());
    const double peak = 32767 * options.amplitude;
    // The steepest a 2200 Hz sine of that peak gets between two samples, and rounding.
    const double maxStep = peak * 2 * std::numbers::pi * 2200 / options.sampleRate + 2;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The extra 1 allows for rounding to whole samples.
        ASSERT_LE(std::abs(samples[i]), peak + 1) << i;
        if (i > 0) {
            ASSERT_LE(std::abs(samples[i] - samples[i - 1]), maxStep) << i;
        }
    }
}

} // namespace
} // namespace tarvolin::samples
