#include "core/log_loader.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(SortLogPaths, AscendingWithoutRegardToCase) {
    EXPECT_EQ(SortLogPaths({"/l/c.kss", "/l/A.kss", "/l/b.kss"}),
              (std::vector<std::string>{"/l/A.kss", "/l/b.kss", "/l/c.kss"}));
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
        testing::WriteBytes(dir_ / "B.kss", testing::Concat({testing::WodFrame(2, 1000000),
                                                             testing::Hex("C0 00 41 C0")}));
    }
};

TEST_F(OpenLogsTest, ReadsTheSortedChoiceIntoOneTable) {
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, LogStats>> found;
    const LoadReport report =
        OpenLogs(state_, {dir_ / "B.kss", dir_ / "a.kss"},
                 {.beforeLog =
                      [&](const std::string& path) {
                          seen.push_back(path);
                          return true;
                      },
                  .afterLog = [&](const std::string& path,
                                  const LogStats& stats) { found.emplace_back(path, stats); }});
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(report.logsRead, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{dir_ / "a.kss", dir_ / "B.kss"}));
    // Each log reports its own findings, call signs included.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].first, dir_ / "B.kss");
    EXPECT_EQ(found[1].second.framesListed, 2u);
    EXPECT_EQ(found[1].second.recordsStored, 29u);
    ASSERT_TRUE(found[1].second.lastCallSigns);
    EXPECT_EQ(CallSignsText(*found[1].second.lastCallSigns), "TRV1   -> CQ    ");
    EXPECT_EQ(state_.currentLogPath, dir_ / "B.kss");
    EXPECT_EQ(state_.records.RecordCount(), 58);
    EXPECT_EQ(state_.records.Slot(1).time, 2000000);
    EXPECT_EQ(state_.frameLines.Size(), 3u);
    const auto range = RecordTimeRange(state_.records);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 1000000);
    EXPECT_EQ(range->second, 2000000 + 1680);
}

TEST_F(OpenLogsTest, ASecondOpenResetsTheTableButFrameLinesAccumulate) {
    OpenLogs(state_, {dir_ / "a.kss", dir_ / "B.kss"});
    OpenLogs(state_, {dir_ / "a.kss"});
    EXPECT_EQ(state_.records.RecordCount(), 29);
    EXPECT_EQ(state_.frameLines.Size(), 4u);
    EXPECT_EQ(state_.currentLogPath, dir_ / "a.kss");
}

TEST_F(OpenLogsTest, StopsAtALogThatCannotBeReadKeepingTheOnesBefore) {
    const LoadReport report =
        OpenLogs(state_, {dir_ / "B.kss", dir_ / "a.kss", dir_ / "aa-gone.kss"});
    EXPECT_TRUE(report.failed);
    EXPECT_EQ(report.failedPath, dir_ / "aa-gone.kss");
    EXPECT_FALSE(report.reason.empty());
    EXPECT_EQ(report.logsRead, 1);
    EXPECT_EQ(state_.currentLogPath, dir_ / "aa-gone.kss");
    EXPECT_EQ(state_.records.RecordCount(), 29);
}

TEST(RecordTimeRange, EmptyTableHasNoRange) {
    EXPECT_FALSE(RecordTimeRange(RecordTable{}));
}

} // namespace
} // namespace tarvolin
