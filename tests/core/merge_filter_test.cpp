#include "core/merge_filter.h"

#include "core/record_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin {
namespace {

TlmRecord Record(std::int32_t time, double value) {
    TlmRecord record;
    record.time = time;
    record.values[2] = value;
    return record;
}

// Records kept in time order are only entered for look-ups when one comes out of that order or
// is looked for among them: what is kept, merged and counted as a conflict must not depend on it.
TEST(MergeFilter, RecordsOutOfTimeOrderMeetThoseKeptInOrder) {
    struct Step {
        std::int32_t time;
        double value;
        bool kept;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::uint64_t conflicts;
    };
    const std::vector<Case> cases = {
        {"a repeat of the first", {{60, 1, true}, {120, 1, true}, {60, 1, false}}, 0},
        {"a repeat of the last", {{60, 1, true}, {120, 1, true}, {120, 1, false}}, 0},
        {"the last time, other values", {{60, 1, true}, {120, 1, true}, {120, 2, true}}, 1},
        {"in order again after a repeat",
         {{60, 1, true}, {120, 1, true}, {60, 1, false}, {180, 1, true}, {180, 1, false}},
         0},
        {"an earlier new time, then its repeat",
         {{60, 1, true}, {180, 1, true}, {120, 1, true}, {120, 1, false}, {180, 1, false}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordTable table(16);
        MergeFilter filter;
        for (const Step& step : c.steps) {
            TlmRecord* slot = table.NextFreeSlot();
            ASSERT_NE(slot, nullptr);
            *slot = Record(step.time, step.value);
            const bool kept = filter.KeepRecord(*slot, table.RecordCount() + 1, table);
            EXPECT_EQ(kept, step.kept) << step.time << " " << step.value;
            if (kept) {
                table.CommitNext();
            }
        }
        EXPECT_EQ(filter.Conflicts(), c.conflicts);
    }
}

// A sample that finds the table full is merged when the table holds it, also when every record
// came in time order.
TEST(MergeFilter, AFullTableOfRecordsInOrderHoldsThem) {
    RecordTable table(3);
    MergeFilter filter;
    for (const std::int32_t time : {60, 120, 180}) {
        *table.NextFreeSlot() = Record(time, 1);
        ASSERT_TRUE(filter.KeepRecord(Record(time, 1), table.RecordCount() + 1, table));
        table.CommitNext();
    }
    EXPECT_FALSE(filter.MayHoldTime(0));
    EXPECT_FALSE(filter.MayHoldTime(240));
    EXPECT_FALSE(filter.HoldsRecord(Record(240, 1), table));
    EXPECT_TRUE(filter.MayHoldTime(120));
    EXPECT_TRUE(filter.HoldsRecord(Record(120, 1), table));
    EXPECT_FALSE(filter.HoldsRecord(Record(120, 2), table));
    EXPECT_FALSE(filter.HoldsRecord(Record(150, 1), table));
    EXPECT_TRUE(filter.HoldsRecord(Record(60, 1), table));
    EXPECT_TRUE(filter.HoldsRecord(Record(180, 1), table));
}

} // namespace
} // namespace tarvolin
