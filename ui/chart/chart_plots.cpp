/*
 * Builds and tears down the chart's plots for the chosen channels on top of QCustomPlot. Arrange
 * first clears what the previous layout added (extra rectangles, extra right axes, items and
 * plottables). It then adds one axis rectangle per channel when stacked, or reuses the chart's own
 * rectangle for overlay and X–Y. It creates the series or the scatter graph, titles the value
 * axes, and adds the cursor and limit lines. Each value axis keeps a whole and a short title as Qt
 * properties, and the two fit functions choose between them by height. PlotAt and ValueAxisAt map
 * mouse positions back to indexes into the plot list.
 */
#include "ui/chart/chart_plots.h"

#include "core/channels.h"
#include "ui/chart/channel_series.h"
#include "ui/common/qt_helpers.h"

#include <algorithm>
#include <array>

namespace tarvolin {
namespace {

// Colours cycle by plot index, so a fifth channel reuses the first colour (4 % 4 = 0).
const std::array<QColor, 4> kPlotColours{QColor(40, 90, 160), QColor(200, 90, 20),
                                         QColor(30, 140, 60), QColor(140, 60, 160)};
const QColor kCursorColour(210, 40, 40);
// A value axis' title with the channels' names, and the unit alone for a plot too low for that.
constexpr const char* kWholeLabel = "wholeLabel";
// An empty whole title tells both fit functions to leave that axis' title untouched.
constexpr const char* kShortLabel = "shortLabel";

QString UnitOf(int channel) {
    return Qs(kChannelTable.at(static_cast<std::size_t>(channel)).unit);
}

QString NameOf(int channel) {
    return Qs(kChannelTable.at(static_cast<std::size_t>(channel)).name);
}

// A channel with unit "V" gives "name (V)"; with no unit, only the name.
QString NameWithUnit(int channel) {
    const QString unit = UnitOf(channel);
    return unit.isEmpty() ? NameOf(channel) : NameOf(channel) + " (" + unit + ")";
}

} // namespace

// The margin group has the chart as its parent; every rectangle joins it, so their left and right
// margins match and the stacked time axes line up.
ChartPlots::ChartPlots(QCustomPlot& chart) : chart_(chart), margins_(new QCPMarginGroup(&chart)) {}

QColor ChartPlots::ColourOf(std::size_t plot) {
    return kPlotColours[plot % kPlotColours.size()];
}

// Inserts a rectangle in the row above the legend's and gives its axes the main axes' fonts,
// rotation and current time range. The time ticker is the chart's shared ticker, not a copy, so
// stacked plots tick alike.
QCPAxisRect* ChartPlots::AddRect() {
    QCPLayoutGrid* layout = chart_.plotLayout();
    const int row = layout->rowCount() - 1; // the legend's row stays last
    layout->insertRow(row);
    auto* rect = new QCPAxisRect(&chart_);
    layout->addElement(row, 0, rect);
    QCPAxis* keys = rect->axis(QCPAxis::atBottom);
    QCPAxis* values = rect->axis(QCPAxis::atLeft);
    keys->setTicker(chart_.xAxis->ticker());
    keys->setTickLabelFont(chart_.xAxis->tickLabelFont());
    keys->setTickLabelRotation(chart_.xAxis->tickLabelRotation());
    keys->setLabelFont(chart_.xAxis->labelFont());
    keys->setRange(chart_.xAxis->range());
    values->setTickLabelFont(chart_.yAxis->tickLabelFont());
    values->setLabelFont(chart_.yAxis->labelFont());
    values->grid()->setSubGridVisible(false);
    return rect;
}

// Undoes Arrange. The first rectangle is kept because it is the chart's own axisRect, whose xAxis,
// yAxis and yAxis2 are reset rather than removed.
void ChartPlots::Clear() {
    for (QCPAbstractItem* item : limitItems_) {
        chart_.removeItem(item);
    }
    limitItems_.clear();
    for (QCPItemStraightLine* cursor : cursors_) {
        chart_.removeItem(cursor);
    }
    cursors_.clear();
    if (xyCursor_ != nullptr) {
        chart_.removeItem(xyCursor_);
        xyCursor_ = nullptr;
    }
    chart_.clearPlottables();
    xyGraph_ = nullptr;
    plots_.clear();
    QCPAxisRect* first = chart_.axisRect();
    const QList<QCPAxis*> rightAxes = first->axes(QCPAxis::atRight);
    // Starts at 1: the first right axis is yAxis2, which is only hidden; further ones added by
    // ValueAxisFor are removed.
    for (qsizetype i = 1; i < rightAxes.size(); ++i) {
        first->removeAxis(rightAxes[i]);
    }
    chart_.yAxis2->setVisible(false);
    for (QCPAxis* axis : {chart_.xAxis, chart_.yAxis}) {
        axis->setLabel({});
        axis->setLabelColor(Qt::black);
        axis->setProperty(kWholeLabel, QString());
    }
    // rects_[0] is the chart's own rectangle and stays; simplify then drops the emptied layout
    // rows.
    for (std::size_t i = 1; i < rects_.size(); ++i) {
        chart_.plotLayout()->remove(rects_[i]);
    }
    chart_.plotLayout()->simplify();
    rects_.clear();
}

// Reuses the axis whose first channel has the same unit, else takes the left axis, then the right,
// then adds more right axes. With channels in V, A, V, they go left, right, then left again.
QCPAxis* ChartPlots::ValueAxisFor(QCPAxisRect* rect, int channel, std::vector<QCPAxis*>& axes,
                                  std::vector<int>& firstChannels) const {
    for (std::size_t i = 0; i < axes.size(); ++i) {
        if (UnitOf(firstChannels[i]) == UnitOf(channel)) {
            return axes[i];
        }
    }
    QCPAxis* axis = axes.empty()       ? rect->axis(QCPAxis::atLeft)
                    : axes.size() == 1 ? rect->axis(QCPAxis::atRight)
                                       : rect->addAxis(QCPAxis::atRight);
    axis->setVisible(true);
    axis->setTickLabels(true);
    axis->setTickLabelFont(chart_.yAxis->tickLabelFont());
    axis->setLabelFont(chart_.yAxis->labelFont());
    axes.push_back(axis);
    firstChannels.push_back(channel);
    return axis;
}

void ChartPlots::Arrange(const std::vector<int>& channels, ChannelArrangement arrangement,
                         bool unitOfOnePlot) {
    Clear();
    // With fewer than two channels, an X–Y choice is laid out as stacked, which for one channel is
    // the single first plot.
    const bool xy = arrangement == ChannelArrangement::XY && channels.size() >= 2;
    const bool onePlot = xy || arrangement == ChannelArrangement::Overlay;
    rects_.push_back(chart_.axisRect());
    // Stacked gets one rectangle per channel, the first being the chart's own; overlay and X–Y use
    // the first alone.
    for (std::size_t i = 1; i < (onePlot ? 1 : channels.size()); ++i) {
        rects_.push_back(AddRect());
    }
    // Plot rows share the height equally; the legend's tiny stretch leaves it only the room it
    // needs.
    QList<double> stretch(chart_.plotLayout()->rowCount(), 1.0);
    stretch.back() = 0.001; // the legend's row
    chart_.plotLayout()->setRowStretchFactors(stretch);
    for (QCPAxisRect* rect : rects_) {
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    }

    // The X–Y plot uses the chart's main axes: the first channel on xAxis, the second on yAxis,
    // drawn as discs without lines. Its plots have no series, and it gets no cursor lines or limit
    // lines, only the tracer.
    if (xy) {
        xyGraph_ = chart_.addGraph(chart_.xAxis, chart_.yAxis);
        xyGraph_->setLineStyle(QCPGraph::lsNone);
        xyGraph_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, ColourOf(0), 3));
        xyGraph_->setName(NameOf(channels[1]) + " against " + NameOf(channels[0]));
        plots_.push_back({channels[0], rects_[0], chart_.xAxis, nullptr});
        plots_.push_back({channels[1], rects_[0], chart_.yAxis, nullptr});
        for (const ChannelPlot& plot : plots_) {
            plot.valueAxis->setLabel(NameWithUnit(plot.channel));
            plot.valueAxis->setProperty(kWholeLabel, NameWithUnit(plot.channel));
            plot.valueAxis->setProperty(kShortLabel, UnitOf(plot.channel));
        }
        xyCursor_ = new QCPItemTracer(&chart_);
        xyCursor_->setStyle(QCPItemTracer::tsCircle);
        xyCursor_->setSize(11);
        xyCursor_->setPen(QPen(kCursorColour, 2));
        xyCursor_->position->setAxes(chart_.xAxis, chart_.yAxis);
        xyCursor_->setVisible(false);
        return;
    }

    // Parallel lists for ValueAxisFor: entry i is an axis of the single plot and the first channel
    // put on it.
    std::vector<QCPAxis*> axes; // of the one plot, one for each unit
    std::vector<int> firstOfAxis;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        QCPAxisRect* rect = onePlot ? rects_[0] : rects_[i];
        QCPAxis* valueAxis = onePlot ? ValueAxisFor(rect, channels[i], axes, firstOfAxis)
                                     : rect->axis(QCPAxis::atLeft);
        auto* series = new ChannelSeries(rect->axis(QCPAxis::atBottom), valueAxis);
        series->setName(NameOf(channels[i]));
        series->setPen(QPen(ColourOf(i), 1.5));
        series->setBrush(ColourOf(i));
        plots_.push_back({channels[i], rect, valueAxis, series});
    }
    // Value axes: the unit alone for one channel, else the channels' names with it.
    for (const ChannelPlot& plot : plots_) {
        QStringList names;
        for (const ChannelPlot& other : plots_) {
            if (other.valueAxis == plot.valueAxis) {
                names.push_back(NameOf(other.channel));
            }
        }
        const QString unit = UnitOf(plot.channel);
        // A lone plot gets no title unless asked; its empty whole title keeps the fit functions
        // from setting one later.
        if (plots_.size() == 1 && !unitOfOnePlot) {
            plot.valueAxis->setProperty(kWholeLabel, QString());
            continue;
        }
        // A lone plot shows the unit; otherwise two channels on an axis in "V" give "first, second
        // (V)", and with no unit only the names.
        const QString label = plots_.size() == 1 ? unit
                              : unit.isEmpty()   ? names.join(", ")
                                                 : names.join(", ") + " (" + unit + ")";
        plot.valueAxis->setLabel(label);
        plot.valueAxis->setProperty(kWholeLabel, label);
        plot.valueAxis->setProperty(kShortLabel, unit.isEmpty() ? names.join(", ") : unit);
        // On a single shared plot each title takes its series' colour; where channels share an
        // axis, the last of them sets it.
        if (onePlot && plots_.size() > 1) {
            plot.valueAxis->setLabelColor(
                ColourOf(static_cast<std::size_t>(&plot - plots_.data())));
        } else {
            plot.valueAxis->setLabelColor(Qt::black);
        }
    }
    // One cursor line per rectangle, on that rectangle's own bottom and left axes, hidden until
    // placed.
    for (QCPAxisRect* rect : rects_) {
        auto* cursor = new QCPItemStraightLine(&chart_);
        cursor->setClipAxisRect(rect);
        cursor->point1->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        cursor->point2->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        cursor->setPen(QPen(kCursorColour, 1));
        cursor->setVisible(false);
        cursors_.push_back(cursor);
    }
    DrawLimitLines();
}

