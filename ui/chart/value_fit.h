#pragma once

#include <qcustomplot.h>

namespace tarvolin {

// The value range that shows values from low to high with a margin: zero is taken in only when it
// lies within the values' own span of them, so a voltage of 3.7 to 4.0 V fills the plot. A
// single value gets a range around it.
QCPRange FittedValueRange(double low, double high);

} // namespace tarvolin
