// Reception times, the text formats of logs (frame files and HEX files) and the merging of
// several stations' logs.
#include "core/frame_text.h"
#include "core/hex_pairs.h"
#include "core/log_file.h"
#include "core/log_loader.h"
#include "core/merge_filter.h"
#include "platform/file_access.h"

#include "export/csv_export.h"
#include "export/export_commands.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace tarvolin {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Hex;

// 2024-09-05 06:24:24.123 UTC
constexpr std::uint64_t kStampMs = 1725517464123;

Bytes Stamp(std::uint64_t ms) {
    return KissFrame(samples::StampFrameContent(ms));
}

std::string HexText(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += {"0123456789ABCDEF"[byte / 16], "0123456789ABCDEF"[byte % 16]};
    }
    return text;
}

TEST(ReceptionTime, ComesFromTheStampFrameJustBeforeAFrame) {
    struct Case {
        const char* name;
        Bytes log;
        std::optional<std::int64_t> received;
    };
    const Bytes wod = testing::WodFrame(1, 1000);
    const Case cases[] = {
        {"stamp, then the frame", Concat({Stamp(kStampMs), wod}), kStampMs},
        {"no stamp", wod, std::nullopt},
        {"a stamp of 8 bytes", Concat({KissFrame(Hex("09 00 00 01 91 1E 2A 5B")), wod}),
         std::nullopt},
        {"a stamp of 10 bytes", Concat({KissFrame(Hex("09 00 00 01 91 1E 2A 5B 3B 00")), wod}),
         std::nullopt},
        {"a time past the year 9999", Concat({Stamp(253402300800000), wod}), std::nullopt},
        {"the last millisecond of 9999", Concat({Stamp(253402300799999), wod}), 253402300799999},
        {"a beacon between takes the stamp",
         Concat({Stamp(kStampMs), KissFrame(Hex("00 41")), wod}), std::nullopt},
        {"a later stamp wins", Concat({Stamp(1), Stamp(kStampMs), wod}), kStampMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        testing::ReadBytes(state, c.log);
        ASSERT_EQ(state.records.RecordCount(), 29);
        EXPECT_EQ(state.records.Slot(1).receivedMs, c.received);
        EXPECT_EQ(state.records.Slot(29).receivedMs, c.received);
    }
}

TEST(DetectLogFormat, TextOnlyWhenTheFirstNonBlankLineHasTheShape) {
    const std::pair<std::string_view, LogFormat> cases[] = {
        {"2024-09-05 06:24:24|00A1ff\n", LogFormat::FrameFile},
        {"\n  \r\n2024-09-05 06:24:24|00A1\r\nnot a frame\n", LogFormat::FrameFile},
        {"2024-09-05 06:24:24|00A", LogFormat::FrameFile}, // a first line that goes on
        // The shape decides, not whether the line holds a frame: such lines are skipped.
        {"2024-09-05 06:24:24|00A\n", LogFormat::FrameFile},  // odd length
        {"2024-02-30 06:24:24|00A1\n", LogFormat::FrameFile}, // no such day
        {"2016-12-31 23:59:60|00A1\n", LogFormat::FrameFile}, // a leap second
        {"0000-00-00 99:99:99|00A1\n", LogFormat::FrameFile},
        {"\xEF\xBB\xBF"
         "2024-09-05 06:24:24|00A1\r\n",
         LogFormat::FrameFile}, // UTF-8 mark
        {"\xEF\xBB\xBF"
         "C0 00 41 C0\r\n",
         LogFormat::HexFile},
        {"2024-09-05 06:24:24|\n", LogFormat::Kiss},
        {"2024-09-05 06:24:24|00ZZ\n", LogFormat::Kiss},
        {"2024-09-05T06:24:24|00A1\n", LogFormat::Kiss},
        {"C0 00 41 C0\r\n", LogFormat::HexFile},
        {"C0 C0\n", LogFormat::HexFile},
        {"C0 00 41", LogFormat::HexFile},
        {"C0 00 41 C1\n", LogFormat::Kiss},
        {"C0 0 41 C0\n", LogFormat::Kiss},
        {"hello\nC0 00 41 C0\n", LogFormat::Kiss}, // only the first non-blank line decides
        {"\xC0\x00\x41\xC0", LogFormat::Kiss},
        {"", LogFormat::Kiss},
        {"   \n\n", LogFormat::Kiss},
    };
    for (const auto& [text, format] : cases) {
        EXPECT_EQ(DetectLogFormat(text), format) << ::testing::PrintToString(std::string(text));
    }
}

class TextLogTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    ProgramState state_;

    LogStats Read(const std::string& name) {
        FrameHandler handler(state_.frameBuffer, &state_.frameLines, state_.records);
        const LogReadResult result = ReadLog(dir_ / name, handler);
        EXPECT_TRUE(result.ok) << result.error;
        return handler.Stats();
    }
};

