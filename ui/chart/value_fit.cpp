/*
 * Computes a plot range with a 5% margin, stretched to zero when zero lies within one span of the
 * values.
 */
#include "ui/chart/value_fit.h"

#include <algorithm>
#include <cmath>

namespace tarvolin {

QCPRange FittedValueRange(double low, double high) {
    const double span = high - low;
    if (span <= 0) {
        const double half = std::max(std::abs(low) * 0.05, 0.5);
        return {low - half, low + half};
    }
    // Example: for 1 to 3, low becomes 0 and the range is 0 to 3.15; a zero bound gets no margin.
    if (low > 0 && low <= span) {
        low = 0;
    } else if (high < 0 && -high <= span) {
        high = 0;
    }
    const double margin = (high - low) * 0.05;
    return {low == 0 ? 0 : low - margin, high == 0 ? 0 : high + margin};
}

} // namespace tarvolin
