// Limits files as a mission's team writes them, and records checked against them.
#include "core/limit_runs.h"
#include "core/limit_watch.h"
#include "core/limits.h"
#include "export/json_lines.h"
#include "test_support.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

constexpr int kVoltage = 2;
constexpr int kBatteryTemp = 8;

const char* const kGoodFile = "# channel            low-alarm  low-warn  high-warn  high-alarm\n"
                              "battery_voltage_v    3.30       3.50      4.20       4.30\n"
                              "\n"
                              "battery_temp_c\t-10 0 40 50   # the cell's own sensor\r\n"
                              "eps_temp_c           -          -20       60         -\n";

Limits GoodLimits() {
    const LimitsReading reading = ParseLimits(kGoodFile, "team.limits");
    EXPECT_EQ(reading.error, "");
    return reading.limits.value_or(Limits{});
}

TEST(LimitsFile, ValuesOnALimitAreInsideItAndNoneMeansNoLimit) {
    const Limits limits = GoodLimits();
    struct Case {
        int channel;
        double value;
        LimitLevel level;
    };
    const Case cases[] = {
        {kVoltage, 3.29, LimitLevel::AlarmLow},
        {kVoltage, 3.30, LimitLevel::WarningLow},
        {kVoltage, 3.49, LimitLevel::WarningLow},
        {kVoltage, 3.50, LimitLevel::Inside},
        {kVoltage, 4.20, LimitLevel::Inside},
        {kVoltage, 4.21, LimitLevel::WarningHigh},
        {kVoltage, 4.30, LimitLevel::WarningHigh},
        {kVoltage, 4.31, LimitLevel::AlarmHigh},
        {kBatteryTemp, -10.5, LimitLevel::AlarmLow},
        {kBatteryTemp, 50, LimitLevel::WarningHigh},
        {7, -100, LimitLevel::WarningLow},
        {7, 1000, LimitLevel::WarningHigh},
        {0, -1e9, LimitLevel::Inside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(limits.Check(c.channel, c.value), c.level) << c.channel << " " << c.value;
    }
    EXPECT_EQ(limits.Of(kVoltage).texts[0], "3.30");
    EXPECT_FALSE(limits.Empty());
}

TEST(LimitsFile, ABadLineIsNamedByFileAndLineWithWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"# c\nbattery_volts 3 3 4 4\n", "f:2: \"battery_volts\" is not a channel; the channels "
                                         "are sequence, mode, battery_voltage_v,"},
        {"battery_voltage_v 3,30 3.5 4.2 4.3\n", "f:1: the low alarm \"3,30\" is not a number"},
        {"battery_voltage_v 3.3 3.5 4.2 4.3 5\n", "f:1: too many fields"},
        {"battery_voltage_v 3.3 3.5 4.2\n", "f:1: too few fields"},
        {"battery_voltage_v 3.3 3.5 nan 4.3\n", "f:1: the high warning \"nan\" is not a number"},
        {"battery_voltage_v 3.5 3.3 4.2 4.3\n", "f:1: the low warning 3.3 is below the low alarm "
                                                "3.5; the limits go low alarm ≤ low warning"},
        {"eps_temp_c - 60 - 50\n", "f:1: the high alarm 50 is below the low warning 60"},
        {"mode - - 1 2\n\nmode - - 1 3\n", "f:3: mode was given on line 1 already"},
    };
    for (const Case& c : cases) {
        const LimitsReading reading = ParseLimits(c.text, "f");
        EXPECT_FALSE(reading.limits) << c.text;
        EXPECT_EQ(reading.error.substr(0, std::string(c.error).size()), c.error) << reading.error;
    }
}

// A file that gives no channel a limit checks nothing: taken silently, it would pass off an
// empty or wrong file as "every record is inside its limits".
TEST(LimitsFile, AFileThatGivesNoLimitIsRefused) {
    for (const char* text : {"", "\n\n", "# nothing yet\n\n", "\xEF\xBB\xBF",
                             "battery_voltage_v - - - -\nmode - - - -   # none yet\n"}) {
        const LimitsReading reading = ParseLimits(text, "f");
        EXPECT_FALSE(reading.limits) << text;
        EXPECT_TRUE(reading.error.starts_with("f: holds no limits")) << reading.error;
    }
}

