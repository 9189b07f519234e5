#include "core/kiss_reader.h"

#include "core/frame_buffer.h"
#include "core/kiss_bytes.h"
#include "core/log_file.h"

#include "same_counts.h"
#include "test_support.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

using testing::AllLines;
using testing::Bytes;
using testing::Concat;
using testing::Hex;

struct ReadOutcome {
    std::vector<std::string> lines;
    std::size_t frameLength;
    Bytes buffer; // FrameBuffer positions 1..8
    std::int32_t records;
};

// Feeds the bytes in pieces of pieceSize, so frames cross the reader's buffer boundaries.
ReadOutcome Read(const Bytes& input, std::size_t pieceSize = SIZE_MAX) {
    ProgramState state;
    testing::ReadBytes(state, input, pieceSize);
    return {AllLines(state), state.frameBuffer.length,
            Bytes(state.frameBuffer.bytes.begin() + 1, state.frameBuffer.bytes.begin() + 9),
            state.records.RecordCount()};
}

struct FramingCase {
    const char* name;
    Bytes input;
    std::vector<std::string> lines;
    std::size_t frameLength;
    Bytes bufferStart;
};

class KissFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(KissFraming, ListsUnescapesAndFillsTheBuffer) {
    const FramingCase& c = GetParam();
    for (const std::size_t piece : {SIZE_MAX, std::size_t{1}, std::size_t{2}}) {
        const ReadOutcome out = Read(c.input, piece);
        EXPECT_EQ(out.lines, c.lines) << "pieces of " << piece;
        EXPECT_EQ(out.frameLength, c.frameLength) << "pieces of " << piece;
        EXPECT_EQ(Bytes(out.buffer.begin(), out.buffer.begin() + c.bufferStart.size()),
                  c.bufferStart)
            << "pieces of " << piece;
    }
}

const FramingCase kFramingCases[] = {
    FramingCase{"plain", Hex("C0 00 41 C0"), {"C0 00 41 C0"}, 2, Hex("00 41")},
    FramingCase{
        "escapes", Hex("C0 00 DB DC DB DD C0"), {"C0 00 DB DC DB DD C0"}, 3, Hex("00 C0 DB")},
    FramingCase{"escaped FESC then plain byte",
                Hex("C0 00 DB DD DC C0"),
                {"C0 00 DB DD DC C0"},
                3,
                Hex("00 DB DC")},
    FramingCase{"FESC before another byte stays",
                Hex("C0 00 DB 41 C0"),
                {"C0 00 DB 41 C0"},
                3,
                Hex("00 DB 41")},
    FramingCase{"FESC at the end stays", Hex("C0 00 DB C0"), {"C0 00 DB C0"}, 2, Hex("00 DB")},
    FramingCase{"FESC before FESC TFEND: the pair stays, the TFEND too",
                Hex("C0 00 DB DB DC C0"),
                {"C0 00 DB DB DC C0"},
                4,
                Hex("00 DB DB DC")},
    FramingCase{"FESC before FESC TFESC: all three stay",
                Hex("C0 00 DB DB DD C0"),
                {"C0 00 DB DB DD C0"},
                4,
                Hex("00 DB DB DD")},
    FramingCase{"two untouched FESC pairs, then an escape",
                Hex("C0 00 DB DB DB DC C0"),
                {"C0 00 DB DB DB DC C0"},
                4,
                Hex("00 DB DB C0")},
    FramingCase{"stamp frame is not listed",
                Hex("C0 09 01 02 C0 C0 00 41 C0"),
                {"C0 00 41 C0"},
                2,
                Hex("00 41")},
    FramingCase{"empty frame is listed and keeps the buffer",
                Hex("C0 00 41 C0 C0 C0"),
                {"C0 00 41 C0", "C0 C0"},
                0,
                Hex("00 41")},
    FramingCase{"frames sharing a FEND: only the first is read",
                Hex("C0 00 41 C0 00 42 C0 00 43 C0"),
                {"C0 00 41 C0"},
                2,
                Hex("00 41")},
    FramingCase{
        "stray bytes first", Hex("41 C0 00 42 C0 C0 00 43 C0"), {"C0 00 43 C0"}, 2, Hex("00 43")},
    FramingCase{"last frame without closing FEND",
                Hex("C0 00 41 42"),
                {"C0 00 41 42 C0"},
                3,
                Hex("00 41 42")},
    FramingCase{"a lone FEND at the end is an empty frame",
                Hex("C0 00 41 C0 C0"),
                {"C0 00 41 C0", "C0 C0"},
                0,
                Hex("00 41")},
    FramingCase{"nothing", Bytes{}, {}, 0, Bytes{}},
};

