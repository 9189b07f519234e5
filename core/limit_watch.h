#pragma once

#include "core/limits.h"
#include "core/record_table.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// A run of records in a row (in table order) whose value of one channel stands at one level
// beyond its limits.
struct LimitRun {
    int channel = 0;
    LimitLevel level = LimitLevel::Inside;
    std::int32_t firstRecord = 0, lastRecord = 0;
    std::int32_t firstTime = 0, lastTime = 0; // MissionTime seconds
    std::uint64_t records = 0;
    double worst = 0; // the lowest value of a run below a limit, the highest above one
};

using RecordLevels = std::array<LimitLevel, kChannelCount>;

// Checks records against limits as they come, and keeps the runs of values beyond them and the
// totals per channel and level.
class LimitWatch {
  public:
    explicit LimitWatch(Limits limits);

    const tarvolin::Limits& Watched() const { return limits_; }
    // The record's level on each channel; a run that this record starts is added to Runs().
    RecordLevels Observe(const TlmRecord& record, std::int32_t recordNumber);
    // Observe's levels without taking the record into the runs and totals.
    RecordLevels LevelsOf(const TlmRecord& record) const;
    // Observe for a check of many records at once whose runs nobody reads: the levels go into
    // `levels` and the totals grow; Runs() stays as it is, and nothing grows with the records.
    void Tally(const TlmRecord& record, RecordLevels& levels);
    // Tally for every record of the table, in order; their levels.
    std::vector<RecordLevels> TallyTable(const RecordTable& table);
    const std::vector<LimitRun>& Runs() const { return runs_; }
    bool AnyAlarm() const { return anyAlarm_; }

    // One line per channel and level reached, in channel order, alarms below before warnings:
    // "battery_voltage_v below alarm 3.30 V: 12 records, 23.01.2018 05:20:00 … 24.01.2018
    // 11:02:00, lowest 3.12".
    std::vector<std::string> SummaryLines() const;
    // When a run starts: "battery_voltage_v below alarm 3.30 V from 23.01.2018 05:20:00 (record
    // 12): 3.12".
    std::string RunStartText(const LimitRun& run) const;
    // The same with the channel named as given (the window's display names).
    std::string RunStartText(const LimitRun& run, std::string_view channelName) const;

  private:
    void AddToTotal(std::size_t channel, LimitLevel level, double value, std::int32_t time);
    template <bool kKeepRuns>
    void Watch(const TlmRecord& record, std::int32_t recordNumber, RecordLevels& levels);

    struct Total {
        std::uint64_t records = 0;
        std::int32_t firstTime = INT32_MAX, lastTime = INT32_MIN; // the earliest and the latest
        // The worst value, negated below a limit (so the largest in either case).
        double signedWorst = -std::numeric_limits<double>::infinity();
    };

    tarvolin::Limits limits_;
    std::vector<LimitRun> runs_;
    // Per channel: the run its last record belongs to, if it was beyond a limit.
    std::array<std::int64_t, kChannelCount> openRun_;
    // Per channel: its limits by LimitKind, a missing one an infinity beyond every value.
    std::array<std::array<double, 4>, kChannelCount> bounds_{};
    // The channels that have a limit.
    std::array<std::size_t, kChannelCount> watched_{};
    std::size_t watchedCount_ = 0;
    std::array<std::array<Total, 5>, kChannelCount> totals_{}; // by LimitBeyond, then inside
    bool anyAlarm_ = false;
};

// "below alarm 3.30 V": where a level stands against the channel's limit, with its unit.
std::string BeyondLimitText(const Limits& limits, int channel, LimitLevel level);
// A value for people: to ten significant digits, with a decimal point.
std::string LimitValueText(double value);

} // namespace tarvolin
