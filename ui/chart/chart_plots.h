#pragma once

#include "core/limits.h"
#include "ui/chart/chart_modes.h"

#include <qcustomplot.h>

#include <vector>

namespace tarvolin {

class ChannelSeries;

// One chosen channel on the chart: its series, the plot it is drawn in and its value axis.
struct ChannelPlot {
    int channel;
    QCPAxisRect* rect;
    QCPAxis* valueAxis;
    ChannelSeries* series; // null in the X–Y plot
    bool valueZoomed = false;
};

// The plots of the chosen channels in a chart: stacked plots with their time axes tied and
// lined up, one plot with a value axis per unit, or one X–Y plot. The chart's own first plot is
// always the top one. A cursor line marks the record on view in each plot, and lines mark the
// channels' limits.
class ChartPlots {
  public:
    explicit ChartPlots(QCustomPlot& chart);

    // Lays the plots out anew for the channels. Each value axis is titled with its channels
    // and unit; a single plot with the unit only if asked.
    void Arrange(const std::vector<int>& channels, ChannelArrangement arrangement,
                 bool unitOfOnePlot);
    const std::vector<ChannelPlot>& Plots() const { return plots_; }
    std::vector<ChannelPlot>& Plots() { return plots_; }
    // The plots' rectangles from the top; the bottom one carries the time axis' labels.
    const std::vector<QCPAxisRect*>& Rects() const { return rects_; }
    QCPAxis* BottomKeyAxis() const { return rects_.back()->axis(QCPAxis::atBottom); }
    const std::vector<QCPItemStraightLine*>& Cursors() const { return cursors_; }
    // The X–Y plot's mark of the record on view; null in the other arrangements.
    QCPItemTracer* XyCursor() const { return xyCursor_; }
    QCPGraph* XyGraph() const { return xyGraph_; }
    // The plot whose rectangle (with its axes' margins) holds the position; none: -1.
    int PlotAt(const QPointF& position) const;
    // The plot whose value axis, left of its rectangle, holds the position; none: -1.
    int ValueAxisAt(const QPointF& position) const;

    // Value axes get as many ticks as a plot of this height has room for, and a title that
    // fits it.
    void FitAxesToRoom(int plotHeight);
    // The axes' titles by the plots' heights as laid out; true when a title changed.
    bool FitAxisTitlesToTheirPlots();
    void SetLimits(const Limits* limits);
    int LimitLineCount() const { return static_cast<int>(limitItems_.size()); }
    static QColor ColourOf(std::size_t plot);

  private:
    void Clear();
    void DrawLimitLines();
    QCPAxisRect* AddRect();
    QCPAxis* ValueAxisFor(QCPAxisRect* rect, int channel, std::vector<QCPAxis*>& axes,
                          std::vector<int>& firstChannels) const;

    QCustomPlot& chart_;
    QCPMarginGroup* margins_;
    std::vector<ChannelPlot> plots_;
    std::vector<QCPAxisRect*> rects_;
    std::vector<QCPItemStraightLine*> cursors_;
    QCPItemTracer* xyCursor_ = nullptr;
    QCPGraph* xyGraph_ = nullptr;
    std::vector<QCPAbstractItem*> limitItems_;
    const Limits* limits_ = nullptr;
};

} // namespace tarvolin
