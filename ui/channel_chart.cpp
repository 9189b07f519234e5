#include "ui/channel_chart.h"

#include "core/channels.h"
#include "core/mission_time.h"
#include "core/value_text.h"
#include "ui/qt_helpers.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tarvolin {

// Places labels at every LabelStep-th point of the visible range, anchored at point 1 so they do
// not jump while the view is dragged.
class TimeOfDayTicker : public QCPAxisTicker {
  public:
    void SetLabels(QVector<QString> labels) { labels_ = std::move(labels); }

  protected:
    QVector<double> createTickVector(double, const QCPRange& range) override {
        QVector<double> ticks;
        const auto count = static_cast<double>(labels_.size());
        const double first = std::max(1.0, std::ceil(range.lower));
        const double last = std::min(count, std::floor(range.upper));
        if (last < first) {
            return ticks;
        }
        const double step = ChannelChart::LabelStep(static_cast<std::size_t>(last - first + 1));
        for (double k = 1 + std::ceil((first - 1) / step) * step; k <= last; k += step) {
            ticks.push_back(k);
        }
        return ticks;
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        const auto index = static_cast<qsizetype>(tick) - 1;
        return index >= 0 && index < labels_.size() ? labels_[index] : QString();
    }
    int getSubTickCount(double) override { return 0; }

  private:
    QVector<QString> labels_;
};

ChannelChart::ChannelChart(QWidget* parent) : QCustomPlot(parent), ticker_(new TimeOfDayTicker) {
    setToolTip("graphical value");
    setNoAntialiasingOnDrag(true);

    bars_ = new QCPBars(xAxis, yAxis);
    bars_->setWidth(0.8);
    bars_->setPen(Qt::NoPen);
    bars_->setBrush(QColor(40, 90, 160));
    line_ = addGraph();
    line_->setPen(QPen(QColor(40, 90, 160), 1.5));
    line_->setVisible(false);
    line_->removeFromLegend();

    xAxis->setTicker(ticker_);
    xAxis->setTickLabelRotation(-90);
    QFont tickFont = font();
    tickFont.setPointSizeF(7);
    xAxis->setTickLabelFont(tickFont);
    yAxis->setTickLabelFont(tickFont);
    yAxis->grid()->setSubGridVisible(false);

    // The legend sits in a row of its own below the plot.
    legend->setVisible(true);
    legend->setFont(tickFont);
    legend->setBorderPen(Qt::NoPen);
    auto* legendRow = new QCPLayoutGrid;
    plotLayout()->addElement(1, 0, legendRow);
    legendRow->setMargins(QMargins(0, 0, 0, 2));
    legendRow->addElement(0, 0, legend);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    plotLayout()->setRowStretchFactor(1, 0.001);

    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    connect(this, &QCustomPlot::mouseDoubleClick, this, [this] {
        ShowWholeRange();
        replot();
    });
}

int ChannelChart::LabelStep(std::size_t points) {
    if (points <= 40) {
        return 1;
    }
    return static_cast<int>(std::nearbyint(static_cast<double>(points) / 40.0));
}

bool ChannelChart::Draw(const RecordTable& table, int channel) {
    const Channel& info = kChannelTable.at(static_cast<std::size_t>(channel));
    bars_->setName(Qs(info.name));
    unit_ = Qs(info.unit);
    const auto count = static_cast<std::size_t>(table.RecordCount());

    points_.clear();
    points_.reserve(count);
    for (std::int32_t slot = 1; slot <= table.RecordCount(); ++slot) {
        const TlmRecord& record = table.Slot(slot);
        points_.push_back(
            {record.time, record.values[static_cast<std::size_t>(channel)].value_or(0)});
    }
    std::stable_sort(points_.begin(), points_.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.time < b.time; });

    QVector<double> keys(static_cast<qsizetype>(count));
    QVector<double> values(static_cast<qsizetype>(count));
    QVector<QString> labels(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<qsizetype>(i);
        keys[at] = static_cast<double>(i + 1);
        values[at] = points_[i].value;
        labels[at] = QString::fromLatin1(TimeOfDayText(points_[i].time));
    }
    ticker_->SetLabels(std::move(labels));
    // Smooth edges while bars are wide enough to show them; plain fills keep large charts fast.
    bars_->setAntialiasedFill(count <= 1000);
    bars_->setData(keys, values, true);
    line_->setData(keys, values, true);
    ShowWholeRange();
    replot(QCustomPlot::rpQueuedReplot);
    return count > 0;
}

void ChannelChart::SetBarChart(bool bars) {
    bars_->setVisible(bars);
    line_->setVisible(!bars);
    replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::ShowWholeRange() {
    xAxis->setRange(0.5, static_cast<double>(points_.size()) + 0.5);
    if (points_.empty()) {
        yAxis->setRange(0, 1);
        return;
    }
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

QStringList ChannelChart::VisibleTickLabels() {
    replot();
    QStringList labels;
    for (const QString& label : xAxis->tickVectorLabels()) {
        labels.push_back(label);
    }
    return labels;
}

QString ChannelChart::PointText(const QPoint& position) const {
    if (!axisRect()->rect().contains(position) || points_.empty()) {
        return {};
    }
    const auto k = std::lround(xAxis->pixelToCoord(position.x()));
    if (k < 1 || k > static_cast<long>(points_.size())) {
        return {};
    }
    const ChartPoint& point = points_[static_cast<std::size_t>(k - 1)];
    const QString value = QString::fromStdString(ValueText(point.value, separator_));
    return QString("%1\n%2: %3 %4")
        .arg(QString::fromLatin1(RecordTimeText(point.time)), bars_->name(), value, unit_)
        .trimmed();
}

bool ChannelChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = PointText(help->pos());
        QToolTip::showText(help->globalPos(), text.isEmpty() ? toolTip() : text, this);
        return true;
    }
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