INSTANTIATE_TEST_SUITE_P(Cases, KissFraming, ::testing::ValuesIn(kFramingCases),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The reader's buffer and the whole copy that forwarding takes unescape by one rule: over the
// frames of the framing cases, and over long frames whose escapes stand at the buffer's end.
TEST(Unescape, TheBufferAndTheWholeCopyAgree) {
    struct Frame {
        std::string name;
        Bytes content;
        std::optional<Bytes> whole; // the whole copy, where the framing cases do not show it
    };
    std::vector<Frame> frames;
    for (const FramingCase& c : kFramingCases) {
        KissStreamReader reader([&](std::span<const std::uint8_t> content) {
            frames.push_back({c.name, {content.begin(), content.end()}, std::nullopt});
        });
        reader.Feed(c.input);
        reader.Finish();
    }
    const std::pair<const char*, const char*> tails[] = {
        {"DB DC 42", "C0 42"}, {"DB DD 42", "DB 42"},          {"DB 41 42", "DB 41 42"},
        {"DB", "DB"},          {"DB DB DC 42", "DB DB DC 42"}, {"DB DB DD", "DB DB DD"},
    };
    for (const std::size_t before : {std::size_t{510}, std::size_t{511}, std::size_t{512}}) {
        for (const auto& [tail, unescaped] : tails) {
            Bytes content(before, 0x41);
            Bytes whole = content;
            const Bytes tailBytes = Hex(tail);
            const Bytes unescapedBytes = Hex(unescaped);
            content.insert(content.end(), tailBytes.begin(), tailBytes.end());
            whole.insert(whole.end(), unescapedBytes.begin(), unescapedBytes.end());
            frames.push_back({std::to_string(before) + " bytes, then " + tail, content, whole});
        }
    }
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        FrameBuffer buffer;
        UnescapeFrame(frame.content, buffer);
        const Bytes whole = UnescapedContent(frame.content);
        if (frame.whole) {
            EXPECT_EQ(whole, *frame.whole);
        }
        ASSERT_EQ(buffer.length, whole.size());
        const std::size_t inBuffer = std::min(whole.size(), kFrameBufferSize);
        EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(inBuffer),
                               buffer.bytes.begin() + 1));
    }
}

TEST(KissReader, LongFramesFillAtMost512BufferBytesAndShorterOnesKeepTheRest) {
    Bytes longContent(600);
    for (std::size_t i = 0; i < longContent.size(); ++i) {
        longContent[i] = static_cast<std::uint8_t>(i % 0xC0);
    }
    ProgramState state;
    testing::ReadBytes(state, KissFrame(longContent));
    EXPECT_EQ(state.frameBuffer.length, 600u);
    EXPECT_EQ(state.frameBuffer.bytes[512], longContent[511]);

    const Bytes shortContent(150, 0x01);
    testing::ReadBytes(state, KissFrame(shortContent));
    EXPECT_EQ(state.frameBuffer.length, 150u);
    EXPECT_EQ(state.frameBuffer.bytes[150], 0x01);
    EXPECT_EQ(state.frameBuffer.bytes[151], longContent[150]);
}

TEST(KissReader, RoundTripOfEveryByteValueThroughWriterAndReader) {
    Bytes content{0x00};
    for (int i = 0; i < 256; ++i) {
        content.push_back(static_cast<std::uint8_t>(i));
    }
    for (int i = 255; i >= 0; --i) {
        content.push_back(static_cast<std::uint8_t>(i));
    }
    const Bytes frame = KissFrame(content);
    // Two FENDs, plus one extra byte for each of the two 0xC0 and two 0xDB in the content.
    EXPECT_EQ(frame.size(), content.size() + 2 + 4);

    ProgramState state;
    testing::ReadBytes(state, Concat({Hex("41 42 C0"), frame})); // noise ends at its own FEND
    ASSERT_EQ(state.frameLines.Size(), 1u);
    EXPECT_EQ(state.frameLines.Frame(0), Bytes(frame.begin() + 1, frame.end() - 1));
    EXPECT_EQ(state.frameBuffer.length, content.size());
    EXPECT_TRUE(
        std::equal(content.begin(), content.begin() + 512, state.frameBuffer.bytes.begin() + 1));
}

