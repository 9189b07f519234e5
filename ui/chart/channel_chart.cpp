/*
 * Charts one or more channels over the records of a table. Draw copies every record into a point,
 * stable-sorts the points by time, maps each table slot to its point in pointOfSlot_, and gathers
 * each channel's values in that same order in values_. MakeKeys then gives each point a key: its
 * position 1..n, or its time. Arrange hands those keys and values to the plots, chooses the
 * ticker, and sets drag and zoom for each axis rect; in the xy arrangement the first channel is
 * plotted against the second instead. A key range change on any plot is copied to all of them,
 * after which the value axes, statistics and time label are redone. Because the cursor, tooltip
 * and statistics all read keys_, pointOfSlot_ and values_, those must be rebuilt before
 * PlaceCursor or UpdateStatistics runs.
 */
#include "ui/chart/channel_chart.h"

#include "core/channels.h"
#include "core/record_texts.h"
#include "core/time_text.h"
#include "core/value_text.h"
#include "ui/chart/channel_series.h"
#include "ui/chart/chart_statistics.h"
#include "ui/chart/value_fit.h"
#include "ui/common/qt_helpers.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <utility>

namespace tarvolin {
namespace {

// at() throws std::out_of_range for a channel number outside kChannelTable.
const Channel& ChannelOf(int channel) {
    return kChannelTable.at(static_cast<std::size_t>(channel));
}

bool Meets(const QCPRange& a, const QCPRange& b) {
    return a.lower < b.upper && b.lower < a.upper;
}

} // namespace

ChannelChart::ChannelChart(QWidget* parent)
    : QCustomPlot(parent), plots_(*this), recordTicker_(new TimeOfDayTicker(points_)),
      timeTicker_(new UtcTimeTicker), plainTicker_(new QCPAxisTicker) {
    setToolTip("graphical value");
    // While a drag is in progress the plot redraws without smoothing, which keeps panning quick.
    setNoAntialiasingOnDrag(true);
    // A tab stop: +, -, Left, Right and Home zoom and move the view; Up, Down, Page Up, Page Down
    // and End go on to the records.
    setFocusPolicy(Qt::StrongFocus);

    // Only the starting ticker; Arrange later sets the ticker of every plot's bottom axis.
    xAxis->setTicker(recordTicker_);
    xAxis->setTickLabelRotation(-90);
    QFont tickFont = font();
    tickFont.setPointSizeF(7);
    xAxis->setTickLabelFont(tickFont);
    yAxis->setTickLabelFont(tickFont);
    xAxis->setLabelFont(tickFont);
    yAxis->setLabelFont(tickFont);
    yAxis->grid()->setSubGridVisible(false);

    // Below the plot a row of its own holds the legend and, beside it, the figures of the view.
    legend->setVisible(false); // until a channel is drawn: no entry without a name
    legend->setFont(tickFont);
    legend->setBorderPen(Qt::NoPen);
    // Row 1 of the plot layout, below the axis rects in row 0 (SetTitle can insert a row above
    // them).
    legendRow_ = new QCPLayoutGrid;
    plotLayout()->addElement(1, 0, legendRow_);
    legendRow_->setMargins(QMargins(0, 0, 0, 2));
    legendRow_->addElement(0, 0, legend);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    statistics_ = new QCPTextElement(this, QString(), tickFont);
    statistics_->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    statistics_->setTextColor(QColor(60, 60, 60));
    legendRow_->addElement(0, 1, statistics_);
    // The legend column takes almost no stretch, so it keeps its natural width and the statistics
    // text fills the rest of the row.
    legendRow_->setColumnStretchFactors({0.001, 1});
    // The legend row gets almost no stretch, so spare height goes to the plots.
    plotLayout()->setRowStretchFactor(1, 0.001);

    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Only the main rect's bottom axis is connected here; Arrange connects the bottom axes of the
    // other rects.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &ChannelChart::OnKeyRangeChanged);
    connect(selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& box) { ZoomToBox(box); });
    // Before every replot the tick count and axis room are fitted to the current widget size.
    connect(this, &QCustomPlot::beforeReplot, this, [this] { FitLabelsTo(viewport().size()); });
    // The estimate before the layout can be off: once laid out, a title too long for its plot
    // gives way to the unit, drawn with the next replot.
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        if (plots_.FitAxisTitlesToTheirPlots()) {
            replot(QCustomPlot::rpQueuedReplot);
        }
    });
    Arrange();
}

