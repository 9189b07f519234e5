#pragma once

#include "ui/common/ui_seams.h"

namespace tarvolin {

// File > Save Chart: the file dialog (PNG or SVG), then the picture's size, the chart's own
// size to start with. An empty path when either dialog is cancelled.
ChartFileChoice AskForChartFile(QWidget* parent, QSize chartSize);

} // namespace tarvolin