TEST(KissReader, DecodesOnlyFramesLongerThan200Bytes) {
    Bytes content = testing::WodContent(1, 1000, testing::kExampleSample);
    content.resize(200);
    EXPECT_EQ(Read(KissFrame(content)).records, 0);
    content.resize(201);
    // 201 bytes hold samples 0 to 20 completely; the rest lie outside the frame.
    EXPECT_EQ(Read(KissFrame(content)).records, 21);
}

TEST(KissReader, StrayBytesAfterAFrameNeverDecodeItTwice) {
    const Bytes frame = testing::WodFrame(7, 1000);
    EXPECT_EQ(Read(Concat({frame, Hex("41 42 43"), frame})).records, 29);
    EXPECT_EQ(Read(Concat({frame, frame})).records, 58);
}

TEST(KissReader, StampFrameOfDecodableLengthIsNeitherListedNorDecoded) {
    Bytes content = testing::WodContent(1, 1000, testing::kExampleSample);
    content[0] = kStampCommand;
    const ReadOutcome out = Read(KissFrame(content));
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.records, 0);
}

// A frame of up to 39 bytes, FENDs and FESCs among them, sometimes after stray bytes or sharing
// the FEND that closed the frame before.
void AppendRandomFrame(Bytes& stream, std::mt19937& random) {
    Bytes content(random() % 40, 0);
    for (std::uint8_t& byte : content) {
        const unsigned roll = random() % 20;
        byte = roll == 0 ? kFend : roll == 1 ? kFesc : static_cast<std::uint8_t>(random());
    }
    if (random() % 8 == 0) {
        stream.insert(stream.end(), {0x41, 0x42}); // stray bytes
    }
    if (random() % 8 == 0 && !stream.empty() && stream.back() == kFend) {
        stream.pop_back(); // the next frame shares the last one's FEND
    }
    AppendKissFrame(stream, content);
}

// A scan of each piece, made where the piece was read, hands on the same frames at the same
// offsets as looking for FENDs where they are handled, whatever the pieces' sizes: frames across
// pieces, stray bytes, frames sharing a FEND, empty frames and pieces with more FENDs than a scan
// notes. A frame the scan covers is told rightly whether it holds a FESC, and its hash.
TEST(KissReader, ScannedPiecesGiveTheSameFramesAsLookingForFends) {
    std::mt19937 random(11);
    Bytes stream;
    for (int n = 0; n < 3000; ++n) {
        AppendRandomFrame(stream, random);
    }
    stream.insert(stream.end(), PieceScan::kMostFends + 500, kFend); // beyond what a scan notes
    AppendKissFrame(stream, Bytes{0x00, kFesc, 0xDC, 0x33});

    const auto hash = [](std::span<const std::uint8_t> bytes) -> std::uint64_t {
        std::uint64_t h = bytes.size();
        for (const std::uint8_t byte : bytes) {
            h = h * 131 + byte;
        }
        return h;
    };
    struct Frame {
        std::uint64_t offset;
        Bytes content;
        bool operator==(const Frame&) const = default;
    };
    const auto read = [&](bool scanned, std::size_t pieceSize) {
        std::vector<Frame> frames;
        std::optional<KissStreamReader> reader;
        reader.emplace([&](std::span<const std::uint8_t> content) {
            frames.push_back({reader->FrameOffset(), Bytes(content.begin(), content.end())});
            const ScannedFrame frame = reader->FrameScanned();
            if (frame.Known()) {
                EXPECT_EQ(frame.Escaped(),
                          std::find(content.begin(), content.end(), kFesc) != content.end());
                EXPECT_EQ(frame.Hash(), hash(content.empty() ? content : content.subspan(1)));
            }
        });
        PieceScan scan;
        for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
            const std::span piece(stream.data() + at, std::min(pieceSize, stream.size() - at));
            if (scanned) {
                ScanPiece(piece, +hash, scan);
            }
            reader->Feed(piece, scanned ? &scan : nullptr);
        }
        reader->Finish();
        // The stray bytes, counted as one more frame's offset.
        frames.push_back({reader->StrayBytes(), {}});
        return frames;
    };
    const std::vector<Frame> expected = read(false, stream.size());
    ASSERT_GT(expected.size(), 2900u);
    for (const std::size_t pieceSize : {std::size_t{7}, std::size_t{1000}, stream.size()}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(read(true, pieceSize), expected);
    }
}

