#include "core/live_decoder.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvolin {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Hex;

constexpr std::int64_t kNowMs = 1725517464123; // 2024-09-05 06:24:24.123 UTC

void ExpectSameRecords(const RecordTable& live, const RecordTable& file) {
    ASSERT_EQ(live.RecordCount(), file.RecordCount());
    for (std::int32_t slot = 1; slot <= live.RecordCount(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(live.Slot(slot).time, file.Slot(slot).time);
        EXPECT_EQ(live.Slot(slot).values, file.Slot(slot).values);
        EXPECT_EQ(live.Slot(slot).receivedMs, file.Slot(slot).receivedMs);
    }
}

// Keeps the recording's pieces, each of which must be whole frames.
LiveDecoder::RecordSink Into(Bytes& recording, std::vector<Bytes>* pieces = nullptr) {
    return [&recording, pieces](std::span<const std::uint8_t> bytes,
                                std::span<const std::size_t> ends) {
        std::size_t start = 0;
        for (const std::size_t end : ends) {
            const auto piece = bytes.subspan(start, end - start);
            EXPECT_TRUE(testing::WholeKissFrames(piece));
            if (pieces != nullptr) {
                pieces->emplace_back(piece.begin(), piece.end());
            }
            start = end;
        }
        EXPECT_EQ(start, bytes.size());
        recording.insert(recording.end(), bytes.begin(), bytes.end());
        return ends.size();
    };
}

// Feeds the stream in the given pieces, then reads the recording as a log: both must give the
// same table and frame list.
struct LiveRun {
    std::unique_ptr<ProgramState> live = std::make_unique<ProgramState>();
    std::unique_ptr<ProgramState> replay = std::make_unique<ProgramState>();
    Bytes recording;
    std::vector<Bytes> written; // the recording's pieces
    LogStats stats;
    std::uint64_t strayBytes = 0;
    std::uint64_t oversizedFrames = 0;
    std::uint64_t emptyFrames = 0;

    explicit LiveRun(const std::vector<Bytes>& pieces, bool loseConnectionAfterFirst = false) {
        LiveDecoder decoder(*live, {});
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            decoder.Feed(pieces[i], kNowMs + static_cast<std::int64_t>(i),
                         Into(recording, &written));
            if (loseConnectionAfterFirst && i == 0) {
                decoder.ConnectionLost();
            }
        }
        stats = decoder.Stats();
        strayBytes = decoder.StrayBytes();
        oversizedFrames = decoder.OversizedFrames();
        emptyFrames = decoder.EmptyFrames();
        testing::ReadBytes(*replay, recording);
    }
};

TEST(LiveDecoder, ASplitAnywhereGivesWhatTheSameBytesGiveAsALog) {
    samples::SampleLogOptions options;
    options.wodFrames = 3;
    const Bytes log = samples::BuildSampleLog(options);
    auto asFile = std::make_unique<ProgramState>();
    testing::ReadBytes(*asFile, log);
    for (std::size_t split = 0; split <= log.size(); ++split) {
        SCOPED_TRACE(split);
        const LiveRun run({Bytes(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(split)),
                           Bytes(log.begin() + static_cast<std::ptrdiff_t>(split), log.end())});
        ExpectSameRecords(run.live->records, asFile->records);
        ASSERT_EQ(testing::AllLines(*run.live), testing::AllLines(*asFile));
        // The beacons came without stamps and got local ones, so the recording is not the log
        // itself, but it reads back the same.
        ExpectSameRecords(run.replay->records, asFile->records);
        ASSERT_EQ(testing::AllLines(*run.replay), testing::AllLines(*asFile));
    }
}

TEST(LiveDecoder, FramesWithoutAStampAreStampedWithTheLocalClock) {
    // A modem on radio channel 1 puts 0x10 in the command byte; the decoder does not read it.
    Bytes content = testing::WodContent(5, 1000000, testing::kExampleSample);
    content[0] = 0x10;
    const LiveRun run({Concat({KissFrame(content), Hex("C0 00 41 C0")})});
    ASSERT_EQ(run.live->records.RecordCount(), 29);
    EXPECT_EQ(run.live->records.Slot(1).receivedMs, kNowMs);
    EXPECT_EQ(run.stats.stampFrames, 2u);
    EXPECT_EQ(run.stats.framesListed, 2u);
    ExpectSameRecords(run.live->records, run.replay->records);
    EXPECT_EQ(testing::AllLines(*run.live), testing::AllLines(*run.replay));
}

