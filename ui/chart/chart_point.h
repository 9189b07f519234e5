#pragma once

#include <cstdint>
#include <optional>

namespace tarvolin {

// One point of the chart: a record's time and its value of the chart's channel, and the slot of
// the record table that holds the record (the chart runs in time order, the table need not), and
// when the record's frame was received, if known.
struct ChartPoint {
    std::int32_t time;
    double value;
    std::int32_t slot;
    std::optional<std::int64_t> receivedMs;
};

} // namespace tarvolin