TEST(ReadLog, ReadsEveryFrameOfAFile) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "a.kss",
                        Concat({Hex("41 C0 C0 00 41 C0"), Hex("C0 09 01 C0 C0 00 42 C0")}));
    ProgramState state;
    FrameHandler handler(state.frameBuffer, &state.frameLines, state.records);
    const LogReadResult result = ReadLog(dir / "a.kss", handler);
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.format, LogFormat::Kiss);
    EXPECT_EQ(AllLines(state), (std::vector<std::string>{"C0 00 41 C0", "C0 00 42 C0"}));
    EXPECT_EQ(handler.Stats().stampFrames, 1u);
}

// What each consumer of a log's frames got from reading it as a file.
struct FileReading {
    std::vector<std::string> lines; // the frame list (and so the HEX file)
    std::size_t listed = 0;         // frames handed to the listing sink (a HEX file written)
    std::size_t received = 0;       // frames with a reception time (forwarding)
    std::size_t data = 0;           // data frames (an archive's import)
    std::int32_t records = 0;
    LogStats stats;
};

FileReading ReadFile(const std::string& path, bool merge) {
    ProgramState state;
    MergeFilter filter;
    FrameHandler handler(state.frameBuffer, &state.frameLines, state.records,
                         merge ? &filter : nullptr);
    FileReading reading;
    handler.SetListedFrameSink([&](auto&&...) { ++reading.listed; });
    handler.SetReceivedFrameSink([&](auto&&...) { ++reading.received; });
    handler.SetDataFrameSink([&](auto&&...) { ++reading.data; });
    EXPECT_TRUE(ReadLog(path, handler).ok);
    reading.lines = AllLines(state);
    reading.records = state.records.RecordCount();
    reading.stats = handler.Stats();
    return reading;
}

// A log's last frame without its closing FEND is what a write cut short leaves. As a live
// session drops such a frame, no consumer gets it: it is not listed (nor in the HEX file),
// forwarded or archived, only counted; the samples that lie wholly in its bytes still go into
// the table, as those of any short frame. A last FEND alone is an empty frame, as before.
TEST(ReadLog, ALastFrameWithoutItsClosingFendReachesNoConsumer) {
    const Bytes first = testing::WodFrame(1, 1000);
    const Bytes stamp = KissFrame(samples::StampFrameContent(1520000000000));
    const Bytes second = testing::WodFrame(2, 9000);
    // The second frame without its closing FEND, cut after `length` bytes of its content.
    const auto cut = [&second](std::size_t length) {
        return Bytes(second.begin(), second.begin() + 1 + static_cast<std::ptrdiff_t>(length));
    };
    struct Case {
        const char* name;
        Bytes end; // after the first frame
        std::size_t lines, received;
        std::int32_t records;
        std::uint64_t cutShort;
    };
    const Case cases[] = {
        {"closed", Concat({stamp, second}), 2, 1, 58, 0},
        // 220 bytes: samples 1 to 23 end within them (sample 24 ends at 224).
        {"cut among its samples", Concat({stamp, cut(220)}), 1, 0, 29 + 23, 1},
        {"cut where its 23rd sample ends", Concat({stamp, cut(216)}), 1, 0, 29 + 23, 1},
        {"cut before it is decoded", Concat({stamp, cut(150)}), 1, 0, 29, 1},
        {"a beacon cut", Concat({stamp, Hex("C0 00 41 42")}), 1, 0, 29, 1},
        {"a stamp cut", Hex("C0 09 00 00 01"), 1, 0, 29, 1},
        {"a FEND alone", Hex("C0"), 2, 0, 29, 0},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        testing::WriteBytes(dir / "a.kss", Concat({first, c.end}));
        for (const bool merge : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (merge ? ", merging" : ""));
            const FileReading reading = ReadFile(dir / "a.kss", merge);
            EXPECT_EQ(reading.lines.size(), c.lines);
            EXPECT_EQ(reading.listed, c.lines);
            EXPECT_EQ(reading.stats.framesListed, c.lines);
            EXPECT_EQ(reading.received, c.received);
            EXPECT_EQ(reading.data, c.lines);
            EXPECT_EQ(reading.records, c.records);
            EXPECT_EQ(reading.stats.framesCutShort, c.cutShort);
            EXPECT_EQ(SkippedFramesText(reading.stats).empty(), c.cutShort == 0);
        }
    }
}