// A byte-order mark before the first line is no part of it; the file's text that a message
// shows has its control characters escaped, so that a published file cannot drive the terminal.
TEST(LimitsFile, AByteOrderMarkIsSkippedAndControlCharactersAreShownEscaped) {
    const LimitsReading marked = ParseLimits(std::string("\xEF\xBB\xBF") + kGoodFile, "f");
    ASSERT_TRUE(marked.limits) << marked.error;
    EXPECT_EQ(*marked.limits, GoodLimits());
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"\x1B]0;owned\x07mode - - 1 2\n", "f:1: \"\\x1B]0;owned\\x07mode\" is not a channel"},
        {"mode \x1B[2J - 1 2\n", "f:1: the low alarm \"\\x1B[2J\" is not a number"},
        {"mode - \xC2\x9B"
         "2J 1 2\n",
         "f:1: the low warning \"\\xC2\\x9B2J\" is not a number"},
        {"mode - - 1\x7F 2\n", "f:1: the high warning \"1\\x7F\" is not a number"},
        {"m\xC3\xB6"
         "de - - 1 2\n",
         "f:1: \"m\xC3\xB6"
         "de\" is not a channel"}, // UTF-8 stays
        {"\xEF\xBB\xBF\xEF\xBB\xBFmode - - 1 2\n", "f:1: \"\xEF\xBB\xBFmode\" is not a channel"},
    };
    for (const Case& c : cases) {
        const LimitsReading reading = ParseLimits(c.text, "f");
        EXPECT_FALSE(reading.limits);
        EXPECT_TRUE(reading.error.starts_with(c.error)) << reading.error;
    }
}

// Only a regular file is read as limits, and never waited for: a device or a folder named as the
// limits file is refused (a FIFO too, which the tool's own tests show without a writer).
TEST(LimitsFile, OnlyARegularFileIsRead) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "limits");
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/null", "/dev/null is not a limits file: it is not a regular file"},
        {dir / "limits", dir / "limits" + " is not a limits file: it is a folder"},
    };
    for (const auto& [path, error] : cases) {
        const LimitsReading reading = ReadLimitsFile(path);
        EXPECT_FALSE(reading.limits) << path;
        EXPECT_TRUE(reading.error.starts_with(error)) << reading.error;
    }
    const std::string good = kGoodFile;
    testing::WriteBytes(dir / "team.limits", testing::Bytes(good.begin(), good.end()));
    const LimitsReading reading = ReadLimitsFile(dir / "team.limits");
    ASSERT_TRUE(reading.limits) << reading.error;
    EXPECT_EQ(*reading.limits, GoodLimits());
}

TEST(LimitsFile, AMissingFileSaysWhy) {
    const LimitsReading reading = ReadLimitsFile("/nonexistent/team.limits");
    EXPECT_FALSE(reading.limits);
    EXPECT_EQ(reading.error, "/nonexistent/team.limits cannot be read: No such file or directory");
}

TlmRecord Voltage(std::int32_t time, double volts) {
    TlmRecord record;
    record.time = time;
    record.values[kVoltage] = volts;
    record.values[kBatteryTemp] = 20;
    return record;
}

