// The archive's texts: range times, the location as messages show it, the name of its files, and
// the coverage of a day.
#include "archive/archive_store.h"
#include "archive/archive_time.h"
#include "archive/coverage.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(ArchiveTexts, RangeTimes) {
    struct Case {
        const char* text;
        bool endOfDay;
        std::optional<std::int32_t> seconds;
    } const cases[] = {
        {"2000-01-01", false, 0},
        {"2000-01-01", true, 86399},
        {"2018-03-10T12:26:40Z", false, 574000000},
        {"2018-03-10T12:26:40", true, 574000000},
        {"2018-03-10 12:26", false, 573999960},
        {"1999-12-31T23:59:59Z", false, 0}, // before the mission: its start
        {"2100-01-01", false, 2147483647},  // beyond a sample's times: their end
        {"2018-02-29", false, std::nullopt},
        {"2018-03-10T24:00:00Z", false, std::nullopt},
        {"2018-03-10T12:26:40+01:00", false, std::nullopt},
        {"2018-3-10", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseRangeTime(c.text, c.endOfDay), c.seconds) << c.text;
    }
}

TEST(ArchiveTexts, LocationsAndFileNames) {
    struct Case {
        const char* location;
        const char* shown;
        const char* stem;
    } const cases[] = {
        {"/data/mission.db", "/data/mission.db", "mission"},
        {"mission.2018.sqlite", "mission.2018.sqlite", "mission"},
        {".hidden", ".hidden", "archive"},
        {"postgresql://team@db.example.org/tarvolin", "postgresql://team@db.example.org/tarvolin",
         "tarvolin"},
        {"postgresql://team:s3cr@t:x@db.example.org:5432/tv?sslmode=require",
         "postgresql://team:***@db.example.org:5432/tv?sslmode=require", "tv"},
        {"postgres://h/db?user=me&password=p%40ss&x=1", "postgres://h/db?user=me&password=***&x=1",
         "db"},
        {"postgresql://h", "postgresql://h", "archive"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocationForMessages(c.location), c.shown) << c.location;
        EXPECT_EQ(ArchiveExportStem(c.location), c.stem) << c.location;
    }
}

TEST(ArchiveTexts, CoverageOfDaysCutByTheRange) {
    Coverage coverage(574000000 - 60, 574000000 + 86400); // 12:25:40 to the next day's 12:26:40
    for (int minute = 0; minute < 20; ++minute) {
        coverage.Add(574000000 + 60 * minute);
    }
    coverage.Add(574000000 + 60 * 31); // 11 minutes after the last: a gap
    coverage.Add(574000000 + 60 * 41); // 10 minutes after: none
    EXPECT_EQ(coverage.DayLines(),
              (std::vector<std::string>{
                  "2018-03-10: 22 of 695 minutes with a sample; gaps over 10 minutes: 12:46-12:57 "
                  "(11 min), 13:08-24:00 (652 min)",
                  "2018-03-11: 0 of 747 minutes with a sample; gaps over 10 minutes: 00:00-12:27 "
                  "(747 min)"}));
}

} // namespace
} // namespace tarvolin
