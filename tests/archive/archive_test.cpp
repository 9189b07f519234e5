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
        std::optional<std::int64_t> seconds;
    } const cases[] = {
        {"2000-01-01", false, 0},
        {"2000-01-01", true, 86399},
        {"2018-03-10T12:26:40Z", false, 574000000},
        {"2018-03-10T12:26:40", true, 574000000},
        {"2018-03-10 12:26", false, 573999960},
        {"1999-12-31T23:59:59Z", false, -1}, // before the mission: said, not its start
        {"1970-01-01", true, -946598401},
        {"2100-01-01", false, 2147483647}, // beyond a sample's times: their end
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
        // As the server's library reads it, a "#" or "?" before the "@" is the password's.
        {"postgresql://hashpw:Ab#cd?ef@db.example.org/tv",
         "postgresql://hashpw:***@db.example.org/tv", "tv"},
        {"postgresql://u:p@ss@db.example.org:5432/tv?password=x&sslmode=require",
         "postgresql://u:***@db.example.org:5432/tv?password=***&sslmode=require", "tv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocationForMessages(c.location), c.shown) << c.location;
        EXPECT_EQ(ArchiveExportStem(c.location), c.stem) << c.location;
    }
}

// Whether an address must not be remembered and is warned of: a password in any place.
TEST(ArchiveTexts, AddressesThatHoldAPassword) {
    const std::pair<const char*, bool> cases[] = {
        {"postgresql://station@db.example.org/tarvolin", false},
        {"postgresql://db.example.org:5432/tarvolin", false},
        {"postgresql://station:@db.example.org/tarvolin", false},
        {"postgresql://station:#x@db.example.org/tarvolin", true},
        {"postgresql://station:?x@db.example.org/tarvolin", true},
        {"postgres://h/db?user=me&password=p%40ss", true},
        {"/data/password=x.db", false},
    };
    for (const auto& [location, holds] : cases) {
        EXPECT_EQ(LocationHoldsPassword(location), holds) << location;
    }
}

// A server's message may hold the address, or the password alone, in any of its written forms;
// each goes whole, the longest first (the decoded "a%2" lies inside the written "a%252").
TEST(ArchiveTexts, MessagesNameNeitherTheAddressNorThePassword) {
    struct Case {
        const char* location;
        const char* text;
        const char* shown;
    } const cases[] = {
        {"postgresql://me:a%252@h/db", "no: postgresql://me:a%252@h/db",
         "no: postgresql://me:***@h/db"},
        {"postgresql://me:a%252@h/db", "password a%252 refused", "password *** refused"},
        {"postgresql://me:a%252@h/db", "password a%2 refused", "password *** refused"},
        {"postgresql://hashpw:Ab#cd?ef@h/db", "host \"Ab#cd?ef@h\" unknown",
         "host \"***@h\" unknown"},
        {"postgresql://me:s%2Fx@h/db", "s/x, s%2fx and s%2Fx", "***, *** and ***"},
        {"postgresql://me@h/db", "role me refused", "role me refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithoutLocationPassword(c.text, c.location), c.shown) << c.text;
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