TEST(LimitWatch, RunsTotalsSummaryAndJsonLines) {
    LimitWatch watch(GoodLimits());
    // 10.03.2018 12:26:40 and a minute a record on.
    const double volts[] = {3.6, 3.2, 3.1, 3.4, 3.6, 3.25, 4.25};
    std::vector<RecordLevels> levels;
    levels.reserve(7);
    for (int i = 0; i < 7; ++i) {
        levels.push_back(watch.Observe(Voltage(574000000 + 60 * i, volts[i]), i + 1));
    }
    ASSERT_EQ(watch.Runs().size(), 4u);
    const LimitRun& first = watch.Runs()[0];
    EXPECT_EQ(first.level, LimitLevel::AlarmLow);
    EXPECT_EQ(first.firstRecord, 2);
    EXPECT_EQ(first.lastRecord, 3);
    EXPECT_EQ(first.records, 2u);
    EXPECT_EQ(first.worst, 3.1);
    EXPECT_EQ(watch.Runs()[1].level, LimitLevel::WarningLow);
    EXPECT_EQ(watch.Runs()[2].firstRecord, 6);
    EXPECT_TRUE(watch.AnyAlarm());
    EXPECT_EQ(watch.RunStartText(watch.Runs()[2]),
              "battery_voltage_v below alarm 3.30 V from 10.03.2018 12:31:40 (record 6): 3.25");

    const std::vector<std::string> expected{
        "battery_voltage_v below alarm 3.30 V: 3 records, 10.03.2018 12:27:40 … 10.03.2018 "
        "12:31:40, lowest 3.1",
        "battery_voltage_v below warning 3.50 V: 1 record, 10.03.2018 12:29:40, lowest 3.4",
        "battery_voltage_v above warning 4.20 V: 1 record, 10.03.2018 12:32:40, highest 4.25"};
    EXPECT_EQ(watch.SummaryLines(), expected);

    EXPECT_EQ(JsonLine(Voltage(574000000, 3.6), 1, "p").find("limits"), std::string::npos);
    std::string line;
    AppendJsonLine(line, Voltage(574000060, 3.2), 2, "\"p\"", &levels[0]);
    EXPECT_EQ(line.find("limits"), std::string::npos) << "inside: no key at all";
    line.clear();
    RecordLevels two = levels[1];
    two[kBatteryTemp] = LimitLevel::WarningHigh;
    AppendJsonLine(line, Voltage(574000060, 3.2), 2, "\"p\"", &two);
    EXPECT_TRUE(line.ends_with(",\"log\":\"p\",\"limits\":{\"battery_voltage_v\":\"alarm-low\","
                               "\"battery_temp_c\":\"warning-high\"}}"))
        << line;
}

// Logs of several passes need not be in time order: the summary spans the earliest to the
// latest time.
TEST(LimitWatch, WarningsAloneAreNoAlarmAndMissingValuesAreNotChecked) {
    LimitWatch watch(GoodLimits());
    watch.Observe(Voltage(574000060, 3.4), 1);
    TlmRecord noValues;
    watch.Observe(noValues, 2);
    watch.Observe(Voltage(574000000, 3.4879999999999997), 3);
    EXPECT_FALSE(watch.AnyAlarm());
    EXPECT_EQ(watch.Runs().size(), 2u);
    EXPECT_EQ(watch.SummaryLines(),
              std::vector<std::string>{"battery_voltage_v below warning 3.50 V: 2 records, "
                                       "10.03.2018 12:26:40 … 10.03.2018 12:27:40, lowest 3.4"});
    EXPECT_EQ(watch.RunStartText(watch.Runs()[1]),
              "battery_voltage_v below warning 3.50 V from 10.03.2018 12:26:40 (record 3): 3.488");
}

