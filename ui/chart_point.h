#pragma once

#include <cstdint>

namespace tarvolin {

// One point of the chart: a record's time and its value of the chart's channel, and the slot of
// the record table that holds the record (the chart runs in time order, the table need not).
struct ChartPoint {
    std::int32_t time;
    double value;
    std::int32_t slot;
};

} // namespace tarvolin
