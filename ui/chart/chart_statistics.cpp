/*
 * Summarises chart values as their minimum, maximum and mean over a time span, and formats these
 * as text. One StatisticsOf reads chart points and takes the span from the first and last point.
 * The other reads bare values with the span given by the caller. Both return nothing for empty
 * input. StatisticsText puts the time span before the value summary.
 */
#include "ui/chart/chart_statistics.h"

#include "core/time_text.h"
#include "core/value_text.h"

#include <algorithm>

namespace tarvolin {

std::optional<ChartStatistics> StatisticsOf(std::span<const ChartPoint> points) {
    if (points.empty()) {
        return std::nullopt;
    }
    // Low and high start at the first value, so no sentinel is needed. The span comes from the
    // first and last points, which assumes the points are in time order.
    ChartStatistics statistics{points.front().value, points.front().value, 0, points.front().time,
                               points.back().time};
    double sum = 0;
    for (const ChartPoint& point : points) {
        statistics.low = std::min(statistics.low, point.value);
        statistics.high = std::max(statistics.high, point.value);
        sum += point.value;
    }
    // The mean is the plain average: values 1, 2 and 6 give 9 / 3 = 3.
    statistics.mean = sum / static_cast<double>(points.size());
    return statistics;
}

std::optional<ChartStatistics> StatisticsOf(std::span<const double> values, std::int32_t firstTime,
                                            std::int32_t lastTime) {
    if (values.empty()) {
        return std::nullopt;
    }
    ChartStatistics statistics{values.front(), values.front(), 0, firstTime, lastTime};
    double sum = 0;
    for (const double value : values) {
        statistics.low = std::min(statistics.low, value);
        statistics.high = std::max(statistics.high, value);
        sum += value;
    }
    statistics.mean = sum / static_cast<double>(values.size());
    return statistics;
}

QString ValueStatisticsText(const ChartStatistics& statistics, std::string_view unit,
                            char decimalSeparator) {
    std::string text = "min " + ValueText(statistics.low, decimalSeparator) + "  max " +
                       ValueText(statistics.high, decimalSeparator) + "  mean " +
                       ValueText(statistics.mean, decimalSeparator);
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return QString::fromStdString(text);
}

QString StatisticsTimesText(const ChartStatistics& statistics) {
    const std::string first = RecordTimeText(statistics.firstTime);
    std::string last = RecordTimeText(statistics.lastTime);
    constexpr std::size_t kDateLength = 11; // "dd.mm.yyyy "
    // When both texts start with the same date, the end drops it, so a span within one day shows
    // the date once. Texts no longer than a date are left whole.
    if (first.size() > kDateLength && last.size() > kDateLength &&
        first.compare(0, kDateLength, last, 0, kDateLength) == 0) {
        last.erase(0, kDateLength);
    }
    // An en dash separates the two times.
    return QString::fromStdString(first + " \u2013 " + last);
}

QString StatisticsText(const ChartStatistics& statistics, std::string_view unit,
                       char decimalSeparator) {
    return StatisticsTimesText(statistics) + ": " +
           ValueStatisticsText(statistics, unit, decimalSeparator);
}

} // namespace tarvolin