void ChannelChart::FitLabelsTo(QSize size) {
    // About one label per 110 pixels: a date and a time of day fit side by side. (The plots'
    // own sizes are those of the last layout, not yet of this size.)
    constexpr int kValueAxesRoom = 100;
    // Example: a width of 760 gives (760 - 100) / 110 = 6 ticks, and a width of 250 gives 1, which
    // is raised to the minimum of 2.
    timeTicker_->setTickCount(std::max(2, (size.width() - kValueAxesRoom) / 110));
    // The plots share what the time axis and the legend's rows leave. Once laid out, their own
    // heights, with their share of any change of size since, are exact; before, an estimate.
    const auto plots = static_cast<int>(plots_.Rects().size());
    int laidOut = 0;
    for (const QCPAxisRect* rect : plots_.Rects()) {
        laidOut += rect->height();
    }
    int room = 0;
    if (laidOutHeight_ > 0 && laidOut > 0) {
        // Any change of size is shared out evenly. Example: two plots of 200 pixels laid out at a
        // height of 500 and now at 560 give each (400 + 60 - 500) / 2 = -20? No: (400 + 560 - 500)
        // / 2 = 230 pixels.
        room = (laidOut + size.height() - laidOutHeight_) / plots;
    } else {
        // One legend row for a single plot; for several plots, one row per plot plus two.
        const int legendRows = plots > 1 ? 2 + plots : 1;
        const int reserved = 50 + legendRows * QFontMetrics(legend->font()).height();
        room = (size.height() - reserved) / plots;
    }
    // Stored so that the next call can measure the change; Arrange sets it back to 0 so that fresh
    // plots are estimated.
    laidOutHeight_ = size.height();
    plots_.FitAxesToRoom(room);
}

double ChannelChart::Spacing() const {
    // On the time axis the keys are seconds, one sample apart; in record order they are exactly 1
    // apart.
    return timeAxis_ == TimeAxis::Time ? kSampleSeconds : 1.0;
}

// Makes a fresh vector on each call. The keys ascend in both modes because points_ is sorted by
// time; point i gets key i + 1 in record order.
void ChannelChart::MakeKeys() {
    auto keys = std::make_shared<std::vector<double>>(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        (*keys)[i] = timeAxis_ == TimeAxis::Time ? static_cast<double>(points_[i].time)
                                                 : static_cast<double>(i + 1);
    }
    keys_ = std::move(keys);
}

QCPRange ChannelChart::WholeKeyRange() const {
    if (keys_->empty()) {
        return {0, 1};
    }
    // Half a spacing is added beyond the first and last key so the end bars show whole; five
    // points in record order give 0.5..5.5. An empty chart gives 0..1, the same view
    // ShowWholeRange sets.
    return {keys_->front() - Spacing() / 2, keys_->back() + Spacing() / 2};
}

bool ChannelChart::Draw(const RecordTable& table, const std::vector<int>& channels, bool keepZoom) {
    const QCPRange view = xAxis->range();
    // Computed before anything is rebuilt, from the old view and the old whole range; an xy chart
    // never keeps its view.
    const bool zoomed =
        keepZoom && !points_.empty() && view != WholeKeyRange() && plots_.XyGraph() == nullptr;
    channels_ = channels;
    legend->setVisible(true);
    const auto count = static_cast<std::size_t>(table.RecordCount());

    points_.clear();
    points_.reserve(count);
    // The first channel leads, so channels must hold at least one entry.
    const auto lead = static_cast<std::size_t>(channels_.front());
    for (std::int32_t slot = 1; slot <= table.RecordCount(); ++slot) {
        const TlmRecord& record = table.Slot(slot);
        points_.push_back({record.time, record.values[lead].value_or(0), slot, record.receivedMs});
    }
    // A stable sort, so records with equal times keep their table order.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.time < b.time; });
    // The inverse of the sort. Example: slots 1, 2, 3 at times 30, 10, 20 sort to slots 2, 3, 1,
    // giving pointOfSlot_ = {2, 0, 1}.
    pointOfSlot_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        pointOfSlot_[static_cast<std::size_t>(points_[i].slot - 1)] = i;
    }
    // values_[c] holds the c-th channel in point order; a missing value is charted as 0.
    values_.assign(channels_.size(), std::vector<double>(count));
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const auto channel = static_cast<std::size_t>(channels_[c]);
        for (std::size_t i = 0; i < count; ++i) {
            values_[c][i] = table.Slot(points_[i].slot).values[channel].value_or(0);
        }
    }
    MakeKeys();
    Arrange();
    ShowWholeRange();
    // The old view is restored only if it still overlaps the records; a view of records that no
    // longer exist falls back to the whole range.
    if (zoomed && Meets(view, WholeKeyRange())) {
        xAxis->setRange(view);
    }
    PlaceCursor();
    UpdateStatistics();
    replot(QCustomPlot::rpQueuedReplot);
    // The chart is rebuilt and drawn even for an empty table; the result reports only whether
    // there are any points.
    return count > 0;
}

