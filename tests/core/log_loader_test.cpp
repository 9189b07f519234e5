/*
 * Checks that log paths sort in ascending order regardless of case, and that OpenLogs reads the
 * chosen logs in that sorted order into one ProgramState table. The fixture writes two small logs
 * into a temporary folder, with B.kss holding the earlier frame time, so the records of a.kss land
 * first. The tests check the beforeLog, afterLog and progress callbacks of LoadOptions and the
 * fields of LoadReport. They also check that a second open replaces the table and frame list, that
 * an unreadable log ends the load, and that a progress callback can stop it.
 */
#include "core/log_loader.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(SortLogPaths, AscendingWithoutRegardToCase) {
    EXPECT_EQ(SortLogPaths({"/l/c.kss", "/l/A.kss", "/l/b.kss"}),
              (std::vector<std::string>{"/l/A.kss", "/l/b.kss", "/l/c.kss"}));
    // When two paths differ only in case, the upper-case one comes first, as B.kss before b.kss;
    // a.kss precedes a_.kss because '.' sorts below '_'.
    EXPECT_EQ(SortLogPaths({"/l/b.kss", "/l/B.kss", "/l/a_.kss", "/l/a.kss"}),
              (std::vector<std::string>{"/l/a.kss", "/l/a_.kss", "/l/B.kss", "/l/b.kss"}));
}

class OpenLogsTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    ProgramState state_;

    void SetUp() override {
        // b.kss holds the earlier time, so sorted reading puts later records first.
        testing::WriteBytes(dir_ / "a.kss", testing::WodFrame(1, 2000000));
        // The trailing C0 00 41 C0 adds a second, short frame, so B.kss lists two frames but
        // stores only the 29 records of its one WOD frame.
        testing::WriteBytes(dir_ / "B.kss", testing::Concat({testing::WodFrame(2, 1000000),
                                                             testing::Hex("C0 00 41 C0")}));
    }
};

TEST_F(OpenLogsTest, ReadsTheSortedChoiceIntoOneTable) {
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, LogStats>> found;
    LoadOptions options;
    options.beforeLog = [&](const std::string& path) {
        seen.push_back(path);
        return true;
    };
    options.afterLog = [&](const std::string& path, const LogStats& stats, const LogReadResult&) {
        found.emplace_back(path, stats);
    };
    const LoadReport report = OpenLogs(state_, {dir_ / "B.kss", dir_ / "a.kss"}, options);
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(report.logsRead, 2);
    // The paths were passed as B then a, but beforeLog sees them in sorted order.
    EXPECT_EQ(seen, (std::vector<std::string>{dir_ / "a.kss", dir_ / "B.kss"}));
    // Each log reports its own findings, call signs included.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].first, dir_ / "B.kss");
    EXPECT_EQ(found[1].second.framesListed, 2u);
    EXPECT_EQ(found[1].second.recordsStored, 29u);
    ASSERT_TRUE(found[1].second.lastCallSigns);
    EXPECT_EQ(CallSignsText(*found[1].second.lastCallSigns), "TRV1   -> CQ    ");
    // The current log path names the last log read.
    EXPECT_EQ(state_.currentLogPath, dir_ / "B.kss");
    // 58 is 29 records from each log's single WOD frame.
    EXPECT_EQ(state_.records.RecordCount(), 58);
    // Slot 1 holds a.kss's first record because a.kss is read first, although its time is later.
    EXPECT_EQ(state_.records.Slot(1).time, 2000000);
    // Three frame lines: one from a.kss and two from B.kss.
    EXPECT_EQ(state_.frameLines.Size(), 3u);
    const auto range = RecordTimeRange(state_.records);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 1000000);
    // A frame's 29 samples lie 60 seconds apart, so the last one is 28 × 60 = 1680 seconds after
    // the first.
    EXPECT_EQ(range->second, 2000000 + 1680);
}

TEST_F(OpenLogsTest, ASecondOpenReplacesTheTableAndItsFrames) {
    OpenLogs(state_, {dir_ / "a.kss", dir_ / "B.kss"});
    // The second call starts from an empty table rather than adding to the first load.
    OpenLogs(state_, {dir_ / "a.kss"});
    EXPECT_EQ(state_.records.RecordCount(), 29);
    EXPECT_EQ(state_.frameLines.Size(), 1u);
    EXPECT_EQ(state_.currentLogPath, dir_ / "a.kss");
}

TEST_F(OpenLogsTest, StopsAtALogThatCannotBeReadKeepingTheOnesBefore) {
    const LoadReport report =
        OpenLogs(state_, {dir_ / "B.kss", dir_ / "a.kss", dir_ / "aa-gone.kss"});
    EXPECT_TRUE(report.failed);
    EXPECT_EQ(report.failedPath, dir_ / "aa-gone.kss");
    EXPECT_FALSE(report.reason.empty());
    EXPECT_EQ(report.logsRead, 1);
    // The current log path is set to the failing log even though nothing was read from it.
    EXPECT_EQ(state_.currentLogPath, dir_ / "aa-gone.kss");
    EXPECT_EQ(state_.records.RecordCount(), 29);
}

TEST_F(OpenLogsTest, ProgressIsReportedPerPieceAndCanStopTheLoad) {
    // About 3 MB of frames: three pieces; stopping after the first keeps its frames only.
    const testing::Bytes frame = testing::WodFrame(1, 1000);
    testing::Bytes log;
    // Whole frames are appended until the log reaches at least 3,000,000 bytes.
    while (log.size() < 3'000'000) {
        log.insert(log.end(), frame.begin(), frame.end());
    }
    testing::WriteBytes(dir_ / "0-big.kss", log);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    int afterLogs = 0;
    LoadOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        seen.emplace_back(done, total);
        // Returning false asks the load to stop, so progress is reported exactly once, after the
        // first 1 MiB piece.
        return false;
    };
    options.afterLog = [&](const std::string&, const LogStats&, const LogReadResult&) {
        ++afterLogs;
    };
    // 0-big.kss sorts before a.kss, so the stop happens before a.kss is reached.
    const LoadReport report = OpenLogs(state_, {dir_ / "0-big.kss", dir_ / "a.kss"}, options);
    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(report.failed);
    // afterLog still runs once, for the log that was stopped.
    EXPECT_EQ(afterLogs, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(std::uint64_t{1} << 20, std::uint64_t{log.size()}));
    // The whole frames of the first mebibyte; the frame across its end is dropped, a.kss is
    // not read.
    const auto wholeFrames = static_cast<std::int32_t>((std::size_t{1} << 20) / frame.size());
    EXPECT_EQ(state_.frameLines.Size(), static_cast<std::size_t>(wholeFrames));
    EXPECT_EQ(state_.currentLogPath, dir_ / "0-big.kss");
}

TEST(RecordTimeRange, EmptyTableHasNoRange) {
    EXPECT_FALSE(RecordTimeRange(RecordTable{}));
}

} // namespace
} // namespace tarvolin
