#pragma once

#include "ui/chart/chart_point.h"

#include <qcustomplot.h>

#include <vector>

namespace tarvolin {

// Ticks at every LabelStep-th point of the visible range, anchored at point 1 so they do not
// jump while the view is dragged, each labelled with its point's time of day. Labels are formed
// only for the ticks in view.
class TimeOfDayTicker : public QCPAxisTicker {
  public:
    explicit TimeOfDayTicker(const std::vector<ChartPoint>& points) : points_(points) {}

    // Labels stand at every step-th point: 1 up to 40 points, else points / 40 rounded to the
    // nearest whole number, halves to the even one (60 points: 2, 140 points: 4).
    static int LabelStep(std::size_t points);

  protected:
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;
    int getSubTickCount(double tickStep) override;

  private:
    const std::vector<ChartPoint>& points_;
};

} // namespace tarvolin
