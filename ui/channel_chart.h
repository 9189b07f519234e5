#pragma once

#include "core/record_table.h"

#include <qcustomplot.h>

#include <cstdint>
#include <vector>

namespace tarvolin {

struct ChartPoint {
    std::int32_t time;
    double value;
};

// The chart of one channel over all records, in ascending time, labelled with each record's time
// of day. Bars or a line; drag pans and the wheel zooms along the time axis, a double-click shows
// everything again, and the tool tip names the point under the mouse.
class ChannelChart : public QCustomPlot {
    Q_OBJECT

  public:
    explicit ChannelChart(QWidget* parent = nullptr);

    // Rebuilds the chart for the channel; false (and no points) when the table holds no records.
    bool Draw(const RecordTable& records, int channel);
    // Points in ascending time; records of equal time keep their table order.
    const std::vector<ChartPoint>& ChartPoints() const { return points_; }

    void SetDecimalSeparator(char separator) { separator_ = separator; }
    void SetBarChart(bool bars);
    bool IsBarChart() const { return bars_->visible(); }
    QString LegendText() const { return bars_->name(); }

    // Labels stand at every step-th point: 1 up to 40 points, else points / 40 rounded to the
    // nearest whole number, halves to the even one (60 points: 2, 140 points: 4).
    static int LabelStep(std::size_t points);
    // The labels of the time axis in the current view.
    QStringList VisibleTickLabels();

  protected:
    bool event(QEvent* event) override;

  private:
    void ShowWholeRange();
    QString PointText(const QPoint& position) const;

    std::vector<ChartPoint> points_;
    QString unit_;
    char separator_ = '.';
    QCPBars* bars_;
    QCPGraph* line_;
    QSharedPointer<class TimeOfDayTicker> ticker_;
};

} // namespace tarvolin
