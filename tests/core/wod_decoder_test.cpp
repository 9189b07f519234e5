#include "core/wod_decoder.h"

#include "core/kiss_reader.h"
#include "core/mission_time.h"
#include "core/time_text.h"
#include "same_counts.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

using testing::Bytes;

struct Decoded {
    ProgramState state;
    LogStats stats;
    std::string callSigns;
};

// Reads frames through the reader, as a log would deliver them.
void ReadInto(Decoded& d, const Bytes& log) {
    d.stats += testing::ReadBytes(d.state, log);
    if (d.stats.lastCallSigns) {
        d.callSigns = CallSignsText(*d.stats.lastCallSigns);
    }
}

Bytes WithBytes(Bytes content, std::initializer_list<std::pair<int, std::uint8_t>> positions) {
    for (const auto& [position, value] : positions) {
        content[static_cast<std::size_t>(position - 1)] = value; // positions count from 1
    }
    return content;
}

TEST(WodDecoder, DecodesSequenceTimeAndEveryChannelFormula) {
    Bytes content = testing::WodContent(0, 0, testing::kExampleSample);
    content = WithBytes(content,
                        {{20, 0x34}, {21, 0xC2}, {27, 0x22}, {28, 0x36}, {29, 0x8B}, {30, 0x80}});
    Decoded d;
    ReadInto(d, KissFrame(content));
    ASSERT_EQ(d.state.records.RecordCount(), 29);
    const TlmRecord& first = d.state.records.Slot(1);
    EXPECT_EQ(first.time, 574000000);
    EXPECT_EQ(d.state.records.Slot(29).time, 574001680);
    EXPECT_EQ(RecordTimeText(d.state.records.Slot(29).time), "10.03.2018 12:54:40");
    for (std::int32_t slot = 1; slot <= 29; ++slot) {
        EXPECT_EQ(*d.state.records.Slot(slot).values[0], 564); // 0xC234 & 0x3FFF
    }
    // Battery current: 1000 * (100 / 34 - 2.5) = 441.176470588235...
    const double expected[9] = {564, 1, 3.84, 441.17647058823529, 100, 0, 10, 0, -15};
    for (int channel = 0; channel < 9; ++channel) {
        EXPECT_DOUBLE_EQ(*first.values[channel], expected[channel]) << "channel " << channel;
    }
    EXPECT_EQ(d.stats.wodFrames, 1u);
}

TEST(WodDecoder, ChannelRangesAtTheExtremeBytes) {
    struct Case {
        std::uint8_t byte;
        double voltage, current, fipex, temperature;
    };
    for (const Case& c : {Case{255, 4.04, 5000, 6375, 48.75}, Case{0, 2, -2500, 0, -15}}) {
        Decoded d;
        const std::uint8_t b = c.byte;
        ReadInto(d, testing::WodFrame(1, 0, {b, b, b, b, b, b, b, b}));
        const TlmRecord& r = d.state.records.Slot(1);
        EXPECT_DOUBLE_EQ(*r.values[2], c.voltage);
        EXPECT_DOUBLE_EQ(*r.values[3], c.current);
        EXPECT_DOUBLE_EQ(*r.values[4], c.fipex);
        EXPECT_DOUBLE_EQ(*r.values[5], c.fipex);
        for (int channel = 6; channel <= 8; ++channel) {
            EXPECT_DOUBLE_EQ(*r.values[channel], c.temperature);
        }
    }
}

TEST(WodDecoder, TypeTestRejectsOtherFramesButStillShowsTheirCallSigns) {
    const Bytes wod = testing::WodContent(1, 0, testing::kExampleSample);
    for (const Bytes& content :
         {WithBytes(wod, {{18, 9}}), WithBytes(wod, {{19, 3}}), WithBytes(wod, {{32, 0}})}) {
        Decoded d;
        ReadInto(d, KissFrame(content));
        EXPECT_EQ(d.state.records.RecordCount(), 0);
        EXPECT_EQ(d.callSigns, "TRV1   -> CQ    ");
    }
}

