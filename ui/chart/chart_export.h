#pragma once

#include <QSize>
#include <QString>

class QCustomPlot;

namespace tarvolin {

// Writes the chart as it shows now, laid out for the given size, as an SVG drawing when the
// path ends in ".svg" (any case), else as a PNG picture. The file is replaced only once the
// picture is complete. The reason when it cannot be written, else empty.
QString WriteChartImage(QCustomPlot& chart, const QString& path, QSize size);

} // namespace tarvolin
