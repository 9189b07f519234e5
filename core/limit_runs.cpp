/*
 * Builds the runs of out-of-limit values over a whole table. The records are sorted by time and
 * copies are dropped. Then each channel's level is followed record by record, and a run grows
 * while its level stays and each gap between samples stays within kRunGapSeconds.
 */
#include "core/limit_runs.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace tarvolin {
namespace {

bool IsLow(LimitLevel level) {
    return level == LimitLevel::WarningLow || level == LimitLevel::AlarmLow;
}

} // namespace

std::vector<LimitRun> LimitRunsInTimeOrder(const Limits& limits, const RecordTable& records) {
    std::vector<const TlmRecord*> byTime(static_cast<std::size_t>(records.RecordCount()));
    for (std::int32_t slot = 1; slot <= records.RecordCount(); ++slot) {
        byTime[static_cast<std::size_t>(slot - 1)] = &records.Slot(slot);
    }
    // Equal samples of one time lie side by side; otherwise the table's order stays.
    std::stable_sort(byTime.begin(), byTime.end(), [](const TlmRecord* a, const TlmRecord* b) {
        return std::tie(a->time, a->values) < std::tie(b->time, b->values);
    });
    // Slot numbers are taken back from the pointers, since slots 1 onwards lie in a row: the
    // record three past slot 1 is slot 4.
    const TlmRecord* first = records.RecordCount() > 0 ? &records.Slot(1) : nullptr;
    std::vector<LimitRun> runs;
    std::array<std::int64_t, kChannelCount> open{};
    open.fill(-1);
    const TlmRecord* previous = nullptr;
    for (const TlmRecord* record : byTime) {
        // After the sort, copies lie next to each other, so only the sample just before needs
        // comparing.
        if (previous != nullptr && previous->time == record->time &&
            previous->values == record->values) {
            continue; // a copy of the sample before
        }
        previous = record;
        const auto slot = static_cast<std::int32_t>(record - first) + 1;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            const auto& value = record->values[c];
            const LimitLevel level =
                value ? limits.Check(static_cast<int>(c), *value) : LimitLevel::Inside;
            if (level == LimitLevel::Inside) {
                // A value inside the limits, or a missing one, ends the channel's open run.
                open[c] = -1;
                continue;
            }
            if (open[c] >= 0) {
                LimitRun& run = runs[static_cast<std::size_t>(open[c])];
                // A run goes on only at the same level and close enough in time: samples at 100
                // and 400 join (gap 300), while 100 and 401 start a new run.
                if (run.level == level && record->time - run.lastTime <= kRunGapSeconds) {
                    run.lastRecord = slot;
                    run.lastTime = record->time;
                    ++run.records;
                    if (IsLow(level) ? *value < run.worst : *value > run.worst) {
                        run.worst = *value;
                    }
                    continue;
                }
            }
            // Runs are pushed as samples come in time order, so they end up ordered by first time,
            // then by channel.
            open[c] = static_cast<std::int64_t>(runs.size());
            runs.push_back(
                {static_cast<int>(c), level, slot, slot, record->time, record->time, 1, *value});
        }
    }
    return runs;
}

} // namespace tarvolin
