/*
 * Places ticks on point indices and labels them with time of day. createTickVector picks the
 * indices in the visible range on a step from LabelStep, and getTickLabel looks each index up in
 * the shared points vector.
 */
#include "ui/chart/time_of_day_ticker.h"

#include "core/time_text.h"

#include <algorithm>
#include <cmath>

namespace tarvolin {

int TimeOfDayTicker::LabelStep(std::size_t points) {
    if (points <= 40) {
        return 1;
    }
    // nearbyint follows the current rounding mode, which is round-half-to-even by default.
    return static_cast<int>(std::nearbyint(static_cast<double>(points) / 40.0));
}

QVector<double> TimeOfDayTicker::createTickVector(double, const QCPRange& range) {
    QVector<double> ticks;
    const auto count = static_cast<double>(points_.size());
    const double first = std::max(1.0, std::ceil(range.lower));
    const double last = std::min(count, std::floor(range.upper));
    if (last < first) {
        return ticks;
    }
    const double step = LabelStep(static_cast<std::size_t>(last - first + 1));
    // Starting from 1 plus a multiple of the step: first 7 and step 4 give 9, 13, and so on.
    for (double k = 1 + std::ceil((first - 1) / step) * step; k <= last; k += step) {
        ticks.push_back(k);
    }
    return ticks;
}

QString TimeOfDayTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    // A tick below 1 or past the points gives an empty label.
    const auto index = static_cast<std::size_t>(tick) - 1;
    return tick >= 1 && index < points_.size()
               ? QString::fromStdString(TimeOfDayText(points_[index].time))
               : QString();
}

int TimeOfDayTicker::getSubTickCount(double) {
    return 0;
}

} // namespace tarvolin