void ChannelChart::Arrange() {
    laidOutHeight_ = 0; // new plots: the next fit estimates their room
    // Along the records the single plot's unit stands in the figures below it.
    plots_.Arrange(channels_, arrangement_, timeAxis_ == TimeAxis::Time);
    const bool xy = plots_.XyGraph() != nullptr;
    // Plot i is fed values_[i], so the plots must come in the order of channels_.
    for (std::size_t i = 0; i < plots_.Plots().size(); ++i) {
        const ChannelPlot& plot = plots_.Plots()[i];
        if (plot.series != nullptr) {
            // On the record axis the last argument is infinite, so no difference between keys can
            // exceed it.
            plot.series->SetData(keys_, values_[i], Spacing(),
                                 timeAxis_ == TimeAxis::Time
                                     ? kGapSeconds
                                     : std::numeric_limits<double>::infinity());
            plot.series->SetBars(bars_);
        }
    }
    if (xy) {
        plots_.XyGraph()->setData(QVector<double>(values_[0].begin(), values_[0].end()),
                                  QVector<double>(values_[1].begin(), values_[1].end()));
    }
    const QSharedPointer<QCPAxisTicker> ticker =
        xy ? plainTicker_
           : (timeAxis_ == TimeAxis::Time ? QSharedPointer<QCPAxisTicker>(timeTicker_)
                                          : QSharedPointer<QCPAxisTicker>(recordTicker_));
    for (QCPAxisRect* rect : plots_.Rects()) {
        QCPAxis* keys = rect->axis(QCPAxis::atBottom);
        keys->setTicker(ticker);
        // Record-order labels stand vertical; time and xy labels lie flat.
        keys->setTickLabelRotation(xy || timeAxis_ == TimeAxis::Time ? 0 : -90);
        // In xy, dragging and zooming move both of the main axes. Otherwise each rect drags and
        // zooms only its own bottom axis, and OnKeyRangeChanged keeps the rects in step.
        if (xy) {
            rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
            rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
            rect->setRangeDragAxes(xAxis, yAxis);
            rect->setRangeZoomAxes(xAxis, yAxis);
        } else {
            rect->setRangeDrag(Qt::Horizontal);
            rect->setRangeZoom(Qt::Horizontal);
            rect->setRangeDragAxes(keys, rect->axis(QCPAxis::atLeft));
            rect->setRangeZoomAxes(keys, rect->axis(QCPAxis::atLeft));
        }
        // xAxis, the main rect's bottom axis, is already connected in the constructor.
        if (rect != axisRect()) {
            connect(keys, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                    &ChannelChart::OnKeyRangeChanged);
        }
    }
    ShowAxes(!points_.empty());
    UpdateTimeLabel();
    PlaceStatistics(plots_.Plots().size() > 1);
}

void ChannelChart::PlaceStatistics(bool belowLegend) {
    // Beside one channel's legend, below that of several: their lines are long.
    if (belowLegend == (legendRow_->rowCount() > 1)) {
        return;
    }
    // take and simplify remove the emptied cell before the element is placed again.
    legendRow_->take(statistics_);
    legendRow_->simplify();
    if (belowLegend) {
        legendRow_->addElement(1, 0, statistics_);
    } else {
        legendRow_->addElement(0, 1, statistics_);
        legendRow_->setColumnStretchFactors({0.001, 1});
    }
}

