#pragma once

#include "ui/chart/chart_point.h"

#include <QString>

#include <optional>
#include <span>
#include <string_view>

namespace tarvolin {

struct ChartStatistics {
    double low, high, mean;
    std::int32_t firstTime, lastTime;
};

// Lowest, highest and mean value of the points, and the times of the first and the last; none
// for no points.
std::optional<ChartStatistics> StatisticsOf(std::span<const ChartPoint> points);
// The same of values whose first and last point fall at these times.
std::optional<ChartStatistics> StatisticsOf(std::span<const double> values, std::int32_t firstTime,
                                            std::int32_t lastTime);

// "10.03.2018 12:26:40 – 12:54:40: min -2470.59  max 441.18  mean -1014.71 mA"; the date of the
// last time is given too when it differs from the first's.
QString StatisticsText(const ChartStatistics& statistics, std::string_view unit,
                       char decimalSeparator);
// "10.03.2018 12:26:40 – 12:54:40": the times alone.
QString StatisticsTimesText(const ChartStatistics& statistics);
// "min -2470.59  max 441.18  mean -1014.71 mA": the values alone.
QString ValueStatisticsText(const ChartStatistics& statistics, std::string_view unit,
                            char decimalSeparator);

} // namespace tarvolin