// Ticks come to one per three label heights, kept between 2 and 5: room 150 with 15-pixel labels
// gives 150 / 45 = 3. The title runs along the vertical axis, so its width is compared with the
// room.
void ChartPlots::FitAxesToRoom(int room) {
    for (const ChannelPlot& plot : plots_) {
        QCPAxis* axis = plot.valueAxis;
        if (axis->orientation() == Qt::Horizontal) {
            continue; // the X–Y plot's first channel
        }
        const int labelHeight = QFontMetrics(axis->tickLabelFont()).height();
        axis->ticker()->setTickCount(std::clamp(room / (3 * labelHeight), 2, 5));
        const QString whole = axis->property(kWholeLabel).toString();
        if (!whole.isEmpty()) {
            const bool fits = QFontMetrics(axis->labelFont()).horizontalAdvance(whole) <= room;
            axis->setLabel(fits ? whole : axis->property(kShortLabel).toString());
        }
    }
}

// The same choice of title as FitAxesToRoom, but against each rectangle's laid-out height; it
// returns true only when some label changed.
bool ChartPlots::FitAxisTitlesToTheirPlots() {
    bool changed = false;
    for (const ChannelPlot& plot : plots_) {
        QCPAxis* axis = plot.valueAxis;
        const QString whole = axis->property(kWholeLabel).toString();
        if (axis->orientation() == Qt::Horizontal || whole.isEmpty()) {
            continue;
        }
        const bool fits =
            QFontMetrics(axis->labelFont()).horizontalAdvance(whole) <= axis->axisRect()->height();
        const QString label = fits ? whole : axis->property(kShortLabel).toString();
        if (label != axis->label()) {
            axis->setLabel(label);
            changed = true;
        }
    }
    return changed;
}

