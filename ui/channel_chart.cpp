/*
 * Draws one channel of a record table as a QCustomPlot series. The x key of a point is its
 * position in time order (1 to N), not its time. Draw rebuilds points_ and pointOfSlot_, which
 * maps a table slot to that position, and the cursor line, clicks and tooltips all work through
 * these two. Each change of the x range recomputes the statistics of the points in view, which are
 * shown beside the legend in a row below the plot. Optional dashed lines with shading mark the
 * limit values.
 */
#include "ui/channel_chart.h"

#include "core/channels.h"
#include "core/record_texts.h"
#include "core/time_text.h"
#include "core/value_text.h"
#include "ui/channel_series.h"
#include "ui/chart_statistics.h"
#include "ui/qt_helpers.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace tarvolin {
namespace {

const QColor kSeriesColour(40, 90, 160);
const QColor kCursorColour(210, 40, 40);
constexpr int kClickSlop = 3; // pixels the mouse may move between press and release of a click

} // namespace

ChannelChart::ChannelChart(QWidget* parent)
    : QCustomPlot(parent), ticker_(new TimeOfDayTicker(points_)) {
    setToolTip("graphical value");
    setNoAntialiasingOnDrag(true);

    series_ = new ChannelSeries(xAxis, yAxis);
    series_->setPen(QPen(kSeriesColour, 1.5));
    series_->setBrush(kSeriesColour);
    cursor_ = new QCPItemStraightLine(this);
    cursor_->setPen(QPen(kCursorColour, 1));
    // Stays hidden until PlaceCursor finds the cursor's slot among the charted points.
    cursor_->setVisible(false);

    xAxis->setTicker(ticker_);
    xAxis->setTickLabelRotation(-90);
    QFont tickFont = font();
    tickFont.setPointSizeF(7);
    xAxis->setTickLabelFont(tickFont);
    yAxis->setTickLabelFont(tickFont);
    yAxis->grid()->setSubGridVisible(false);

    // Below the plot a row of its own holds the legend and, beside it, the figures of the view.
    legend->setVisible(false); // until a channel is drawn: no entry without a name
    legend->setFont(tickFont);
    legend->setBorderPen(Qt::NoPen);
    auto* legendRow = new QCPLayoutGrid;
    // Row 1 lies under the axis rectangle in row 0. Its stretch factor of almost nothing below
    // leaves the height to the plot.
    plotLayout()->addElement(1, 0, legendRow);
    legendRow->setMargins(QMargins(0, 0, 0, 2));
    legendRow->addElement(0, 0, legend);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    statistics_ = new QCPTextElement(this, QString(), tickFont);
    statistics_->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    statistics_->setTextColor(QColor(60, 60, 60));
    legendRow->addElement(0, 1, statistics_);
    // The legend column takes only its own width, and the statistics take the rest of the row.
    legendRow->setColumnStretchFactors({0.001, 1});
    plotLayout()->setRowStretchFactor(1, 0.001);
    ShowAxes(false);

    // Drag and zoom act on the x axis only; the y range stays as ShowWholeRange set it.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    // Recomputes the statistics on every x range change, whether from dragging, zooming or Draw.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &ChannelChart::UpdateStatistics);
    connect(this, &QCustomPlot::mousePress, this,
            [this](const QMouseEvent* event) { pressPosition_ = event->position().toPoint(); });
    connect(this, &QCustomPlot::mouseRelease, this, &ChannelChart::OnMouseRelease);
    connect(this, &QCustomPlot::mouseDoubleClick, this, [this] {
        ShowWholeRange();
        replot();
    });
}

bool ChannelChart::Draw(const RecordTable& table, int channel, bool keepZoom) {
    const QCPRange keys = xAxis->range();
    // The view counts as zoomed only when it differs from the whole range of the points drawn
    // before. That key range is put back after ShowWholeRange, positions unchanged, even if the
    // new point count differs.
    const bool zoomed = keepZoom && !points_.empty() &&
                        keys != QCPRange(0.5, static_cast<double>(points_.size()) + 0.5);
    const Channel& info = kChannelTable.at(static_cast<std::size_t>(channel));
    series_->setName(Qs(info.name));
    legend->setVisible(true);
    unit_ = info.unit;
    const auto count = static_cast<std::size_t>(table.RecordCount());

    points_.clear();
    points_.reserve(count);
    for (std::int32_t slot = 1; slot <= table.RecordCount(); ++slot) {
        const TlmRecord& record = table.Slot(slot);
        // Points are added for slots 1 to RecordCount, and a missing value is charted as 0.
        points_.push_back({record.time,
                           record.values[static_cast<std::size_t>(channel)].value_or(0), slot,
                           record.receivedMs});
    }
    // A stable sort, so records with equal times keep their slot order.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.time < b.time; });

    pointOfSlot_.assign(count, 0);
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        // For example, if slot 3 holds the earliest record, pointOfSlot_[2] is 0 and its x key is
        // 1.
        pointOfSlot_[static_cast<std::size_t>(points_[i].slot - 1)] = i;
        values[i] = points_[i].value;
    }
    series_->SetValues(std::move(values));
    ShowAxes(count > 0);
    ShowWholeRange();
    if (zoomed) {
        xAxis->setRange(keys);
    }
    PlaceCursor();
    UpdateStatistics();
    replot(QCustomPlot::rpQueuedReplot);
    // True only when some point was charted.
    return count > 0;
}