TEST(WodDecoder, CallSignCharactersRoundHalvesToEven) {
    Bytes content = WithBytes(
        testing::WodContent(1, 0, testing::kExampleSample),
        {{2, 0x82}, {3, 0x84}, {4, 0x86}, {5, 0x40}, {6, 0x40}, {7, 0x40}, {9, 0x61}, {10, 0x63}});
    Decoded d;
    ReadInto(d, KissFrame(content));
    EXPECT_EQ(d.callSigns.substr(0, 2), "02");
    EXPECT_EQ(d.callSigns.substr(10), "ABC   ");
}

TEST(WodDecoder, TimesBeyondSigned32BitStopTheFrame) {
    struct Case {
        std::uint32_t firstTime;
        std::int32_t records;
    };
    for (const Case& c :
         {Case{0x80000000u, 0}, Case{2147483600u, 1}, Case{2147483647u - 1680, 29}}) {
        Decoded d;
        ReadInto(d, testing::WodFrame(1, c.firstTime));
        EXPECT_EQ(d.state.records.RecordCount(), c.records) << c.firstTime;
        EXPECT_FALSE(d.callSigns.empty());
    }
}

TEST(WodDecoder, ShortFrameStoresOnlySamplesInsideItsOwnBytes) {
    // A long frame first leaves its bytes in the buffer; none of them may reach a record.
    Decoded d;
    Bytes longFrame = testing::WodContent(1, 0, {0, 255, 255, 255, 255, 255, 255, 255});
    longFrame.resize(300, 0xEE);
    Bytes shortFrame = testing::WodContent(2, 0, testing::kExampleSample);
    shortFrame.resize(210);
    ReadInto(d, testing::Concat({KissFrame(longFrame), KissFrame(shortFrame)}));
    // 29 records of the long frame, then samples 0 to 21 of the short one (sample 22 ends at 216).
    ASSERT_EQ(d.state.records.RecordCount(), 29 + 22);
    for (std::int32_t slot = 30; slot <= d.state.records.RecordCount(); ++slot) {
        EXPECT_EQ(*d.state.records.Slot(slot).values[1], 1) << slot;
        EXPECT_DOUBLE_EQ(*d.state.records.Slot(slot).values[2], 3.84) << slot;
    }
}

// A sample counts once its last byte is the frame's own: one that ends exactly with the frame is
// whole, one a byte short of it is not, at the first sample as at any other.
TEST(WodDecoder, ASampleThatEndsExactlyWithTheFrameCounts) {
    const Bytes content = testing::WodContent(3, 1000, testing::kExampleSample);
    struct Case {
        std::size_t length; // the frame's unescaped length; the first sample is positions 33..40
        std::int32_t records;
    };
    for (const Case c :
         {Case{39, 0}, Case{40, 1}, Case{47, 1}, Case{48, 2}, Case{263, 28}, Case{264, 29}}) {
        FrameBuffer buffer;
        std::copy_n(content.begin(), c.length, buffer.bytes.begin() + 1);
        buffer.length = c.length;
        RecordTable records;
        const WodDecodeResult result = DecodeWodFrame(buffer, records);
        EXPECT_TRUE(result.wholeOrbitData) << c.length;
        EXPECT_EQ(records.RecordCount(), c.records) << c.length;
        ASSERT_EQ(WodSamplesOf(buffer).value_or(WodSamples{}).count, c.records) << c.length;
        if (c.records > 0) {
            EXPECT_EQ(records.Slot(1).time, 1000);
            EXPECT_DOUBLE_EQ(*records.Slot(c.records).values[2], 3.84) << c.length;
        }
    }
}