TEST_F(TextLogTest, FrameFileLinesDecodeAsKissFramesWithTheirTimes) {
    // The frame holds a FEND and a FESC, which its line has plain and the frame list escaped.
    Bytes frame = testing::WodContent(7, 574000000, testing::kExampleSample);
    frame.erase(frame.begin()); // no KISS command byte in a frame file
    frame[frame.size() - 2] = 0xC0;
    frame[frame.size() - 1] = 0xDB;
    std::string lowerCase = HexText(frame);
    for (char& c : lowerCase) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string text = "2024-09-05 06:24:24|" + HexText(frame) + "\r\n" +
                             "2024-09-05 06:30:00|0A1\n"  // odd length
                             "\n"                         // empty
                             "2024-09-05 06:31:00|00ZZ\n" // not hex
                             "2024-09-05 06:32:00|\n"     // no frame
                             "2024-09-05 24:00:00|00A1\n" // no such hour
                             "2024-09-05 23:60:00|00A1\n" // no such minute
                             "2024-09-05 23:59:60|00A1\n" // no such second
                             "2024-09-05 23:59:59|00A1\n" // the day's last second
                             "2024-09-05 06:33:10|" +
                             lowerCase; // no line end at the end
    testing::WriteBytes(dir_ / "frames.txt", Bytes(text.begin(), text.end()));
    const LogStats stats = Read("frames.txt");
    EXPECT_EQ(stats.framesListed, 3u);
    EXPECT_EQ(stats.linesSkipped, 7u);
    ASSERT_EQ(state_.records.RecordCount(), 58);
    // Without a list to keep them, frames are never escaped: the same records.
    ProgramState unlisted;
    FrameHandler handler(unlisted.frameBuffer, nullptr, unlisted.records);
    ASSERT_TRUE(ReadLog(dir_ / "frames.txt", handler).ok);
    EXPECT_EQ(handler.Stats().framesListed, 3u);
    ASSERT_EQ(unlisted.records.RecordCount(), 58);
    for (const std::int32_t slot : {1, 29, 30, 58}) {
        EXPECT_EQ(unlisted.records.Slot(slot).values, state_.records.Slot(slot).values);
        EXPECT_EQ(unlisted.records.Slot(slot).receivedMs, state_.records.Slot(slot).receivedMs);
    }
    EXPECT_EQ(state_.records.Slot(1).receivedMs, 1725517464000);
    EXPECT_EQ(state_.records.Slot(30).receivedMs, 1725517990000);
    EXPECT_EQ(*state_.records.Slot(1).values[0], 7);
    // Listed as a KISS log would list it: command byte 00, FEND and FESC escaped.
    const std::string line = state_.frameLines.Line(0);
    EXPECT_TRUE(line.starts_with("C0 00 ")) << line;
    EXPECT_TRUE(line.ends_with(" DB DC DB DD C0")) << line;
}