void ChannelChart::ClearLimitLines() {
    for (QCPAbstractItem* item : limitLines_) {
        // QCustomPlot's removeItem deletes the item as well as detaching it.
        removeItem(item);
    }
    limitLines_.clear();
}

void ChannelChart::SetLimitLines(const ChannelLimits* limits) {
    ClearLimitLines();
    if (limits == nullptr) {
        return;
    }
    // Beyond the plot whatever the zoom: the shading is clipped to the axis rectangle.
    constexpr double kFar = 1e12;
    const QColor alarm(200, 0, 0);
    const QColor warning(230, 140, 0);
    for (std::size_t kind = 0; kind < limits->values.size(); ++kind) {
        if (!limits->values[kind]) {
            continue;
        }
        const double value = *limits->values[kind];
        // By these two tests, kind 0 is a low alarm, 1 a low warning, 2 a high warning and 3 a
        // high alarm.
        const bool isAlarm = kind == 0 || kind == 3;
        const bool isLow = kind < 2;
        const QColor colour = isAlarm ? alarm : warning;
        auto* line = new QCPItemStraightLine(this);
        // A straight line through (0, value) and (1, value) is an endless horizontal line at
        // value.
        line->point1->setCoords(0, value);
        line->point2->setCoords(1, value);
        line->setPen(QPen(colour, 1, Qt::DashLine));
        line->setSelectable(false);
        auto* shade = new QCPItemRect(this);
        // x is a ratio of the axis rectangle (0 to 1), so the shading spans its full width at any
        // zoom. y stays in plot units: low kinds shade from value downward, high kinds from value
        // upward.
        shade->topLeft->setTypeX(QCPItemPosition::ptAxisRectRatio);
        shade->bottomRight->setTypeX(QCPItemPosition::ptAxisRectRatio);
        shade->topLeft->setCoords(0, isLow ? value : kFar);
        shade->bottomRight->setCoords(1, isLow ? -kFar : value);
        shade->setPen(Qt::NoPen);
        QColor fill = colour;
        fill.setAlpha(isAlarm ? 36 : 28);
        shade->setBrush(fill);
        shade->setSelectable(false);
        // On the grid layer, the shading lies under the series.
        shade->setLayer("grid");
        limitLines_.push_back(line);
        limitLines_.push_back(shade);
    }
}

void ChannelChart::SetBarChart(bool bars) {
    series_->SetBars(bars);
    replot(QCustomPlot::rpQueuedReplot);
}

bool ChannelChart::IsBarChart() const {
    return series_->IsBars();
}

QString ChannelChart::LegendText() const {
    return series_->name();
}

void ChannelChart::ShowCursorAt(int slot, bool repaint) {
    cursorSlot_ = slot;
    PlaceCursor();
    // Passing false lets a caller place the cursor now and replot once later.
    if (repaint) {
        replot(QCustomPlot::rpQueuedReplot);
    }
}

void ChannelChart::BringCursorIntoView() {
    const std::optional<double> key = CursorKey();
    const QCPRange view = xAxis->range();
    if (!key || view.contains(*key)) {
        return;
    }
    const double lowest = 0.5;
    const double highest = static_cast<double>(points_.size()) + 0.5;
    // For example, with 100 points, a view 20 wide and the cursor at 95, lower = clamp(85, 0.5,
    // 80.5) = 80.5, so the view becomes 80.5 to 100.5.
    const double lower =
        std::clamp(*key - view.size() / 2, lowest, std::max(lowest, highest - view.size()));
    xAxis->setRange(lower, lower + view.size());
    replot(QCustomPlot::rpQueuedReplot);
}

std::optional<double> ChannelChart::CursorKey() const {
    if (!cursor_->visible()) {
        return std::nullopt;
    }
    return cursor_->point1->key();
}

QString ChannelChart::StatisticsText() const {
    return statistics_->text();
}