TEST(WodDecoder, TableStopsAt50000RecordsAcrossFrames) {
    Decoded d;
    Bytes log;
    for (int frame = 0; frame < 1724; ++frame) { // 49996 records
        tarvolin::AppendKissFrame(log, testing::WodContent(frame, 0, testing::kExampleSample));
    }
    ReadInto(d, log);
    ASSERT_EQ(d.state.records.RecordCount(), 49996);
    ReadInto(d, testing::WodFrame(9000, 5000));
    EXPECT_EQ(d.state.records.RecordCount(), 50000);
    EXPECT_EQ(d.state.records.Slot(50000).time, 5000 + 180);
    EXPECT_EQ(d.stats.recordsDropped, 25u);
    ReadInto(d, testing::WodFrame(9001, 9000));
    EXPECT_EQ(d.state.records.RecordCount(), 50000);
    EXPECT_EQ(d.state.records.Slot(50000).time, 5000 + 180);
}

// Once the table is full, frames are only counted, read where they stand; a sink that takes every
// frame's bytes makes the reader decode them all. Both must count alike, whatever the frames.
TEST(WodDecoder, AFullTableCountsLaterFramesAsDecodingWould) {
    Bytes log;
    for (int frame = 0; frame < 1725; ++frame) { // 50025 records: the table is full
        AppendKissFrame(log, testing::WodContent(frame, 0, testing::kExampleSample));
    }
    const auto resized = [](Bytes content, std::size_t size) {
        content.resize(size, 0x11);
        return content;
    };
    const Bytes wod = testing::WodContent(7, 600, testing::kExampleSample);
    Bytes otherCalls = wod;
    otherCalls[9] = 0x41; // an odd byte in the source call sign
    const Bytes stamp = {0x09, 0, 0, 1, 0x62, 0xC0, 0xDB, 0, 0};
    for (const Bytes& content : {
             wod,
             WithBytes(wod, {{20, 0xC0}, {28, 0xDB}}),               // escapes in the head
             WithBytes(wod, {{100, 0xC0}, {101, 0xDB}}),             // escapes among the samples
             resized(wod, 210),                                      // short: 22 samples
             resized(WithBytes(wod, {{40, 0xC0}, {41, 0xC0}}), 200), // 202 bytes escaped
             resized(wod, 201),
             resized(wod, 200),
             WithBytes(wod, {{27, 0x80}}), // a time beyond 32 bits
             WithBytes(wod, {{27, 0x7F}, {28, 0xFF}, {29, 0xFF}, {30, 0x00}}), // near the end
             WithBytes(wod, {{19, 3}}), // not whole-orbit data
             WithBytes(wod, {{32, 0}}), // not valid
             stamp,
             otherCalls,
             stamp,
             wod, // a repeat
             // The samples of a frame in the table, in a frame of other call signs.
             WithBytes(testing::WodContent(3, 0, testing::kExampleSample), {{9, 0x41}}),
         }) {
        AppendKissFrame(log, content);
    }
    const auto read = [&log](bool sink, bool merge) {
        ProgramState state;
        MergeFilter filter;
        FrameHandler handler(state.frameBuffer, &state.frameLines, state.records,
                             merge ? &filter : nullptr);
        if (sink) {
            handler.SetDataFrameSink([](auto&&...) {});
        }
        KissStreamReader reader(std::ref(handler));
        reader.Feed(log);
        reader.Finish();
        return std::pair{handler.Stats(), state.frameLines.Size()};
    };
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merging" : "not merging");
        const auto [counted, countedLines] = read(false, merge);
        const auto [decoded, decodedLines] = read(true, merge);
        EXPECT_EQ(countedLines, decodedLines);
        ASSERT_TRUE(counted.lastCallSigns && decoded.lastCallSigns);
        testing::ExpectSameCounts(counted, decoded);
        // 25 of the filling frames; then 29, 29, 29, 22 (210 bytes), 21 (201 bytes), 5 (near the
        // end of time), 29, and 29 twice more; merging, the repeat and every sample the table
        // holds are merged instead.
        EXPECT_EQ(counted.recordsDropped + counted.recordsMerged, 189u + 29 + 29);
        EXPECT_EQ(counted.recordsMerged > 29 + 29, merge);
        EXPECT_EQ(counted.wodFrames, 1725u + 10);
    }
}

} // namespace
} // namespace tarvolin