TEST(HexFileLine, HoldsAFrameOnlyInTheExportsExactForm) {
    const std::pair<std::string_view, std::optional<Bytes>> cases[] = {
        {"C0 00 41 C0", Hex("00 41")},
        {"C0 00 41 C0\r", Hex("00 41")},
        {"C0 C0", Bytes{}},
        {"C0 db Dd C0", Hex("DB DD")}, // digits of either case, escapes as they stood
        {"C0 0g C0", std::nullopt},
        {"C0 00 41C0", std::nullopt},
        {"C0 00_41 C0", std::nullopt},
        {"C0 00 41 C1", std::nullopt},
        {"c0 00 c0", std::nullopt},
        {"C0 00 4 C0", std::nullopt},
        {"C0 00 41 C0 ", std::nullopt},
        {"C0", std::nullopt},
        {"", std::nullopt},
    };
    Bytes content = Hex("11 22 33 44 55"); // what an earlier line left
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(std::string(line));
        const bool frame = DecodeHexFileLine(line, content);
        ASSERT_EQ(frame, expected.has_value());
        if (frame) {
            EXPECT_EQ(content, *expected);
        }
    }
}

// Long runs of digit pairs are decoded 32 or sixteen at a time: every byte value in either case
// comes out as one at a time would give it, and a wrong character anywhere, in a pair or in place
// of a blank, in the middle of a run or in what is left after it, fails the whole run.
TEST(HexPairs, EveryByteAndEveryWrongCharacterWhereverItStands) {
    for (const std::size_t stride : {std::size_t{2}, std::size_t{3}}) {
        for (const std::size_t count : {1, 15, 16, 17, 31, 32, 33, 47, 48, 64, 300}) {
            SCOPED_TRACE(std::to_string(stride) + " apart, " + std::to_string(count) + " pairs");
            std::string text;
            Bytes expected;
            for (std::size_t i = 0; i < count; ++i) {
                const auto byte = static_cast<std::uint8_t>(i * 37 + count);
                expected.push_back(byte);
                const char* digits = i % 2 == 0 ? "0123456789ABCDEF" : "0123456789abcdef";
                text += {digits[byte >> 4], digits[byte & 15]};
                if (stride == 3) {
                    text += ' ';
                }
            }
            Bytes out(count);
            ASSERT_TRUE(DecodeHexPairs(text.data(), stride, count, out.data()));
            EXPECT_EQ(out, expected);
            for (std::size_t at = 0; at < text.size(); ++at) {
                for (const char wrong : {'g', 'G', '/', ':', '@', '`', ' ', '\xC0', '\0'}) {
                    std::string broken = text;
                    if (broken[at] == wrong || (wrong == ' ' && at % 3 == 2 && stride == 3)) {
                        continue;
                    }
                    broken[at] = wrong;
                    ASSERT_FALSE(DecodeHexPairs(broken.data(), stride, count, out.data()))
                        << "character " << at << " made " << int{wrong};
                }
            }
        }
    }
}

TEST_F(TextLogTest, AFirstLineWithAnImpossibleTimeOrAByteOrderMarkLosesNothingElse) {
    Bytes frame = testing::WodContent(7, 574000000, testing::kExampleSample);
    frame.erase(frame.begin());
    for (const std::string first : {"2016-12-31 23:59:60|00A1\r\n", "\xEF\xBB\xBF"}) {
        const std::string text = first + "2024-09-05 06:24:24|" + HexText(frame) + "\r\n";
        testing::WriteBytes(dir_ / "frames.txt", Bytes(text.begin(), text.end()));
        state_ = {};
        const LogStats stats = Read("frames.txt");
        EXPECT_EQ(stats.framesListed, 1u) << first;
        EXPECT_EQ(stats.linesSkipped, first.size() > 3 ? 1u : 0u) << first;
        EXPECT_EQ(state_.records.RecordCount(), 29) << first;
    }
}

