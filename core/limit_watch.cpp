#include "core/limit_watch.h"

#include "core/time_text.h"

#include <algorithm>
#include <charconv>
#include <limits>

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

namespace {

// A channel's totals by LimitKind, and one more that takes the values inside its limits (never
// read), so that a value needs no test for where its counts go.
constexpr std::size_t kInsideTotal = 4;
// By LimitLevel: Inside, WarningLow, WarningHigh, AlarmLow, AlarmHigh.
constexpr std::array<std::size_t, 5> kTotalOfLevel{
    kInsideTotal, static_cast<std::size_t>(LimitKind::LowWarning),
    static_cast<std::size_t>(LimitKind::HighWarning), static_cast<std::size_t>(LimitKind::LowAlarm),
    static_cast<std::size_t>(LimitKind::HighAlarm)};
static_assert(static_cast<int>(LimitLevel::AlarmHigh) == 4 &&
              LimitLevel::AlarmLow > LimitLevel::WarningHigh); // alarms last

} // namespace

LimitWatch::LimitWatch(tarvolin::Limits limits) : limits_(std::move(limits)) {
    openRun_.fill(-1);
    constexpr double kNone = std::numeric_limits<double>::infinity();
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        const auto& values = limits_.Of(channel).values;
        // A missing limit is one that no value passes.
        bounds_[c] = {values[0].value_or(-kNone), values[1].value_or(-kNone),
                      values[2].value_or(kNone), values[3].value_or(kNone)};
        if (limits_.Of(channel).Any()) {
            watched_[watchedCount_++] = c;
        }
    }
}

RecordLevels LimitWatch::Observe(const TlmRecord& record, std::int32_t recordNumber) {
    RecordLevels levels{};
    Watch<true>(record, recordNumber, levels);
    return levels;
}

void LimitWatch::Tally(const TlmRecord& record, RecordLevels& levels) {
    levels = {};
    Watch<false>(record, 0, levels);
}

namespace {

// Limits::Check's level without a branch: values beyond and inside limits alternate at random,
// and a branch mispredicted for one value in four cost most of a check's time. The limits passed
// (bit 0 the low alarm, 1 the low warning, 2 the high warning, 3 the high alarm) pick the level:
// the first passed in the order low alarm, high alarm, low warning, high warning. A NaN passes
// none.
constexpr std::array<LimitLevel, 16> kLevelOfPassed = [] {
    std::array<LimitLevel, 16> levels{};
    for (unsigned passed = 0; passed < levels.size(); ++passed) {
        levels[passed] = (passed & 1) != 0   ? LimitLevel::AlarmLow
                         : (passed & 8) != 0 ? LimitLevel::AlarmHigh
                         : (passed & 2) != 0 ? LimitLevel::WarningLow
                         : (passed & 4) != 0 ? LimitLevel::WarningHigh
                                             : LimitLevel::Inside;
    }
    return levels;
}();

LimitLevel LevelBeyond(double value, const std::array<double, 4>& bounds) {
    const unsigned passed = static_cast<unsigned>(value < bounds[0]) |
                            static_cast<unsigned>(value < bounds[1]) << 1 |
                            static_cast<unsigned>(value > bounds[2]) << 2 |
                            static_cast<unsigned>(value > bounds[3]) << 3;
    return kLevelOfPassed[passed];
}

// An empty value is inside every limit, as NaN is.
double ValueOrNaN(const std::optional<double>& value) {
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

// By LimitLevel: -1 for the levels below a limit, whose totals keep the worst value negated, so
// that the worst is always the largest.
constexpr std::array<double, 5> kWorstSign{1, -1, 1, -1, 1};

} // namespace

void LimitWatch::AddToTotal(std::size_t channel, LimitLevel level, double value,
                            std::int32_t time) {
    Total& total = totals_[channel][kTotalOfLevel[static_cast<std::size_t>(level)]];
    ++total.records;
    total.firstTime = std::min(total.firstTime, time);
    total.lastTime = std::max(total.lastTime, time);
    total.signedWorst =
        std::max(total.signedWorst, kWorstSign[static_cast<std::size_t>(level)] * value);
}

std::vector<RecordLevels> LimitWatch::TallyTable(const RecordTable& table) {
    const auto count = static_cast<std::size_t>(table.RecordCount());
    std::vector<RecordLevels> levels(count);
    if (count == 0) {
        return levels;
    }
    const TlmRecord* const records = &table.Slot(1); // slots 1 to count lie in a row
    for (std::size_t at = 0; at < count; ++at) {
        Watch<false>(records[at], 0, levels[at]);
    }
    return levels;
}

template <bool kKeepRuns>
void LimitWatch::Watch(const TlmRecord& record, std::int32_t recordNumber, RecordLevels& levels) {
    bool alarm = false;
    // A channel without limits is inside them, and has no run to end.
    for (std::size_t watched = 0; watched < watchedCount_; ++watched) {
        const std::size_t c = watched_[watched];
        const int channel = static_cast<int>(c);
        const auto& value = record.values[c];
        const double v = ValueOrNaN(value);
        const LimitLevel level = LevelBeyond(v, bounds_[c]);
        levels[c] = level;
        alarm |= level >= LimitLevel::AlarmLow;
        AddToTotal(c, level, v, record.time);
        if constexpr (!kKeepRuns) {
            continue;
        }
        if (level == LimitLevel::Inside) {
            openRun_[c] = -1;
            continue;
        }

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
    anyAlarm_ = anyAlarm_ || alarm;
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
            line += (IsLow(level) ? ", lowest " : ", highest ") +
                    LimitValueText(IsLow(level) ? -total.signedWorst : total.signedWorst);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::string LimitWatch::RunStartText(const LimitRun& run) const {
    return RunStartText(run, kChannelKeys[static_cast<std::size_t>(run.channel)]);
}

std::string LimitWatch::RunStartText(const LimitRun& run, std::string_view channelName) const {
    return std::string(channelName) + " " + BeyondLimitText(limits_, run.channel, run.level) +
           " from " + RecordTimeText(run.firstTime) + " (record " +
           std::to_string(run.firstRecord) + "): " + LimitValueText(run.worst);
}

} // namespace tarvolin