TEST(LiveDecoder, ALocalStampIsEscapedWhereItsBytesAreFramingBytes) {
    // 0x...C0DB ms: both framing bytes occur in the stamp.
    const auto state = std::make_unique<ProgramState>();
    LiveDecoder decoder(*state, {});
    Bytes recording;
    decoder.Feed(Hex("C0 00 41 C0"), 0xC0DB, Into(recording));
    EXPECT_EQ(recording, Hex("C0 09 00 00 00 00 00 00 DB DC DB DD C0 C0 00 41 C0"));
}

TEST(LiveDecoder, AFrameCutOffByALostConnectionIsNeitherDecodedNorRecorded) {
    const Bytes frame = testing::WodFrame(5, 1000000);
    const Bytes half(frame.begin(), frame.begin() + 100);
    // The peer's stamp before the cut is not given to the frame after it.
    const Bytes peerStamp = KissFrame(samples::StampFrameContent(1000));
    const LiveRun run({Concat({peerStamp, half}), testing::WodFrame(6, 2000000)}, true);
    ASSERT_EQ(run.live->records.RecordCount(), 29);
    EXPECT_EQ(run.live->records.Slot(1).time, 2000000);
    EXPECT_EQ(run.live->records.Slot(1).receivedMs, kNowMs + 1);
    EXPECT_EQ(run.stats.framesListed, 1u);
    ExpectSameRecords(run.live->records, run.replay->records);
}

TEST(LiveDecoder, GarbageAndOversizedFramesAreSkippedAndCounted) {
    Bytes huge(LiveDecoder::kMaxFrameLength + 1, 0x41);
    huge.insert(huge.begin(), {0xC0, 0x00});
    huge.push_back(0xC0);
    // The oversized frame arrives in pieces, as from a socket.
    const Bytes firstHalf(huge.begin(), huge.begin() + 40000);
    const Bytes secondHalf(huge.begin() + 40000, huge.end());
    const LiveRun run({Hex("41 42 43 C0"), firstHalf, secondHalf, testing::WodFrame(7, 3000000)});
    EXPECT_EQ(run.strayBytes, 3u);
    EXPECT_EQ(run.oversizedFrames, 1u);
    EXPECT_EQ(run.live->records.RecordCount(), 29);
    EXPECT_EQ(run.stats.framesListed, 1u);
    ExpectSameRecords(run.live->records, run.replay->records);
}

TEST(LiveDecoder, AFrameUpToTheLengthLimitIsDecodedAndRecordedALongerOneIsSkipped) {
    struct Case {
        std::size_t contentLength; // between the FENDs, as it arrives
        std::int32_t records;
        std::uint64_t framesListed, oversizedFrames;
    };
    const Case cases[] = {{LiveDecoder::kMaxFrameLength, 29, 1, 0},
                          {LiveDecoder::kMaxFrameLength + 1, 0, 0, 1}};
    for (const Case& c : cases) {
        // A whole-orbit-data frame padded at its end to the length.
        Bytes frame = testing::WodFrame(5, 1000000);
        frame.pop_back();
        frame.resize(c.contentLength + 1, 0x41);
        frame.push_back(0xC0);
        // Whole, and in two pieces as from a socket.
        const std::ptrdiff_t cut = 40000;
        for (const std::vector<Bytes>& pieces :
             {std::vector<Bytes>{frame},
              std::vector<Bytes>{Bytes(frame.begin(), frame.begin() + cut),
                                 Bytes(frame.begin() + cut, frame.end())}}) {
            SCOPED_TRACE(::testing::Message()
                         << c.contentLength << " bytes in " << pieces.size() << " pieces");
            const LiveRun run(pieces);
            EXPECT_EQ(run.live->records.RecordCount(), c.records);
            EXPECT_EQ(run.stats.framesListed, c.framesListed);
            EXPECT_EQ(run.oversizedFrames, c.oversizedFrames);
            // The recording holds what was decoded, and nothing of a skipped frame.
            EXPECT_EQ(run.recording.empty(), c.framesListed == 0);
            ExpectSameRecords(run.replay->records, run.live->records);
            EXPECT_EQ(testing::AllLines(*run.replay), testing::AllLines(*run.live));
        }
    }
}

