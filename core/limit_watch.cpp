#include "core/limit_watch.h"

#include "core/time_text.h"

#include <algorithm>
#include <charconv>

namespace tarvolin {
namespace {

bool IsLow(LimitLevel level) {
    return level == LimitLevel::AlarmLow || level == LimitLevel::WarningLow;
}

bool Worse(LimitLevel level, double value, double worst) {
    return IsLow(level) ? value < worst : value > worst;
}

// Summary order within a channel: below alarm, below warning, above warning, above alarm.
constexpr std::array<LimitLevel, 4> kLevelOrder{LimitLevel::AlarmLow, LimitLevel::WarningLow,
                                                LimitLevel::WarningHigh, LimitLevel::AlarmHigh};

} // namespace

std::string LimitValueText(double value) {
    // Ten digits: a decoded 3.688 V is 3.6879999999999997 as a double.
    char text[32];
    return {text,
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10).ptr};
}

std::string BeyondLimitText(const Limits& limits, int channel, LimitLevel level) {
    // Appended piece by piece: GCC 12 at -O3 takes "x" + std::string for an overlap.
    const std::string_view unit = kChannelTable[static_cast<std::size_t>(channel)].unit;
    const auto kind = static_cast<std::size_t>(LimitBeyond(level));
    std::string text = IsLow(level) ? "below " : "above ";
    text.append(IsAlarm(level) ? "alarm " : "warning ").append(limits.Of(channel).texts[kind]);
    if (!unit.empty()) {
        text.append(" ").append(unit);
    }
    return text;
}

LimitWatch::LimitWatch(tarvolin::Limits limits) : limits_(std::move(limits)) {
    openRun_.fill(-1);
}

RecordLevels LimitWatch::Observe(const TlmRecord& record, std::int32_t recordNumber) {
    RecordLevels levels{};
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        const auto& value = record.values[c];
        const LimitLevel level = value ? limits_.Check(channel, *value) : LimitLevel::Inside;
        levels[c] = level;
        if (level == LimitLevel::Inside) {
            openRun_[c] = -1;
            continue;
        }
        anyAlarm_ = anyAlarm_ || IsAlarm(level);
        Total& total = totals_[c][static_cast<std::size_t>(LimitBeyond(level))];
        if (total.records == 0) {
            total.firstTime = total.lastTime = record.time;
            total.worst = *value;
        } else {
            total.worst = Worse(level, *value, total.worst) ? *value : total.worst;
            total.firstTime = std::min(total.firstTime, record.time);
            total.lastTime = std::max(total.lastTime, record.time);
        }
        ++total.records;

        std::int64_t& open = openRun_[c];
        if (open >= 0 && runs_[static_cast<std::size_t>(open)].level == level) {
            LimitRun& run = runs_[static_cast<std::size_t>(open)];
            run.lastRecord = recordNumber;
            run.lastTime = record.time;
            ++run.records;
            if (Worse(level, *value, run.worst)) {
                run.worst = *value;
            }
        } else {
            open = static_cast<std::int64_t>(runs_.size());
            runs_.push_back(
                {channel, level, recordNumber, recordNumber, record.time, record.time, 1, *value});
        }
    }
    return levels;
}

RecordLevels LimitWatch::LevelsOf(const TlmRecord& record) const {
    RecordLevels levels{};
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& value = record.values[static_cast<std::size_t>(channel)];
        if (value) {
            levels[static_cast<std::size_t>(channel)] = limits_.Check(channel, *value);
        }
    }
    return levels;
}

std::vector<std::string> LimitWatch::SummaryLines() const {
    std::vector<std::string> lines;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        for (const LimitLevel level : kLevelOrder) {
            const Total& total = totals_[static_cast<std::size_t>(channel)]
                                        [static_cast<std::size_t>(LimitBeyond(level))];
            if (total.records == 0) {
                continue;
            }
            std::string line =
                std::string(kChannelKeys[static_cast<std::size_t>(channel)]) + " " +
                BeyondLimitText(limits_, channel, level) + ": " + std::to_string(total.records) +
                (total.records == 1 ? " record, " : " records, ") + RecordTimeText(total.firstTime);
            if (total.records > 1) {
                line += " … " + RecordTimeText(total.lastTime);
            }
            line += (IsLow(level) ? ", lowest " : ", highest ") + LimitValueText(total.worst);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::string LimitWatch::RunStartText(const LimitRun& run) const {
    return std::string(kChannelKeys[static_cast<std::size_t>(run.channel)]) + " " +
           BeyondLimitText(limits_, run.channel, run.level) + " from " +
           RecordTimeText(run.firstTime) + " (record " + std::to_string(run.firstRecord) +
           "): " + LimitValueText(run.worst);
}

} // namespace tarvolin