void ChannelChart::PlaceCursor() {
    // cmp_less_equal compares the signed slot with the unsigned size safely. A slot beyond the
    // charted points hides the cursor.
    const bool charted = cursorSlot_ >= 1 && std::cmp_less_equal(cursorSlot_, pointOfSlot_.size());
    cursor_->setVisible(charted);
    if (charted) {
        const auto key =
            static_cast<double>(pointOfSlot_[static_cast<std::size_t>(cursorSlot_ - 1)] + 1);
        cursor_->point1->setCoords(key, 0);
        cursor_->point2->setCoords(key, 1);
    }
}

void ChannelChart::UpdateStatistics() {
    const QCPRange range = xAxis->range();
    const auto count = static_cast<double>(points_.size());
    // Only positions wholly inside the view count. For example, 0.5 to 10.5 gives first 1 and last
    // 10, which are points 0 to 9. A view holding none clears the text.
    const double first = std::max(1.0, std::ceil(range.lower));
    const double last = std::min(count, std::floor(range.upper));
    std::optional<ChartStatistics> statistics;
    if (first <= last) {
        statistics = StatisticsOf(std::span(points_).subspan(
            static_cast<std::size_t>(first) - 1, static_cast<std::size_t>(last - first) + 1));
    }
    statistics_->setText(statistics ? tarvolin::StatisticsText(*statistics, unit_, separator_)
                                    : QString());
}

void ChannelChart::OnMouseRelease(const QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // A release more than kClickSlop pixels (in Manhattan distance) from the press is taken as a
    // drag.
    if (event->button() != Qt::LeftButton ||
        (position - pressPosition_).manhattanLength() > kClickSlop) {
        return; // a drag, not a click
    }
    if (const auto index = PointAt(position)) {
        emit RecordClicked(points_[*index].slot);
    }
}

void ChannelChart::ShowWholeRange() {
    if (points_.empty()) {
        xAxis->setRange(0, 1);
        yAxis->setRange(0, 1);
        return;
    }
    xAxis->setRange(0.5, static_cast<double>(points_.size()) + 0.5);
    // The y range always includes 0, with a 5% margin on each side away from 0. For example,
    // values from 2 to 10 give bottom 0, top 10 and a margin of 0.5, so the axis runs from 0 to
    // 10.5. Equal bounds are widened by 1.
    const auto [low, high] = std::minmax_element(
        points_.begin(), points_.end(),
        [](const ChartPoint& a, const ChartPoint& b) { return a.value < b.value; });
    double bottom = std::min(0.0, low->value);
    double top = std::max(0.0, high->value);
    if (top == bottom) {
        top = bottom + 1;
    }
    const double margin = (top - bottom) * 0.05;
    yAxis->setRange(bottom - (bottom < 0 ? margin : 0), top + (top > 0 ? margin : 0));
}

void ChannelChart::ShowAxes(bool shown) {
    // An empty chart shows its frame only: no scale and no times without data.
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setTicks(shown);
        axis->setTickLabels(shown);
        axis->grid()->setVisible(shown);
    }
}

QStringList ChannelChart::VisibleTickLabels() {
    // A synchronous replot, so the labels match the current range.
    replot();
    QStringList labels;
    for (const QString& label : xAxis->tickVectorLabels()) {
        labels.push_back(label);
    }
    return labels;
}

std::optional<std::size_t> ChannelChart::PointAt(const QPoint& position) const {
    if (!axisRect()->rect().contains(position) || points_.empty()) {
        return std::nullopt;
    }
    // Rounds to the nearest position, so a point answers for half a unit either side of its key.
    const auto key = std::lround(xAxis->pixelToCoord(position.x()));
    if (key < 1 || key > static_cast<long>(points_.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(key - 1);
}

QString ChannelChart::PointText(const QPoint& position) const {
    const auto index = PointAt(position);
    if (!index) {
        return {};
    }
    const ChartPoint& point = points_[*index];
    const QString value = QString::fromStdString(ValueText(point.value, separator_));
    // trimmed drops the trailing space left when the unit is empty.
    return QString("%1\n%2: %3 %4")
               .arg(QString::fromLatin1(RecordTimeText(point.time)), series_->name(), value,
                    Qs(unit_))
               .trimmed() +
           "\n" + QString::fromStdString(ReceptionTimeText(point.receivedMs));
}

bool ChannelChart::event(QEvent* event) {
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
        // Returns true to take the event. Away from any point, the widget's own tooltip is shown.
        QToolTip::showText(help->globalPos(), text.isEmpty() ? toolTip() : text, this);
        return true;
    }
    // While a tooltip is visible it follows the points under the mouse; with no point there, the
    // last text stays.
    if (event->type() == QEvent::MouseMove && QToolTip::isVisible()) {
        auto* move = static_cast<QMouseEvent*>(event);
        const QString text = PointText(move->position().toPoint());
        if (!text.isEmpty()) {
            QToolTip::showText(move->globalPosition().toPoint(), text, this);
        }
    }
    return QCustomPlot::event(event);
}

} // namespace tarvolin