// Only the pointer is kept, so the limits must stay alive for as long as the lines may be redrawn,
// as each Arrange does.
void ChartPlots::SetLimits(const Limits* limits) {
    limits_ = limits;
    DrawLimitLines();
}

// Replaces all limit items. For each plot and each set limit, it adds a dashed line at the value
// and a shade from that line to far beyond the plot on the limit's side.
void ChartPlots::DrawLimitLines() {
    for (QCPAbstractItem* item : limitItems_) {
        chart_.removeItem(item);
    }
    limitItems_.clear();
    // Nothing is drawn without limits, or in the X–Y plot, where both axes carry values.
    if (limits_ == nullptr || xyGraph_ != nullptr) {
        return;
    }
    // Beyond the plot whatever the zoom: the shading is clipped to the axis rectangle.
    constexpr double kFar = 1e12;
    const QColor alarm(200, 0, 0);
    const QColor warning(230, 140, 0);
    for (const ChannelPlot& plot : plots_) {
        const ChannelLimits& limits = limits_->Of(plot.channel);
        QCPAxis* keyAxis = plot.rect->axis(QCPAxis::atBottom);
        // As isAlarm and isLow read the index: 0 is a low alarm, 1 a low warning, 2 a high warning
        // and 3 a high alarm. Low limits shade downward, high ones upward.
        for (std::size_t kind = 0; kind < limits.values.size(); ++kind) {
            if (!limits.values[kind]) {
                continue;
            }
            const double value = *limits.values[kind];
            const bool isAlarm = kind == 0 || kind == 3;
            const bool isLow = kind < 2;
            const QColor colour = isAlarm ? alarm : warning;
            auto* line = new QCPItemStraightLine(&chart_);
            line->setClipAxisRect(plot.rect);
            line->point1->setAxes(keyAxis, plot.valueAxis);
            line->point2->setAxes(keyAxis, plot.valueAxis);
            // Two points at keys 0 and 1 with the same value fix a horizontal straight line, which
            // reaches across any time zoom.
            line->point1->setCoords(0, value);
            line->point2->setCoords(1, value);
            line->setPen(QPen(colour, 1, Qt::DashLine));
            line->setSelectable(false);
            auto* shade = new QCPItemRect(&chart_);
            shade->setClipAxisRect(plot.rect);
            for (QCPItemPosition* corner : {shade->topLeft, shade->bottomRight}) {
                corner->setAxisRect(plot.rect);
                corner->setAxes(keyAxis, plot.valueAxis);
                // The shade's x runs over the rectangle's width as a fraction from 0 to 1, so it
                // spans the plot whatever the time range; y stays in values.
                corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
            }
            shade->topLeft->setCoords(0, isLow ? value : kFar);
            shade->bottomRight->setCoords(1, isLow ? -kFar : value);
            shade->setPen(Qt::NoPen);
            QColor fill = colour;
            fill.setAlpha(isAlarm ? 36 : 28);
            shade->setBrush(fill);
            shade->setSelectable(false);
            // The grid layer lies beneath the data, so curves stay visible over the shading.
            shade->setLayer("grid");
            limitItems_.push_back(line);
            limitItems_.push_back(shade);
        }
    }
}

// outerRect includes the axes' margins, so a point over tick labels counts; the first plot that
// matches wins.
int ChartPlots::PlotAt(const QPointF& position) const {
    for (std::size_t i = 0; i < plots_.size(); ++i) {
        if (plots_[i].rect->outerRect().contains(position.toPoint())) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A hit must lie left of the inner rectangle but within the outer one, at a height within the
// plot, which is over its left value axis.
int ChartPlots::ValueAxisAt(const QPointF& position) const {
    for (std::size_t i = 0; i < plots_.size(); ++i) {
        const QRect inner = plots_[i].rect->rect();
        const QRect outer = plots_[i].rect->outerRect();
        const QPoint at = position.toPoint();
        if (at.y() >= inner.top() && at.y() <= inner.bottom() && at.x() < inner.left() &&
            at.x() >= outer.left()) {
            // In the one plot the left axis is its first channel's, in the X–Y plot the second's.
            return xyGraph_ != nullptr ? 1 : static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace tarvolin