// The whole table is checked in one pass of its own (no runs kept); its levels and totals must be
// those of records observed one by one, and each level Limits::Check's.
TEST(LimitWatch, ATableTalliedAtOnceGivesTheLevelsAndTotalsOfEachRecordObserved) {
    const double volts[] = {3.29, 3.30, 3.49, 3.50, 4.20, 4.21, 4.30, 4.31, -0.0, 1e300};
    const double temps[] = {-10.5, -10, -0.5, 0, 40, 40.5, 50, 50.5, -1e300, 20};
    const double eps[] = {-100, -20, -20.5, 60, 60.5, 1000, 0, -1e9, 1e9, 59.9};
    RecordTable table(40);
    int row = 0;
    for (const double volt : volts) {
        for (int shift = 0; shift < 4; ++shift, ++row) {
            TlmRecord record = Voltage(574000000 + 60 * ((row * 7) % 40), volt);
            record.values[kBatteryTemp] = temps[static_cast<std::size_t>(row % 10)];
            record.values[7] = eps[static_cast<std::size_t>((row * 3) % 10)];
            record.values[0] = row;
            if (shift == 3) {
                record.values[7].reset(); // an empty value is never beyond a limit
            }
            ASSERT_TRUE(table.Append(record));
        }
    }
    LimitWatch observed(GoodLimits());
    LimitWatch tallied(GoodLimits());
    const std::vector<RecordLevels> levels = tallied.TallyTable(table);
    ASSERT_EQ(levels.size(), 40u);
    for (std::int32_t slot = 1; slot <= 40; ++slot) {
        const TlmRecord& record = table.Slot(slot);
        const RecordLevels expected = observed.Observe(record, slot);
        EXPECT_EQ(levels[static_cast<std::size_t>(slot - 1)], expected) << slot;
        for (int channel = 0; channel < kChannelCount; ++channel) {
            const auto& value = record.values[static_cast<std::size_t>(channel)];
            EXPECT_EQ(expected[static_cast<std::size_t>(channel)],
                      value ? GoodLimits().Check(channel, *value) : LimitLevel::Inside)
                << slot << " " << channel;
        }
    }
    EXPECT_EQ(tallied.SummaryLines(), observed.SummaryLines());
    EXPECT_EQ(tallied.SummaryLines().size(), 10u); // every level of every channel with limits
    EXPECT_TRUE(tallied.AnyAlarm());
    EXPECT_TRUE(tallied.Runs().empty());
}

// Two stations' logs of one pass, the later log read first, with a gap of hours: the runs follow
// the samples' times, count each sample once, and end at the gap.
TEST(LimitRunsInTimeOrder, FollowTimeNotTheLogsCountCopiesOnceAndEndAtGaps) {
    constexpr std::int32_t kStart = 574000000;
    RecordTable table(40);
    const auto add = [&table](std::int32_t minute, double volts) {
        ASSERT_TRUE(table.Append(Voltage(kStart + 60 * minute, volts)));
    };
    // The second station: minutes 3 to 5, then minute 300 after a gap.
    for (const auto& [minute, volts] : {std::pair{3, 3.4}, {4, 3.2}, {5, 3.4}, {300, 3.4}}) {
        add(minute, volts);
    }
    // The first station: minutes 0 to 4 (3 and 4 the same samples), and minute 6 inside.
    for (const auto& [minute, volts] :
         {std::pair{0, 4.0}, {1, 3.4}, {2, 3.4}, {3, 3.4}, {4, 3.2}, {6, 4.0}}) {
        add(minute, volts);
    }
    struct Expected {
        LimitLevel level;
        std::int32_t firstMinute, lastMinute;
        std::uint64_t records;
        std::int32_t firstRecord;
        double worst;
    };
    const Expected expected[] = {
        {LimitLevel::WarningLow, 1, 3, 3, 6, 3.4}, // minutes 1, 2 and 3, though read in two logs
        {LimitLevel::AlarmLow, 4, 4, 1, 2, 3.2},   // one sample, however often read
        {LimitLevel::WarningLow, 5, 5, 1, 3, 3.4},
        {LimitLevel::WarningLow, 300, 300, 1, 4, 3.4}, // not one run with minute 5 across the gap
    };
    const std::vector<LimitRun> runs = LimitRunsInTimeOrder(GoodLimits(), table);
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Expected& want = expected[i];
        EXPECT_EQ(runs[i].channel, kVoltage) << i;
        EXPECT_EQ(runs[i].level, want.level) << i;
        EXPECT_EQ(runs[i].firstTime, kStart + 60 * want.firstMinute) << i;
        EXPECT_EQ(runs[i].lastTime, kStart + 60 * want.lastMinute) << i;
        EXPECT_EQ(runs[i].records, want.records) << i;
        EXPECT_EQ(runs[i].firstRecord, want.firstRecord) << i;
        EXPECT_EQ(runs[i].worst, want.worst) << i;
    }
}

} // namespace
} // namespace tarvolin