// Each frame goes to the recording with its stamp in one piece, whatever reads the bytes came in;
// empty frames are counted only.
TEST(LiveDecoder, EachFrameIsRecordedInOnePieceWithItsStamp) {
    const Bytes peerStamp = KissFrame(samples::StampFrameContent(1000));
    const Bytes otherStamp = KissFrame(samples::StampFrameContent(2000));
    const Bytes frame = testing::WodFrame(5, 1000000);
    // A peer's stamp and its frame in separate reads, the frame split too; then a stamp that no
    // frame follows, before another stamp and its frame; FEND runs between.
    const LiveRun run({peerStamp, Hex("C0 C0 C0 C0"), Bytes(frame.begin(), frame.begin() + 7),
                       Bytes(frame.begin() + 7, frame.end()), Concat({otherStamp, peerStamp}),
                       Concat({Hex("C0 C0"), frame})});
    ASSERT_EQ(run.written.size(), 3u);
    EXPECT_EQ(run.written[0], Concat({peerStamp, frame}));
    EXPECT_EQ(run.written[1], otherStamp);
    EXPECT_EQ(run.written[2], Concat({peerStamp, frame}));
    EXPECT_EQ(run.live->records.Slot(1).receivedMs, 1000);
    EXPECT_EQ(run.stats.stampFrames, 3u);
    EXPECT_EQ(run.stats.framesListed, 2u);
    EXPECT_EQ(run.emptyFrames, 3u);
    ExpectSameRecords(run.live->records, run.replay->records);
    EXPECT_EQ(testing::AllLines(*run.live), testing::AllLines(*run.replay));
}

// A frame that carries no packet, nothing or a command byte alone (escaped or not), is neither
// stamped nor recorded nor listed: a stream of them costs the recording nothing.
TEST(LiveDecoder, AFrameWithoutAPacketIsCountedNotRecorded) {
    for (const char* empty : {"C0 C0", "C0 00 C0", "C0 10 C0", "C0 DB DC C0", "C0 DB DD C0"}) {
        SCOPED_TRACE(empty);
        const LiveRun run({Concat({Hex(empty), Hex(empty), Hex("C0 00 41 C0")}), Hex(empty)});
        ASSERT_EQ(run.written.size(), 1u);
        const Bytes frame = Hex("C0 C0 00 41 C0"); // after its stamp
        EXPECT_TRUE(std::equal(frame.rbegin(), frame.rend(), run.written[0].rbegin()));
        EXPECT_EQ(run.stats.framesListed, 1u);
        EXPECT_EQ(run.emptyFrames, 3u);
        EXPECT_EQ(testing::AllLines(*run.live), testing::AllLines(*run.replay));
    }
}

// The frames of one arrival are recorded together, in one call, and only those recorded whole
// are decoded.
TEST(LiveDecoder, AFrameThatCannotBeRecordedIsNotDecodedNorAnyAfterIt) {
    const auto state = std::make_unique<ProgramState>();
    LiveDecoder decoder(*state, {});
    int calls = 0;
    std::size_t pieces = 0;
    const LiveDecoder::RecordSink takeFirst = [&](std::span<const std::uint8_t>,
                                                  std::span<const std::size_t> ends) {
        ++calls;
        pieces = ends.size();
        return std::size_t{1};
    };
    EXPECT_FALSE(decoder.Feed(Concat({testing::WodFrame(1, 1000000), testing::WodFrame(2, 2000000),
                                      testing::WodFrame(3, 3000000)}),
                              kNowMs, takeFirst));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pieces, 3u);
    EXPECT_EQ(state->records.RecordCount(), 29);
    EXPECT_EQ(decoder.Stats().framesListed, 1u);
}

// Merging in a session that runs for days: the decoder remembers its last frames only.
TEST(LiveDecoder, MergingRemembersTheLastFramesOnly) {
    const auto state = std::make_unique<ProgramState>();
    ReadOptions options;
    options.listFrames = false;
    options.mergeDuplicates = true;
    LiveDecoder decoder(*state, options);
    const auto frame = [](std::size_t n) {
        return KissFrame(Bytes{0x00, static_cast<std::uint8_t>(n),
                               static_cast<std::uint8_t>(n >> 8),
                               static_cast<std::uint8_t>(n >> 16)});
    };
    Bytes stream;
    for (std::size_t n = 0; n <= LiveDecoder::kMergeFrameMemory; ++n) {
        const Bytes next = frame(n);
        stream.insert(stream.end(), next.begin(), next.end());
    }
    // The newest frame again is left out; the first, forgotten by now, is listed again.
    stream = Concat({stream, frame(LiveDecoder::kMergeFrameMemory), frame(0)});
    Bytes recording;
    decoder.Feed(stream, kNowMs, Into(recording));
    EXPECT_EQ(decoder.Stats().framesMerged, 1u);
    EXPECT_EQ(decoder.Stats().framesListed, LiveDecoder::kMergeFrameMemory + 2);
}

TEST(LiveDecoder, DefaultRecordingNameCarriesTheStartInUtc) {
    EXPECT_EQ(DefaultRecordingName(kNowMs), "live-20240905-0624.kss");
    EXPECT_EQ(DefaultRecordingName(0), "live-19700101-0000.kss");
}

} // namespace
} // namespace tarvolin
