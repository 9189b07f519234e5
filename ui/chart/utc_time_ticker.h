#pragma once

#include <qcustomplot.h>

namespace tarvolin {

// Ticks on an axis of record times (mission seconds) at round steps of UTC: minutes, hours,
// days (at midnight), weeks (on Mondays) and months (on the first). Labels give the time of day;
// where the view crosses a day, the date stands under the first tick of the view and of each day,
// and day steps and longer give the date alone.
class UtcTimeTicker : public QCPAxisTicker {
  public:
    // The axis' title: "UTC", with the date when the whole view lies within one day.
    static QString AxisLabel(const QCPRange& range);

  protected:
    double getTickStep(const QCPRange& range) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                       QChar formatChar, int precision) override;
    int getSubTickCount(double tickStep) override;

  private:
    double step_ = 60;
    bool crossesDays_ = false;
};

} // namespace tarvolin