// Keeps in view the same records, not the same key values, because a record's key changes with the
// axis.
void ChannelChart::SetTimeAxis(TimeAxis axis) {
    if (axis == timeAxis_) {
        return;
    }
    // The records in view stay in view.
    std::optional<std::pair<std::size_t, std::size_t>> inView;
    if (!points_.empty() && plots_.XyGraph() == nullptr && xAxis->range() != WholeKeyRange()) {
        inView = plots_.Plots().front().series->IndexesIn(xAxis->range());
    }
    timeAxis_ = axis;
    MakeKeys();
    Arrange();
    ShowWholeRange();
    if (inView) {
        // Example: in record order a view of 2.5..6.5 holds indexes 2..5. On the time axis the
        // view then becomes keys_[2] - half a sample through keys_[5] + half a sample.
        xAxis->setRange((*keys_)[inView->first] - Spacing() / 2,
                        (*keys_)[inView->second] + Spacing() / 2);
    }
    PlaceCursor();
    UpdateStatistics();
    replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::SetArrangement(ChannelArrangement arrangement) {
    if (arrangement == arrangement_) {
        return;
    }
    const bool wasXy = plots_.XyGraph() != nullptr;
    const QCPRange view = xAxis->range();
    // Stored even when there are no channels yet, so the next Draw applies it.
    arrangement_ = arrangement;
    if (channels_.empty()) {
        return;
    }
    const bool zoomed = !wasXy && view != WholeKeyRange();
    Arrange();
    ShowWholeRange();
    const bool xy = plots_.XyGraph() != nullptr;
    if (!wasXy && xy) {
        // A zoomed key view is remembered on the way into xy, whose axes hold values rather than
        // keys.
        keyViewBeforeXy_ = zoomed ? std::optional(view) : std::nullopt;
    }
    // Leaving xy restores the remembered view, or the whole range if nothing was remembered. Any
    // other change keeps the current view if it still overlaps the records.
    const std::optional<QCPRange> keep = wasXy ? keyViewBeforeXy_ : std::optional(view);
    if (!xy && keep && Meets(*keep, WholeKeyRange())) {
        xAxis->setRange(*keep);
    }
    PlaceCursor();
    UpdateStatistics();
    replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::SetLimitLines(const Limits* limits) {
    plots_.SetLimits(limits);
}

void ChannelChart::SetBarChart(bool bars) {
    // Kept so that Arrange also gives the setting to plots it builds later.
    bars_ = bars;
    for (const ChannelPlot& plot : plots_.Plots()) {
        if (plot.series != nullptr) {
            plot.series->SetBars(bars);
        }
    }
    replot(QCustomPlot::rpQueuedReplot);
}

QString ChannelChart::LegendText() const {
    if (plots_.XyGraph() != nullptr) {
        return plots_.XyGraph()->name();
    }
    QStringList names;
    for (const ChannelPlot& plot : plots_.Plots()) {
        names.push_back(plot.series->name());
    }
    return names.join(", ");
}

void ChannelChart::SetTitle(const QString& title) {
    // The old title's row is removed, and simplify drops the empty row it leaves.
    if (title_ != nullptr) {
        plotLayout()->remove(title_);
        plotLayout()->simplify();
        title_ = nullptr;
    }
    if (title.isEmpty()) {
        return;
    }
    // The new row 0 pushes the plots and the legend row down by one.
    plotLayout()->insertRow(0);
    QFont font = this->font();
    font.setBold(true);
    title_ = new QCPTextElement(this, title, font);
    plotLayout()->addElement(0, 0, title_);
    plotLayout()->setRowStretchFactor(0, 0.001);
}

void ChannelChart::ShowCursorAt(int slot, bool repaint) {
    // Stored even for a slot that is not charted; PlaceCursor then hides the mark.
    cursorSlot_ = slot;
    PlaceCursor();
    if (repaint) {
        replot(QCustomPlot::rpQueuedReplot);
    }
}

void ChannelChart::BringCursorIntoView() {
    const std::optional<double> key = CursorKey();
    const QCPRange view = xAxis->range();
    if (!key || plots_.XyGraph() != nullptr || view.contains(*key)) {
        return;
    }
    const QCPRange whole = WholeKeyRange();
    // Example: with the whole range 0.5..100.5, a view 10 wide and the cursor at 98, lower =
    // clamp(93, 0.5, 90.5) = 90.5. The max keeps the clamp's bounds in order when the view is
    // wider than the data.
    const double lower = std::clamp(*key - view.size() / 2, whole.lower,
                                    std::max(whole.lower, whole.upper - view.size()));
    xAxis->setRange(lower, lower + view.size());
    replot(QCustomPlot::rpQueuedReplot);
}

std::optional<double> ChannelChart::CursorKey() const {
    // In xy the tracer's key is the first channel's value, and on the time axis the cursor's key
    // is a time; neither is a record position.
    if (QCPItemTracer* tracer = plots_.XyCursor()) {
        return tracer->visible() ? std::optional(tracer->position->key()) : std::nullopt;
    }
    if (plots_.Cursors().empty() || !plots_.Cursors().front()->visible()) {
        return std::nullopt;
    }
    return plots_.Cursors().front()->point1->key();
}

void ChannelChart::ZoomToRecords(std::int32_t firstSlot, std::int32_t lastSlot) {
    const auto count = static_cast<std::int32_t>(pointOfSlot_.size());
    if (plots_.XyGraph() != nullptr || firstSlot < 1 || lastSlot < 1 || firstSlot > count ||
        lastSlot > count) {
        return;
    }
    // Slots may be given in either order; the swap below sorts their keys.
    double low = (*keys_)[pointOfSlot_[static_cast<std::size_t>(firstSlot - 1)]];
    double high = (*keys_)[pointOfSlot_[static_cast<std::size_t>(lastSlot - 1)]];
    if (low > high) {
        std::swap(low, high);
    }
    // The view is at least two spacings wide. Example in record order: both slots at key 4 give
    // room = max(0.5, 1) = 1, so the view is 3..5; keys 3 and 7 give room 0.5, so it is 2.5..7.5.
    const double room = std::max(Spacing() / 2, (2 * Spacing() - (high - low)) / 2);
    xAxis->setRange(low - room, high + room);
    replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::ResetView() {
    ShowWholeRange();
    replot(QCustomPlot::rpQueuedReplot);
}

QString ChannelChart::StatisticsText() const {
    return statistics_->text();
}

void ChannelChart::PlaceCursor() {
    const bool charted = cursorSlot_ >= 1 && std::cmp_less_equal(cursorSlot_, pointOfSlot_.size());
    // Index 0 is only a placeholder and is not used when the slot is not charted.
    const std::size_t index = charted ? pointOfSlot_[static_cast<std::size_t>(cursorSlot_ - 1)] : 0;
    if (QCPItemTracer* tracer = plots_.XyCursor()) {
        tracer->setVisible(charted);
        if (charted) {
            tracer->position->setCoords(values_[0][index], values_[1][index]);
        }
        return;
    }
    for (QCPItemStraightLine* cursor : plots_.Cursors()) {
        cursor->setVisible(charted);
        if (charted) {
            // Two points with the same key make a vertical line; the values 0 and 1 only need to
            // differ.
            cursor->point1->setCoords((*keys_)[index], 0);
            cursor->point2->setCoords((*keys_)[index], 1);
        }
    }
}

void ChannelChart::ShowWholeRange() {
    for (ChannelPlot& plot : plots_.Plots()) {
        // Clearing these flags lets FitValues refit every value axis.
        plot.valueZoomed = false;
    }
    if (points_.empty()) {
        xAxis->setRange(0, 1);
        yAxis->setRange(0, 1);
        return;
    }
    if (plots_.XyGraph() != nullptr) {
        FitXy();
        return;
    }
    xAxis->setRange(WholeKeyRange());
    FitValues(); // also when the range was whole before
    UpdateTimeLabel();
}

void ChannelChart::FitXy() {
    // Both value vectors are non-empty here, because ShowWholeRange returns earlier when there are
    // no points.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto [low, high] = std::minmax_element(values_[i].begin(), values_[i].end());
        plots_.Plots()[i].valueAxis->setRange(FittedValueRange(*low, *high));
    }
}

void ChannelChart::FitValues() {
    if (points_.empty() || plots_.XyGraph() != nullptr) {
        return;
    }
    // A value axis that several plots share is fitted once, to the union of their values over the
    // key range in view.
    std::set<QCPAxis*> fitted;
    for (const ChannelPlot& plot : plots_.Plots()) {
        if (plot.valueZoomed || fitted.contains(plot.valueAxis)) {
            continue;
        }
        fitted.insert(plot.valueAxis);
        std::optional<QCPRange> values;
        for (const ChannelPlot& other : plots_.Plots()) {
            if (other.valueAxis != plot.valueAxis) {
                continue;
            }
            bool found = false;
            const QCPRange range = other.series->getValueRange(found, QCP::sdBoth, xAxis->range());
            if (found) {
                values = values ? QCPRange(std::min(values->lower, range.lower),
                                           std::max(values->upper, range.upper))
                                : range;
            }
        }
        if (values) {
            plot.valueAxis->setRange(FittedValueRange(values->lower, values->upper));
        }
    }
}

void ChannelChart::OnKeyRangeChanged(const QCPRange& range) {
    // Setting each rect's range emits rangeChanged back into this method; without the flag that
    // would recurse.
    if (adjustingKeys_) {
        return;
    }
    adjustingKeys_ = true;
    // The xy axes hold values, so they are not linked to one another.
    if (plots_.XyGraph() == nullptr) {
        for (QCPAxisRect* rect : plots_.Rects()) {
            rect->axis(QCPAxis::atBottom)->setRange(range);
        }
    }
    adjustingKeys_ = false;
    FitValues();
    UpdateStatistics();
    UpdateTimeLabel();
}

void ChannelChart::UpdateTimeLabel() {
    if (plots_.XyGraph() != nullptr) {
        return;
    }
    // Set on the lowest plot's key axis, where the time labels show; record order has no axis
    // label.
    plots_.BottomKeyAxis()->setLabel(timeAxis_ == TimeAxis::Time && !points_.empty()
                                         ? UtcTimeTicker::AxisLabel(xAxis->range())
                                         : QString());
}

void ChannelChart::UpdateStatistics() {
    QStringList lines;
    const auto& plots = plots_.Plots();
    std::vector<std::size_t> inView; // indexes of the points in view
    // In xy a point is in view when both of its values fall in the visible ranges. Otherwise the
    // first series gives the index span covered by the key range.
    if (!points_.empty() && plots_.XyGraph() != nullptr) {
        for (std::size_t i = 0; i < points_.size(); ++i) {
            if (xAxis->range().contains(values_[0][i]) && yAxis->range().contains(values_[1][i])) {
                inView.push_back(i);
            }
        }
    } else if (!points_.empty() && !plots.empty()) {
        if (const auto indexes = plots.front().series->IndexesIn(xAxis->range())) {
            for (std::size_t i = indexes->first; i <= indexes->second; ++i) {
                inView.push_back(i);
            }
        }
    }
    if (!inView.empty()) {
        // The points are sorted by time and inView ascends, so these are the earliest and latest
        // times in view.
        const std::int32_t first = points_[inView.front()].time;
        const std::int32_t last = points_[inView.back()].time;
        for (std::size_t c = 0; c < plots.size(); ++c) {
            std::vector<double> values;
            values.reserve(inView.size());
            for (const std::size_t i : inView) {
                values.push_back(values_[c][i]);
            }
            const auto statistics = StatisticsOf(std::span<const double>(values), first, last);
            const Channel& channel = ChannelOf(plots[c].channel);
            if (plots.size() == 1) {
                lines.push_back(tarvolin::StatisticsText(*statistics, channel.unit, separator_));
                break;
            }
            // Several channels: the times on a line of their own, then a line for each.
            if (c == 0) {
                lines.push_back(StatisticsTimesText(*statistics));
            }
            lines.push_back(Qs(channel.name) + ": " +
                            ValueStatisticsText(*statistics, channel.unit, separator_));
        }
    }
    statistics_->setText(lines.join('\n'));
}

void ChannelChart::ShowAxes(bool shown) {
    // An empty chart shows its frame only: no scale and no times without data.
    const bool xy = plots_.XyGraph() != nullptr;
    for (QCPAxisRect* rect : plots_.Rects()) {
        QCPAxis* keys = rect->axis(QCPAxis::atBottom);
        keys->setTicks(shown);
        // Stacked plots share the time labels of the lowest plot; each xy plot keeps its own.
        keys->setTickLabels(shown && (xy || rect == plots_.Rects().back()));
        keys->grid()->setVisible(shown);
        for (QCPAxis* values : rect->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
            values->setTicks(shown);
            values->setTickLabels(shown);
            // Grid lines come only from the left axes, so a right axis adds no second grid.
            values->grid()->setVisible(shown && values->axisType() == QCPAxis::atLeft);
        }
    }
}

QStringList ChannelChart::VisibleTickLabels() {
    // A synchronous replot first, so the ticks match the current range and size.
    replot();
    QStringList labels;
    for (const QString& label : plots_.BottomKeyAxis()->tickVectorLabels()) {
        labels.push_back(label);
    }
    return labels;
}

std::optional<std::size_t> ChannelChart::PointAt(const QPoint& position) const {
    if (points_.empty()) {
        return std::nullopt;
    }
    if (plots_.XyGraph() != nullptr) {
        // The nearest point within a few pixels.
        std::optional<std::size_t> nearest;
        // Squared pixel distance, within 8 pixels. With <=, a later point at the same distance
        // wins.
        double best = 8 * 8;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const double dx = xAxis->coordToPixel(values_[0][i]) - position.x();
            const double dy = yAxis->coordToPixel(values_[1][i]) - position.y();
            if (dx * dx + dy * dy <= best) {
                best = dx * dx + dy * dy;
                nearest = i;
            }
        }
        return nearest;
    }
    const int plot = plots_.PlotAt(position);
    if (plot < 0 ||
        !plots_.Plots()[static_cast<std::size_t>(plot)].rect->rect().contains(position)) {
        return std::nullopt;
    }
    const double key = xAxis->pixelToCoord(position.x());
    if (timeAxis_ == TimeAxis::RecordOrder) {
        // Each record occupies key ±0.5, so rounding picks the record under the mouse.
        const auto index = std::lround(key);
        if (index < 1 || index > static_cast<long>(points_.size())) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(index - 1);
    }
    // The nearest sample, if it lies within half a sample or a few pixels.
    const auto after = std::lower_bound(keys_->begin(), keys_->end(), key);
    std::size_t index = static_cast<std::size_t>(after - keys_->begin());
    // lower_bound finds the first key at or after the mouse, and the step back takes the earlier
    // key when it is nearer. Example: keys 10, 20, 30 and a key of 24 give 30 first; since 24 - 20
    // < 30 - 24, the result is 20.
    if (index == keys_->size() ||
        (index > 0 && key - (*keys_)[index - 1] < (*keys_)[index] - key)) {
        --index;
    }
    const double slack =
        std::max(kSampleSeconds / 2, std::abs(xAxis->pixelToCoord(position.x() + 4) - key));
    if (std::abs((*keys_)[index] - key) > slack) {
        return std::nullopt;
    }
    return index;
}

QString ChannelChart::PointText(const QPoint& position) const {
    const auto index = PointAt(position);
    if (!index) {
        return {};
    }
    const ChartPoint& point = points_[*index];
    QStringList lines{QString::fromLatin1(RecordTimeText(point.time))};
    for (std::size_t c = 0; c < plots_.Plots().size(); ++c) {
        const Channel& channel = ChannelOf(plots_.Plots()[c].channel);
        lines.push_back(QString("%1: %2 %3")
                            .arg(Qs(channel.name),
                                 QString::fromStdString(ValueText(values_[c][*index], separator_)),
                                 Qs(channel.unit))
                            .trimmed());
    }
    lines.push_back(QString::fromStdString(ReceptionTimeText(point.receivedMs)));
    return lines.join('\n');
}

bool ChannelChart::event(QEvent* event) {
    // Checked on show and on a change of screen, since either can change the device pixel ratio.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal) {
        // Drawn at the screen's own resolution, so that the chart stays sharp when scaled.
        if (bufferDevicePixelRatio() != devicePixelRatioF()) {
            setBufferDevicePixelRatio(devicePixelRatioF());
            replot(QCustomPlot::rpQueuedReplot);
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = PointText(help->pos());
        QToolTip::showText(help->globalPos(), text.isEmpty() ? toolTip() : text, this);
        // The event is consumed here, so the base class does not show its own tip.
        return true;
    }
    // An open tip follows the mouse from point to point. Over no point the previous text stays
    // until Qt hides it.
    if (event->type() == QEvent::MouseMove && QToolTip::isVisible()) {
        auto* move = static_cast<QMouseEvent*>(event);
        const QString text = PointText(move->position().toPoint());
        if (!text.isEmpty()) {
            QToolTip::showText(move->globalPosition().toPoint(), text, this);
        }
    }
    // Every event still reaches QCustomPlot, so dragging and zooming keep working.
    return QCustomPlot::event(event);
}

} // namespace tarvolin