// A frame longer than a modem's can be is a broken source, in a file as live: one up to the
// reader's limit is read, a longer one skipped and counted, whether it comes whole in one piece
// or across pieces, read ahead or not; a text line too long to hold such a frame is skipped.
TEST(ReadLog, AFrameLongerThanTheReadersLimitIsSkippedAndCounted) {
    // A whole-orbit-data frame padded at its end to the length (as it stands in the file).
    const auto padded = [](std::size_t length) {
        Bytes frame = testing::WodFrame(5, 1000000);
        frame.pop_back();
        frame.resize(length + 1, 0x41);
        frame.push_back(kFend);
        return frame;
    };
    const Bytes after = testing::WodFrame(6, 2000000);
    struct Case {
        std::size_t length;
        std::size_t before; // bytes of filler frames before it
        std::int32_t records;
        std::uint64_t listed, tooLong;
    };
    const Case cases[] = {
        {kMaxKissFrameLength, 0, 58, 2, 0},
        {kMaxKissFrameLength + 1, 0, 29, 1, 1},
        // Across the pieces of a log read ahead: it starts just before the 7th mebibyte.
        {kMaxKissFrameLength, (std::size_t{7} << 20) - 100, 58, 2, 0},
        {kMaxKissFrameLength + 1, (std::size_t{7} << 20) - 100, 29, 1, 1},
        {std::size_t{3} << 20, (std::size_t{7} << 20) - 100, 29, 1, 1},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        Bytes log;
        while (log.size() + 6 < c.before) {
            log.insert(log.end(), {kFend, kStampCommand, 0x01, 0x02, 0x03, kFend});
        }
        if (c.before > 0) {
            log.resize(c.before, 0x41); // stray bytes up to the frame, and the FEND that ends them
            log.push_back(kFend);
        }
        const Bytes frame = padded(c.length);
        log.insert(log.end(), frame.begin(), frame.end());
        log.insert(log.end(), after.begin(), after.end());
        testing::WriteBytes(dir / "a.kss", log);
        for (const bool merge : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.length << " bytes after " << c.before << (merge ? ", merging" : ""));
            const FileReading reading = ReadFile(dir / "a.kss", merge);
            EXPECT_EQ(reading.records, c.records);
            EXPECT_EQ(reading.stats.framesListed, c.listed);
            EXPECT_EQ(reading.stats.framesTooLong, c.tooLong);
        }
    }
    // The same frames as HEX lines: a line too long to hold a frame the reader takes is skipped.
    for (const auto& [length, records] :
         {std::pair{std::size_t{1000}, 58}, std::pair{std::size_t{200000}, 29}}) {
        SCOPED_TRACE(length);
        std::string text = "C0 00 41 C0\n";
        for (const Bytes& frame : {padded(length), after}) {
            for (const std::uint8_t byte : frame) {
                static constexpr char kDigits[] = "0123456789ABCDEF";
                text += {kDigits[byte >> 4], kDigits[byte & 15], ' '};
            }
            text.back() = '\n';
        }
        testing::WriteBytes(dir / "a.hex", Bytes(text.begin(), text.end()));
        const FileReading reading = ReadFile(dir / "a.hex", false);
        EXPECT_EQ(reading.records, records);
        EXPECT_EQ(reading.stats.linesSkipped, records == 29 ? 1u : 0u);
    }
}