TEST_F(TextLogTest, KissLogToHexAndBackGivesTheSameFramesAndCsv) {
    samples::SampleLogOptions options;
    options.wodFrames = 4;
    Bytes log = samples::BuildSampleLog(options);
    AppendKissFrame(log, Hex("00 C0 DB 41 DB")); // escapes and a FESC before another byte
    AppendKissFrame(log, {});                    // an empty frame
    testing::WriteBytes(dir_ / "pass.kss", log);
    Read("pass.kss");
    ASSERT_TRUE(WriteHexFile(state_.frameLines, dir_ / "pass.kss", {}).written);
    ASSERT_TRUE(WriteCsvFile(state_.records, dir_ / "pass.kss", {}, '.').written);
    const std::string csv = testing::ReadText(dir_ / "pass.csv");
    const auto lines = testing::AllLines(state_);

    ProgramState again;
    state_ = std::move(again);
    const LogStats stats = Read("pass.hex");
    EXPECT_EQ(stats.linesSkipped, 0u);
    EXPECT_EQ(testing::AllLines(state_), lines);
    ASSERT_TRUE(WriteCsvFile(state_.records, dir_ / "pass.hex", {}, '.').written);
    EXPECT_EQ(testing::ReadText(dir_ / "pass.csv"), csv);
    EXPECT_FALSE(state_.records.Slot(1).receivedMs); // stamps are not in a HEX file
}

TEST(MergeDuplicates, SamplesAndFramesOfSeveralStationsAppearOnce) {
    testing::TempDir dir;
    Bytes otherPort = testing::WodContent(1, 1000, testing::kExampleSample);
    otherPort[0] = 0x10; // the same frame, received on another radio port
    samples::WodSample changed = testing::kExampleSample;
    changed.current = 7;
    // a and b both heard frame 1; b and c hold frame 3 with other values at the same times.
    testing::WriteBytes(dir / "a.kss", testing::WodFrame(1, 1000));
    testing::WriteBytes(dir / "b.kss",
                        Concat({KissFrame(otherPort), testing::WodFrame(3, 5000, changed)}));
    testing::WriteBytes(dir / "c.kss", Concat({testing::WodFrame(3, 5000), Stamp(kStampMs)}));

    struct Case {
        bool merge;
        std::int32_t records;
        std::uint64_t merged, framesMerged, conflicts, frameLines;
    };
    for (const Case& c : {Case{false, 29 * 4, 0, 0, 0, 4}, Case{true, 29 * 3, 29, 1, 29, 3}}) {
        SCOPED_TRACE(c.merge ? "merging" : "not merging");
        ProgramState state;
        LoadOptions options;
        options.mergeDuplicates = c.merge;
        const LoadReport report =
            OpenLogs(state, {dir / "a.kss", dir / "b.kss", dir / "c.kss"}, options);
        EXPECT_EQ(state.records.RecordCount(), c.records);
        EXPECT_EQ(report.stats.recordsMerged, c.merged);
        EXPECT_EQ(report.stats.framesMerged, c.framesMerged);
        EXPECT_EQ(report.stats.recordConflicts, c.conflicts);
        EXPECT_EQ(state.frameLines.Size(), c.frameLines);
    }
}

