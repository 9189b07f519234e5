#pragma once

#include "core/limits.h"
#include "core/record_table.h"
#include "ui/chart_point.h"
#include "ui/time_of_day_ticker.h"

#include <qcustomplot.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tarvolin {

class ChannelSeries;

// The chart of one channel over all records, in ascending time, labelled with each record's time
// of day. Bars or a line; drag pans and the wheel zooms along the time axis, a double-click shows
// everything again, and the tool tip names the point under the mouse. A cursor marks the record
// on view, a click picks a record, and a line below the plot gives the lowest, highest and mean
// value of the points in view.
class ChannelChart : public QCustomPlot {
    Q_OBJECT

  public:
    explicit ChannelChart(QWidget* parent = nullptr);

    // Rebuilds the chart for the channel; false (and no points) when the table holds no records.
    // With keepZoom (a table that grows while it is watched) a view the user zoomed or panned
    // stays where it is; otherwise the chart shows every point.
    bool Draw(const RecordTable& records, int channel, bool keepZoom = false);
    // Points in ascending time; records of equal time keep their table order.
    const std::vector<ChartPoint>& ChartPoints() const { return points_; }

    void SetDecimalSeparator(char separator) { separator_ = separator; }
    // Lines at the channel's limits, shaded beyond them (amber for warnings, red for alarms);
    // none for null. Drawn with the next replot.
    void SetLimitLines(const ChannelLimits* limits);
    int LimitLineCount() const { return static_cast<int>(limitLines_.size()); }
    void SetBarChart(bool bars);
    bool IsBarChart() const;
    QString LegendText() const;

    // Marks the point of the record in this slot of the table; no mark for a slot not charted.
    // Without repaint the mark moves with the next repaint.
    void ShowCursorAt(int slot, bool repaint = true);
    // A zoomed view that does not show the cursor moves, at its zoom, to have it in the middle
    // (or as near as the ends of the data allow).
    void BringCursorIntoView();
    // The key (1..n) the cursor stands at, if it is shown.
    std::optional<double> CursorKey() const;

    // The lowest, highest and mean value of the points in view, with the times they cover.
    QString StatisticsText() const;

    static int LabelStep(std::size_t points) { return TimeOfDayTicker::LabelStep(points); }
    // The labels of the time axis in the current view.
    QStringList VisibleTickLabels();

  signals:
    // A click on the plot picked the point of the record in this slot of the table.
    void RecordClicked(int slot);

  protected:
    bool event(QEvent* event) override;

  private:
    void ClearLimitLines();
    void ShowWholeRange();
    void ShowAxes(bool shown);
    void PlaceCursor();
    void UpdateStatistics();
    void OnMouseRelease(const QMouseEvent* event);
    // The index into ChartPoints of the point at this position of the plot.
    std::optional<std::size_t> PointAt(const QPoint& position) const;
    QString PointText(const QPoint& position) const;

    std::vector<ChartPoint> points_;
    std::vector<std::size_t> pointOfSlot_; // index into points_ for slot 1..n at 0..n-1
    std::string_view unit_;
    char separator_ = '.';
    int cursorSlot_ = 0;
    QPoint pressPosition_;
    ChannelSeries* series_;
    QCPItemStraightLine* cursor_;
    QCPTextElement* statistics_;
    QSharedPointer<TimeOfDayTicker> ticker_;
    std::vector<QCPAbstractItem*> limitLines_; // and their shading
};

} // namespace tarvolin
