#pragma once

#include "core/limit_watch.h"
#include "core/limits.h"
#include "core/record_table.h"

#include <cstdint>
#include <vector>

namespace tarvolin {

// Records further apart in time than this are never one run: the chart leaves such gaps empty.
inline constexpr std::int32_t kRunGapSeconds = 300;

// The runs of values beyond the limits over the table's records in time order, whatever the
// order of the logs they came from: a sample equal to another of the same time (another
// station's copy) counts once, and a run ends where a gap longer than kRunGapSeconds lies
// between two of its samples. The runs are ordered by their first time, then by channel; a run's
// first and last record are table slots.
std::vector<LimitRun> LimitRunsInTimeOrder(const Limits& limits, const RecordTable& records);

} // namespace tarvolin