// With a frame memory the filter knows the last frames only, so that it stays small however long
// a live session runs; without one (a load of logs) it knows every frame.
TEST(MergeDuplicates, AFrameMemoryKeepsTheLastFramesOnly) {
    const auto frame = [](std::uint32_t n) {
        return Bytes{0x00, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
    };
    MergeFilter bounded(3);
    MergeFilter unbounded;
    for (std::uint32_t n = 0; n < 1000; ++n) {
        ASSERT_TRUE(bounded.KeepFrame(frame(n)));
        ASSERT_TRUE(unbounded.KeepFrame(frame(n)));
        ASSERT_LE(bounded.FramesRemembered(), 3u);
    }
    EXPECT_FALSE(bounded.KeepFrame(frame(999)));
    EXPECT_FALSE(bounded.KeepFrame(frame(997)));
    EXPECT_TRUE(bounded.KeepFrame(frame(996))); // forgotten, so listed again
    EXPECT_EQ(bounded.FramesDropped(), 2u);
    EXPECT_EQ(unbounded.FramesRemembered(), 1000u);
    EXPECT_FALSE(unbounded.KeepFrame(frame(0)));
}

// Millions of distinct tiny frames (a hostile log) cost a bounded number of bytes each, however
// the slots grow: frames of up to 8 bytes are kept inline, with no copy, and every one is found.
TEST(MergeDuplicates, EachDistinctFrameCostsABoundedNumberOfBytes) {
    Bytes frame(9, 0x00);
    const auto numbered = [&frame](std::uint32_t n) -> const Bytes& {
        for (std::size_t i = 0; i < 4; ++i) {
            frame[1 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        }
        return frame;
    };
    constexpr std::uint32_t kFrames = 1200000;
    MergeFilter filter;
    std::size_t mostOver = 0; // the most memory beyond the bound, after any frame counted
    for (std::uint32_t n = 0; n < kFrames; ++n) {
        ASSERT_TRUE(filter.KeepFrame(numbered(n))) << n;
        const std::size_t bound =
            MergeFilter::kFrameMemoryBase + MergeFilter::kFrameMemoryPerFrame * (n + 1);
        mostOver = std::max(mostOver,
                            filter.FrameMemoryInUse() - std::min(bound, filter.FrameMemoryInUse()));
    }
    EXPECT_EQ(mostOver, 0u);
    for (const std::uint32_t n : {0u, 1u, 654321u, kFrames - 1}) {
        EXPECT_FALSE(filter.KeepFrame(numbered(n))) << n;
    }
    EXPECT_TRUE(filter.KeepFrame(Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
    EXPECT_EQ(filter.FramesDropped(), 4u);
}

// Frames are told apart by their bytes: two frames of the same hash and length both stay, with
// and without a frame memory, and forgetting one of them keeps the other found.
TEST(MergeDuplicates, FramesOfTheSameHashAndLengthStayApart) {
    const auto sameHash = [](std::span<const std::uint8_t>) -> std::uint64_t { return 42; };
    const Bytes a{0x00, 0x41, 0x42};
    const Bytes b{0x10, 0x41, 0x43};
    const Bytes c{0x00, 0x44, 0x45};
    for (const std::size_t memory : {MergeFilter::kRememberAllFrames, std::size_t{2}}) {
        SCOPED_TRACE(memory);
        MergeFilter filter(memory, sameHash);
        EXPECT_TRUE(filter.KeepFrame(a));
        EXPECT_TRUE(filter.KeepFrame(b));
        EXPECT_FALSE(filter.KeepFrame(Bytes{0x10, 0x41, 0x42})); // a on another port
        EXPECT_FALSE(filter.KeepFrame(b));
        EXPECT_TRUE(filter.KeepFrame(c));
        // With room for two, a is forgotten; b and c are still found past the hole it left.
        EXPECT_EQ(filter.KeepFrame(a), memory == 2);
        EXPECT_FALSE(filter.KeepFrame(c));
        EXPECT_EQ(filter.FramesDropped(), memory == 2 ? 3u : 4u);
    }
}

// A frame remembered by its place in its log is read back from there to be compared: frames of
// the same hash and length but other bytes stay apart, and a log that shrank before its frame was
// read back can no longer vouch for it, so a repeat is kept, never wrongly merged.
TEST(MergeDuplicates, FramesKeptInTheirLogsAreComparedThere) {
    const auto sameHash = [](std::span<const std::uint8_t>) -> std::uint64_t { return 42; };
    const auto frame = [](std::uint8_t port, std::uint8_t last) {
        Bytes content(300, 0x55);
        content[0] = port;
        content.back() = last;
        return content;
    };
    const Bytes a = frame(0x00, 0x01);
    const Bytes b = frame(0x00, 0x02);
    testing::TempDir dir;
    testing::WriteBytes(dir / "a.kss", Concat({KissFrame(a), KissFrame(b)}));
    MergeFilter filter(MergeFilter::kRememberAllFrames, sameHash);
    ASSERT_EQ(filter.AddLog(std::make_shared<ReadableFile>(dir / "a.kss")), 0u);
    EXPECT_TRUE(filter.KeepFrame(a, MergeFilter::FramePlace{0, 1}));
    EXPECT_TRUE(filter.KeepFrame(b, MergeFilter::FramePlace{0, KissFrame(a).size() + 1}));
    EXPECT_FALSE(filter.KeepFrame(frame(0x10, 0x02))); // b on another port
    EXPECT_FALSE(filter.KeepFrame(a));
    EXPECT_TRUE(filter.KeepFrame(frame(0x00, 0x03)));

    testing::WriteBytes(dir / "b.kss", KissFrame(a));
    MergeFilter shrunk;
    ASSERT_EQ(shrunk.AddLog(std::make_shared<ReadableFile>(dir / "b.kss")), 0u);
    EXPECT_TRUE(shrunk.KeepFrame(a, MergeFilter::FramePlace{0, 1}));
    std::filesystem::resize_file(dir / "b.kss", 10);
    EXPECT_TRUE(shrunk.KeepFrame(a));
}

// Logs that repeat frames in runs, with gaps, out of order and within themselves: the filter
// keeps exactly the frames not met before, whichever way it compares them (read back from a log,
// from a piece read ahead, or from a copy), also when many frames share one hash.
TEST(MergeDuplicates, RunsGapsAndRepeatsWithinALogKeepExactlyTheNewFrames) {
    std::mt19937 random(7);
    std::vector<Bytes> pool;
    for (int n = 0; n < 60; ++n) {
        // Long frames are compared in their logs, short ones from copies; no byte needs escaping.
        Bytes content(n % 3 == 0 ? 20 : 300, 0x20);
        content[0] = 0x00;
        content[n % 2 == 0 ? 1 + n % 5 : content.size() - 1] = static_cast<std::uint8_t>(n);
        pool.push_back(content);
    }
    std::vector<std::vector<std::size_t>> logs(4);
    for (std::vector<std::size_t>& log : logs) {
        std::size_t next = random() % pool.size();
        while (log.size() < 400) {
            const unsigned roll = random() % 10;
            next = roll == 0 ? random() % pool.size() : roll == 1 ? next + 3 : next + 1;
            log.push_back(next % pool.size());
        }
    }
    testing::TempDir dir;
    const auto weakHash = [](std::span<const std::uint8_t> bytes) -> std::uint64_t {
        return bytes.size() + (bytes.empty() ? 0 : bytes[0] % 2);
    };
    for (const MergeFilter::FrameHash hash : {&MergeFilter::DefaultFrameHash, +weakHash}) {
        SCOPED_TRACE(hash == &MergeFilter::DefaultFrameHash ? "default hash" : "weak hash");
        MergeFilter filter(MergeFilter::kRememberAllFrames, hash);
        std::set<Bytes> met;
        for (std::size_t l = 0; l < logs.size(); ++l) {
            Bytes log;
            std::vector<std::uint64_t> offsets;
            for (const std::size_t frame : logs[l]) {
                offsets.push_back(log.size() + 1);
                AppendKissFrame(log, pool[frame]);
            }
            const std::string path = dir / ("log" + std::to_string(l) + ".kss");
            testing::WriteBytes(path, log);
            const auto number = filter.AddLog(std::make_shared<ReadableFile>(path));
            ASSERT_TRUE(number);
            for (std::size_t i = 0; i < logs[l].size(); ++i) {
                Bytes content = pool[logs[l][i]];
                const bool isNew = met.insert(content).second;
                content[0] = static_cast<std::uint8_t>(0x10 * l); // the port does not count
                ASSERT_EQ(filter.KeepFrame(content, MergeFilter::FramePlace{*number, offsets[i]}),
                          isNew)
                    << "log " << l << ", frame " << i;
            }
        }
        EXPECT_EQ(filter.FramesRemembered(), met.size());
    }
}

// Past the logs a filter keeps open, frames are copied: the same frame in every one of more logs
// than that is listed once.
// A large log makes room for its frames before they come: the frames remembered before it are
// still found after the room is made, and those of the large log after them.
TEST(MergeDuplicates, FramesRememberedBeforeALargeLogAreStillFound) {
    const auto frame = [](std::uint32_t n) {
        return Bytes{0x00, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                     static_cast<std::uint8_t>(n >> 16)};
    };
    MergeFilter filter;
    for (std::uint32_t n = 0; n < 1000; ++n) {
        ASSERT_TRUE(filter.KeepFrame(frame(n)));
    }
    testing::TempDir dir;
    testing::WriteBytes(dir / "large.kss", Bytes(std::size_t{4} << 20, 0x00));
    ASSERT_TRUE(filter.AddLog(std::make_shared<ReadableFile>(dir / "large.kss")));
    for (std::uint32_t n = 0; n < 3000; ++n) {
        EXPECT_EQ(filter.KeepFrame(frame(n)), n >= 1000) << n;
    }
    EXPECT_EQ(filter.FramesRemembered(), 3000u);
    EXPECT_EQ(filter.FramesDropped(), 1000u);
}

TEST(MergeDuplicates, MoreLogsThanAreKeptOpenMergeAlike) {
    testing::TempDir dir;
    std::vector<std::string> paths;
    for (std::size_t n = 0; n < MergeFilter::kLogsKeptOpen + 5; ++n) {
        paths.push_back(dir / ("log" + std::to_string(1000 + n) + ".kss"));
        testing::WriteBytes(paths.back(), Concat({testing::WodFrame(1, 600),
                                                  testing::WodFrame(2, 600 + 1740 * n)}));
    }
    ProgramState state;
    LoadOptions options;
    options.mergeDuplicates = true;
    const LoadReport report = OpenLogs(state, paths, options);
    EXPECT_EQ(report.stats.framesListed, paths.size() + 1);
    EXPECT_EQ(report.stats.framesMerged, paths.size() - 1);
    EXPECT_EQ(state.records.RecordCount(), static_cast<std::int32_t>(29 * (paths.size() + 1)));
}

// Beyond the table's limit a repeated sample is merged, not dropped: repeated frames count all
// their samples as merged, another frame the samples the table holds.
TEST(MergeDuplicates, RepeatsBeyondTheLimitAreMergedNotDropped) {
    testing::TempDir dir;
    constexpr int kFrames = kMaxRecords / 29 + 1; // the last frame's samples fill the table
    const auto content = [](int n) {
        return testing::WodContent(n, 1000 + 1740 * n, testing::kExampleSample);
    };
    Bytes first;
    Bytes second;
    for (int n = 0; n < kFrames; ++n) {
        Bytes frame = content(n);
        AppendKissFrame(first, frame);
        frame[0] = 0x10; // the same frame on another radio port
        AppendKissFrame(second, frame);
    }
    // Other bytes that the decoder does not read: other frames with the same samples.
    for (const int n : {0, kFrames - 1}) {
        Bytes frame = content(n);
        frame[21] ^= 1;
        AppendKissFrame(second, frame);
    }
    AppendKissFrame(second, content(kFrames)); // new samples
    testing::WriteBytes(dir / "a.kss", first);
    testing::WriteBytes(dir / "b.kss", second);

    ProgramState state;
    LoadOptions options;
    options.mergeDuplicates = true;
    const LoadReport report = OpenLogs(state, {dir / "a.kss", dir / "b.kss"}, options);
    const std::uint64_t beyond = 29 * kFrames - kMaxRecords; // of the last frame
    EXPECT_EQ(state.records.RecordCount(), kMaxRecords);
    EXPECT_EQ(report.stats.framesMerged, std::uint64_t{kFrames});
    EXPECT_EQ(report.stats.recordsMerged, 29u * kFrames + 29 + (29 - beyond));
    EXPECT_EQ(report.stats.recordsDropped, beyond + beyond + 29);
    EXPECT_EQ(report.stats.wodFrames, 2u * kFrames + 3);
}
} // namespace
} // namespace tarvolin