// A small file is read on the caller's thread, a large one a few pieces ahead on a thread of its
// own: either way every byte comes once and in order, stopping early stops the reading, and a file
// that shrinks before its end was read says so and hands on nothing it no longer holds.
// A log large enough to be read ahead on a thread of its own, whose pieces that thread scans
// when it is ahead (and not when it is not), gives the frames, samples and counts of the same
// bytes fed at once: whole-orbit-data frames with escapes in their samples well beyond the
// table's limit, stamps, and random frames with stray bytes between them.
TEST(ReadLog, ALogReadAheadGivesWhatItsBytesFedAtOnceGive) {
    std::mt19937 random(5);
    Bytes log;
    const Bytes stamp = Hex("C0 09 00 00 01 6B 1E 2A 9C 00 C0");
    for (std::uint32_t n = 0; log.size() < (std::size_t{7} << 20); ++n) {
        log.insert(log.end(), stamp.begin(), stamp.end());
        // Samples holding the bytes C0 and DB now and then, which the frame escapes.
        const auto escaped = [n](std::uint32_t every, std::uint8_t byte, std::uint8_t otherwise) {
            return n % every == 0 ? byte : otherwise;
        };
        const samples::WodSample sample{
            1, escaped(7, kFend, 230), escaped(5, kFesc, 100), 4, 0, 100, 60, 0};
        const Bytes frame = testing::WodFrame(static_cast<int>(n), 100000 + 1800 * n, sample);
        log.insert(log.end(), frame.begin(), frame.end());
        AppendRandomFrame(log, random);
    }
    // Each frame listed, as its length and content one after another.
    const auto listInto = [](FrameHandler& handler, Bytes& listed) {
        handler.SetListedFrameSink([&listed](std::span<const std::uint8_t> content) {
            listed.push_back(static_cast<std::uint8_t>(content.size()));
            listed.insert(listed.end(), content.begin(), content.end());
        });
    };
    ProgramState expected;
    FrameHandler atOnce(expected.frameBuffer, nullptr, expected.records);
    Bytes listedAtOnce;
    listInto(atOnce, listedAtOnce);
    KissStreamReader reader(std::ref(atOnce));
    reader.Feed(log);
    reader.Finish();
    const LogStats& fedAtOnce = atOnce.Stats();
    ASSERT_GT(fedAtOnce.recordsDropped, 0u);

    testing::TempDir dir;
    testing::WriteBytes(dir / "large.kss", log);
    ProgramState state;
    FrameHandler handler(state.frameBuffer, nullptr, state.records);
    Bytes listed;
    listInto(handler, listed);
    ASSERT_TRUE(ReadLog(dir / "large.kss", handler).ok);
    testing::ExpectSameCounts(handler.Stats(), fedAtOnce);
    EXPECT_TRUE(listed == listedAtOnce);
}

TEST(ReadFileInPieces, EveryByteOnceInOrderAndAShrunkFileSaysSo) {
    testing::TempDir dir;
    for (const std::size_t size : {std::size_t{2} << 20, std::size_t{20} << 20}) {
        SCOPED_TRACE(size);
        Bytes log(size);
        for (std::size_t i = 0; i < size; ++i) {
            log[i] = static_cast<std::uint8_t>(i * 7 + i / 4093);
        }
        testing::WriteBytes(dir / "a.kss", log);
        Bytes read;
        EXPECT_TRUE(ReadFileInPieces(dir / "a.kss", [&](std::span<const std::uint8_t> piece) {
                        read.insert(read.end(), piece.begin(), piece.end());
                    }).ok);
        EXPECT_TRUE(read == log);

        int pieces = 0;
        const LogReadResult stopped = ReadFileInPieces(
            dir / "a.kss", [&](std::span<const std::uint8_t>) { ++pieces; },
            [](std::uint64_t done, std::uint64_t) { return done < (std::size_t{1} << 20); });
        EXPECT_TRUE(stopped.stopped);
        EXPECT_EQ(pieces, 1);

        pieces = 0;
        const LogReadResult shrunk =
            ReadFileInPieces(dir / "a.kss", [&](std::span<const std::uint8_t>) {
                if (pieces++ == 0) {
                    std::filesystem::resize_file(dir / "a.kss", 0);
                }
            });
        EXPECT_TRUE(shrunk.opened);
        EXPECT_FALSE(shrunk.ok);
        EXPECT_EQ(shrunk.error, "it shrank while it was read");
        // The pieces read ahead before the file shrank, at most.
        EXPECT_LE(pieces, 7);
    }
}

TEST(ReadFileInPieces, RefusesWhatItCannotReadAndHandsOnNothing) {
    testing::TempDir dir;
    int pieces = 0;
    ::mkfifo((dir / "pipe.kss").c_str(), 0600); // opened, a FIFO would wait for a writer
    for (const std::string& path :
         {dir / "missing.kss", dir.Path(), std::string("/dev/zero"), dir / "pipe.kss"}) {
        const LogReadResult result =
            ReadFileInPieces(path, [&](std::span<const std::uint8_t>) { ++pieces; });
        EXPECT_FALSE(result.ok) << path;
        EXPECT_FALSE(result.opened) << path;
        EXPECT_FALSE(result.error.empty()) << path;
    }
    EXPECT_EQ(pieces, 0);
}

} // namespace
} // namespace tarvolin
