/*
 * Checks the text forms of times and values, and the slot rules of RecordTable. Record times are
 * seconds from 01.01.2000 and print as day.month.year, with an empty text outside the years 100 to
 * 9999. Reception times are milliseconds from the Unix epoch and print in UTC. ValueText is
 * compared against std::to_chars in fixed form with two decimals, over every byte of each channel
 * formula and over many random doubles. The table tests cover slots 0 to capacity, appends past
 * capacity, SetCapacity emptying the table, and the overwrite-oldest mode restored to arrival
 * order.
 */
#include "core/record_table.h"
#include "core/record_texts.h"
#include "core/time_text.h"
#include "core/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>

namespace tarvolin {
namespace {

TEST(RecordTimeText, FormsDayMonthYearAndTimeOfDayAtTheLimits) {
    // Second 0 is midnight of 01.01.2000, and negative seconds reach back into 1999. Day 59 is 29
    // February, because 2000 is a leap year. The last two cases are the int32 limits.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "01.01.2000 00:00:00"},          {86399, "01.01.2000 23:59:59"},
        {86400, "02.01.2000 00:00:00"},      {-1, "31.12.1999 23:59:59"},
        {1680, "01.01.2000 00:28:00"},       {574000000, "10.03.2018 12:26:40"},
        {59 * 86400, "29.02.2000 00:00:00"}, {60 * 86400, "01.03.2000 00:00:00"},
        {2147483647, "19.01.2068 03:14:07"}, {-2147483648LL, "13.12.1931 20:45:52"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(RecordTimeText(seconds), text) << seconds;
    }
    EXPECT_EQ(TimeOfDayText(574000000), "12:26:40");
}

TEST(RecordTimeText, EmptyOutsideTheYearsADateCanHold) {
    // 2^50 seconds lies far past year 9999, so each form returns an empty text rather than a
    // wrapped date.
    EXPECT_EQ(RecordTimeText(std::int64_t{1} << 50), "");
    EXPECT_EQ(RecordTimeText(-(std::int64_t{1} << 50)), "");
    EXPECT_EQ(TimeOfDayText(std::int64_t{1} << 50), "");
    // The first and last second of the years 100 to 9999, and one second beyond each.
    EXPECT_EQ(RecordTimeText(-59958144000), "01.01.0100 00:00:00");
    EXPECT_EQ(RecordTimeText(-59958144001), "");
    EXPECT_EQ(RecordTimeText(252455615999), "31.12.9999 23:59:59");
    EXPECT_EQ(RecordTimeText(252455616000), "");
    EXPECT_EQ(RecordTimeText(std::numeric_limits<std::int64_t>::min()), "");
    EXPECT_EQ(RecordTimeText(std::numeric_limits<std::int64_t>::max()), "");
}

TEST(ReceptionTimeText, UtcToTheSecondOrUnknown) {
    // Milliseconds before the epoch round down to the earlier second: both -1 and -1000 show
    // 23:59:59. The int64 extremes count as unknown.
    const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
        {1725517464999, "received 05.09.2024 06:24:24 UTC"},
        {0, "received 01.01.1970 00:00:00 UTC"},
        {-1, "received 31.12.1969 23:59:59 UTC"},
        {-1000, "received 31.12.1969 23:59:59 UTC"},
        {std::nullopt, "reception time unknown"},
        {std::numeric_limits<std::int64_t>::max(), "reception time unknown"},
        {std::numeric_limits<std::int64_t>::min(), "reception time unknown"},
    };
    for (const auto& [receivedMs, text] : cases) {
        // value_or(-7) only supplies a printable number for the failure message when the time is
        // absent.
        EXPECT_EQ(ReceptionTimeText(receivedMs), text) << receivedMs.value_or(-7);
    }
}

// The machine-readable forms: a reception time to the millisecond for JSON Lines and a server,
// a record's time, a frame file line's time and a recording's name.
TEST(TimeTexts, MachineFormsAtTheEdgesOfASecondADayAndTheEpoch) {
    // -1 ms prints .999 of the previous second, showing that milliseconds are floored rather than
    // truncated toward zero.
    const std::pair<std::int64_t, const char*> receptions[] = {
        {1725517464123, "2024-09-05T06:24:24.123Z"},
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {-1000, "1969-12-31T23:59:59.000Z"},
        {951868799999, "2000-02-29T23:59:59.999Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
        {-62135596800000, "0001-01-01T00:00:00.000Z"},
    };
    for (const auto& [ms, text] : receptions) {
        EXPECT_EQ(IsoUtcMilliseconds(ms), text) << ms;
    }
    // The minute form is yyyymmdd-hhmm in UTC.
    EXPECT_EQ(UtcMinuteText(1725517464123), "20240905-0624");
    EXPECT_EQ(UtcMinuteText(-1), "19691231-2359");
    EXPECT_EQ(UtcTimeOfDayText(1725517464999), "06:24:24");
    EXPECT_EQ(IsoMissionTime(574000000), "2018-03-10T12:26:40Z");
    // IsoMissionTime counts from 2000, so -1 is the last second of 1999.
    EXPECT_EQ(IsoMissionTime(-1), "1999-12-31T23:59:59Z");
    EXPECT_EQ(IsoMissionTime(-2147483648), "1931-12-13T20:45:52Z");
    EXPECT_EQ(FrameFileTimeText(574000000), "2018-03-10 12:26:40");
    EXPECT_EQ(FrameFileTimeText(-86400), "1999-12-31 00:00:00");
}

TEST(RecordTable, FreshSlotsAreEmptyAndOnlySlots0To50000Exist) {
    const auto table = std::make_unique<RecordTable>();
    EXPECT_EQ(table->RecordCount(), 0);
    // Slot 0 exists as well, although counted records start at slot 1.
    for (const std::int32_t slot : {0, 1, 25000, 50000}) {
        const TlmRecord& record = table->Slot(slot);
        EXPECT_EQ(record.time, 0) << slot;
        for (const auto& value : record.values) {
            EXPECT_FALSE(value.has_value()) << slot;
        }
    }
    EXPECT_THROW(table->Slot(-1), std::out_of_range);
    EXPECT_THROW(table->Slot(50001), std::out_of_range);
}

TEST(RecordTable, ACapacityOfItsOwnHoldsThatManyAndChangingItEmptiesTheTable) {
    RecordTable table(3);
    TlmRecord record;
    for (std::int32_t n = 1; n <= 4; ++n) {
        record.time = n;
        // Append reports false once the table is full: records 1 to 3 fit, and the fourth is
        // refused.
        EXPECT_EQ(table.Append(record), n <= 3) << n;
    }
    EXPECT_EQ(table.RecordCount(), 3);
    // With a capacity of 3, only slots 0 to 3 exist.
    EXPECT_THROW(table.Slot(4), std::out_of_range);
    table.SetCapacity(5);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.Capacity(), 5);
    // After SetCapacity(5), slot 5 exists and is empty.
    EXPECT_EQ(table.Slot(5).time, 0);
    for (std::int32_t n = 1; n <= 6; ++n) {
        EXPECT_EQ(table.Append(record), n <= 5) << n;
    }
}

TEST(RecordTable, KeepingTheNewestHoldsTheLastCapacityRecordsInTheOrderTheyCame) {
    // Fewer than, as many as, and more than the table holds, also several times over.
    for (const std::int32_t count : {2, 3, 4, 7, 9}) {
        RecordTable table(3);
        TlmRecord record;
        for (std::int32_t n = 1; n <= count; ++n) {
            record.time = n;
            table.AppendOverOldest(record);
        }
        table.KeepNewestInOrder();
        ASSERT_EQ(table.RecordCount(), std::min(count, 3)) << count;
        for (std::int32_t slot = 1; slot <= table.RecordCount(); ++slot) {
            // With count 7, three records remain: slot 1 holds time 5 and slot 3 holds time 7.
            EXPECT_EQ(table.Slot(slot).time, count - table.RecordCount() + slot) << count;
        }
        // After Reset, the next overwrite goes to slot 1, whatever position the earlier writes had
        // reached.
        table.Reset(); // starts again from the first slot
        record.time = 100;
        table.AppendOverOldest(record);
        table.KeepNewestInOrder();
        EXPECT_EQ(table.Slot(1).time, 100) << count;
    }
}

TEST(ValueText, TwoDecimalsWithTheGivenSeparator) {
    // Each case gives the value, then its text with a point, then its text with a comma.
    const std::tuple<double, const char*, const char*> cases[] = {
        {575, "575.00", "575,00"},
        {2.008, "2.01", "2,01"},
        {-2470.5882352941, "-2470.59", "-2470,59"},
        {-15, "-15.00", "-15,00"},
        {0, "0.00", "0,00"},
        {0.25, "0.25", "0,25"},
        {1234567, "1234567.00", "1234567,00"},
    };
    for (const auto& [value, point, comma] : cases) {
        EXPECT_EQ(ValueText(value, '.'), point);
        EXPECT_EQ(ValueText(value, ','), comma);
    }
}

// Every value reads as printf("%.2f") would write it: rounded from the double's exact binary
// value, a tie to the even neighbour, the sign kept when it rounds to zero.
TEST(ValueText, RoundsTheExactBinaryValueAsPrintfDoes) {
    const std::pair<double, const char*> cases[] = {
        {0.125, "0.12"}, // an exact tie goes to the even neighbour
        {0.375, "0.38"},
        {2.675, "2.67"}, // 2.67499999...
        {1.005, "1.00"},
        {0.005, "0.01"}, // 0.00500000000000000010...
        {0.49999999999999994, "0.50"},
        {-0.001, "-0.00"},
        {-0.0, "-0.00"},
        {5e-324, "0.00"},
        {0.0049999999999999, "0.00"},
        {999.995, "1000.00"}, // 999.99500000000000455...
        {-2470.5882352941, "-2470.59"},
        {999999999999999.875, "999999999999999.88"},
        {1e15, "1000000000000000.00"},
        {-1e20, "-100000000000000000000.00"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ValueText(value, '.'), text) << value;
    }
    for (const double value :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(ValueText(value, '.'), "");
    }
    // Every channel's values as the decoder forms them, and random doubles of every size.
    const auto reference = [](double value) {
        // 400 characters hold the fixed form of any value tried here; the random magnitudes reach
        // at most 2^49.
        char text[400];
        return std::string(
            text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr);
    };
    for (int byte = 0; byte < 256; ++byte) {
        // The four channel formulas for voltage, current, FIPEX current and temperature, each
        // applied to every byte from 0 to 255.
        for (const double value : {byte / 125.0 + 2, 1000 * (byte / 34.0 - 2.5),
                                   1000 * (byte / 40.0), byte * 0.25 - 15}) {
            ASSERT_EQ(ValueText(value, '.'), reference(value)) << byte;
        }
    }
    // The fixed seed makes every run test the same doubles.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // The magnitudes run from 2^-70 to 2^49, so values range from far below a hundredth to
        // fifteen digits.
        const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 120) - 70);
        const double value = std::uniform_real_distribution<double>(-magnitude, magnitude)(random);
        ASSERT_EQ(ValueText(value, '.'), reference(value)) << value;
        // A value rounded to hundredths, plus 0.005, sits at or next to a rounding tie.
        const double hundredths = std::round(value * 100) / 100; // near the ties
        ASSERT_EQ(ValueText(hundredths + 0.005, '.'), reference(hundredths + 0.005)) << value;
    }
}

TEST(RecordDisplayTexts, SequenceWholeModeNamedOthersAsValues) {
    TlmRecord record;
    // Sequence and mode print as whole numbers and names; the rest print with two decimals, so
    // mode 0 reads SAFE.
    record.values = {16383, 0, 2.008, -2470.5882352941, 100, 0, 10, 0, -15};
    RecordTexts texts = RecordDisplayTexts(record, ',');
    EXPECT_EQ(texts, (RecordTexts{"16383", "SAFE", "2,01", "-2470,59", "100,00", "0,00", "10,00",
                                  "0,00", "-15,00"}));
    record.values[1] = 1;
    EXPECT_EQ(RecordDisplayTexts(record, '.')[1], "NORM");
    record.values[1] = 2; // any other mode shows its number, never an earlier record's text
    EXPECT_EQ(RecordDisplayTexts(record, '.')[1], "2");
    // A record with no values gives a default RecordTexts.
    EXPECT_EQ(RecordDisplayTexts(TlmRecord{}, '.'), RecordTexts{});
}

} // namespace
} // namespace tarvolin
