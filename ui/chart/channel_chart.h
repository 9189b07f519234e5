#pragma once

#include "core/limits.h"
#include "core/record_table.h"
#include "ui/chart/chart_modes.h"
#include "ui/chart/chart_plots.h"
#include "ui/chart/chart_point.h"
#include "ui/chart/time_of_day_ticker.h"
#include "ui/chart/utc_time_ticker.h"

#include <qcustomplot.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvolin {

// The chart of the chosen channels over all records, in ascending time: along the records one
// after another, each labelled with its time of day, or along their UTC time, where gaps in the
// data stay empty. Bars or a line; several channels stack in plots of their own on one time axis,
// share one plot or plot the second against the first. Each plot's value axis fits the values in
// view. Drag pans and the wheel zooms the time axis; Ctrl+wheel or a drag on a value axis zooms
// the values; Shift+drag or a right drag zooms to a box; a double-click or Home shows everything
// again. The tool tip names the point under the mouse, a cursor marks the record on view, a click
// picks a record, and a line below the plots gives the lowest, highest and mean value in view.
class ChannelChart : public QCustomPlot {
    Q_OBJECT

  public:
    explicit ChannelChart(QWidget* parent = nullptr);

    // Rebuilds the chart for the channels (the first leads: its values are the chart points');
    // false (and no points) when the table holds no records. With keepZoom a view the user zoomed
    // or panned stays while the new data still meets it; otherwise the chart shows every point.
    bool Draw(const RecordTable& records, const std::vector<int>& channels, bool keepZoom = false);
    bool Draw(const RecordTable& records, int channel, bool keepZoom = false) {
        return Draw(records, std::vector<int>{channel}, keepZoom);
    }
    // Points in ascending time; records of equal time keep their table order.
    const std::vector<ChartPoint>& ChartPoints() const { return points_; }
    const std::vector<int>& Channels() const { return channels_; }
    const ChartPlots& Plots() const { return plots_; }

    void SetTimeAxis(TimeAxis axis);
    TimeAxis CurrentTimeAxis() const { return timeAxis_; }
    void SetArrangement(ChannelArrangement arrangement);
    ChannelArrangement Arrangement() const { return arrangement_; }

    void SetDecimalSeparator(char separator) { separator_ = separator; }
    // Lines at the channels' limits, shaded beyond them (amber for warnings, red for alarms);
    // none for null. Drawn with the next replot.
    void SetLimitLines(const Limits* limits);
    int LimitLineCount() const { return plots_.LimitLineCount(); }
    void SetBarChart(bool bars);
    bool IsBarChart() const { return bars_; }
    QString LegendText() const;
    // A title above the plots (for a saved picture); empty: none.
    void SetTitle(const QString& title);
    // Ticks and axis titles as many and as long as a chart of this size has room for; each
    // replot does so for the chart's own size.
    void FitLabelsTo(QSize size);
    // Keys the chart does not take itself (the arrows) go to this widget.
    void ForwardKeysTo(QWidget* widget) { keyTarget_ = widget; }

    // Marks the point of the record in this slot of the table; no mark for a slot not charted.
    // Without repaint the mark moves with the next repaint.
    void ShowCursorAt(int slot, bool repaint = true);
    // A zoomed view that does not show the cursor moves, at its zoom, to have it in the middle
    // (or as near as the ends of the data allow).
    void BringCursorIntoView();
    // The key the cursor stands at, if it is shown: 1..n along the records, else the time.
    std::optional<double> CursorKey() const;
    // Every point in view, the values fitted; the record on view stays.
    void ResetView();
    // Zooms to the records of these table slots and those between them in the chart's order,
    // with half a record's room at either end (at least two records' span).
    void ZoomToRecords(std::int32_t firstSlot, std::int32_t lastSlot);

    // The lowest, highest and mean value of the points in view, with the times they cover; a
    // line for each channel.
    QString StatisticsText() const;

    static int LabelStep(std::size_t points) { return TimeOfDayTicker::LabelStep(points); }
    // The labels of the time axis in the current view.
    QStringList VisibleTickLabels();

  signals:
    // A click on the plot picked the point of the record in this slot of the table.
    void RecordClicked(int slot);

  protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The keys of the points along the axis chosen, and what a sample's room on it is.
    void MakeKeys();
    double Spacing() const;
    QCPRange WholeKeyRange() const;
    void Arrange();
    void ShowWholeRange();
    void ShowAxes(bool shown);
    void OnKeyRangeChanged(const QCPRange& range);
    // Each value axis not zoomed by the user fits the values in view.
    void FitValues();
    void FitXy();
    void PlaceCursor();
    void UpdateStatistics();
    void UpdateTimeLabel();
    void PlaceStatistics(bool belowLegend);
    void OnClick(const QMouseEvent* event);
    void ZoomToBox(const QRect& box);
    // The keyboard's zoom (a factor of the view's width) and move (a share of it) along the
    // time axis.
    void MoveKeysByKeyboard(double zoom, double shift);
    // Zooms the value axes of the plot by the factor about the pixel row.
    void ZoomValues(int plot, double factor, double row);
    // The index into ChartPoints of the point at this position of the plot.
    std::optional<std::size_t> PointAt(const QPoint& position) const;
    QString PointText(const QPoint& position) const;

    std::vector<ChartPoint> points_;
    std::vector<std::size_t> pointOfSlot_; // index into points_ for slot 1..n at 0..n-1
    std::vector<int> channels_;
    std::vector<std::vector<double>> values_; // of each chosen channel, in the points' order
    std::shared_ptr<std::vector<double>> keys_ = std::make_shared<std::vector<double>>();
    TimeAxis timeAxis_ = TimeAxis::RecordOrder;
    ChannelArrangement arrangement_ = ChannelArrangement::Stacked;
    // The zoom along the time axis before X–Y took the axis, to come back with it.
    std::optional<QCPRange> keyViewBeforeXy_;
    bool bars_ = true;
    char separator_ = '.';
    int cursorSlot_ = 0;
    QPoint pressPosition_;
    int slotBeforeClick_ = 0; // a double-click gives back the record its first click chose
    bool releaseEndsDoubleClick_ = false;
    struct ValueDrag {
        int plot;
        double row;
        QCPRange range;
    };
    std::optional<ValueDrag> valueDrag_;
    bool adjustingKeys_ = false;
    QWidget* keyTarget_ = nullptr;
    ChartPlots plots_;
    QCPLayoutGrid* legendRow_;
    QCPTextElement* statistics_;
    QCPTextElement* title_ = nullptr;
    QSharedPointer<TimeOfDayTicker> recordTicker_;
    QSharedPointer<UtcTimeTicker> timeTicker_;
    QSharedPointer<QCPAxisTicker> plainTicker_;
    int laidOutHeight_ = 0; // the chart's height at the last layout of its plots
};

} // namespace tarvolin
