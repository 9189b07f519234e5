#include "ui/channel_series.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvolin {

ChannelSeries::ChannelSeries(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {}

double ChannelSeries::selectTest(const QPointF&, bool, QVariant*) const {
    return -1; // the chart takes clicks itself; a press here must still start a drag
}

QCPRange ChannelSeries::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = !values_.empty();
    return {0.5, static_cast<double>(values_.size()) + 0.5};
}

QCPRange ChannelSeries::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = !values_.empty();
    if (!foundRange) {
        return {};
    }
    const auto [low, high] = std::minmax_element(values_.begin(), values_.end());
    return bars_ ? QCPRange(std::min(0.0, *low), std::max(0.0, *high)) : QCPRange(*low, *high);
}

void ChannelSeries::draw(QCPPainter* painter) {
    if (values_.empty() || !mKeyAxis || !mValueAxis) {
        return;
    }
    // Every key in the view and the nearest one beyond each edge, so a line enters and leaves.
    const QCPRange range = mKeyAxis->range();
    const double count = static_cast<double>(values_.size());
    const int firstKey = static_cast<int>(std::clamp(std::floor(range.lower), 1.0, count));
    const int lastKey = static_cast<int>(std::clamp(std::ceil(range.upper), 1.0, count));
    const double pixelsPerKey = std::abs(mKeyAxis->coordToPixel(2) - mKeyAxis->coordToPixel(1));
    if (bars_) {
        if (pixelsPerKey * kBarWidth >= 1) {
            DrawBars(painter, firstKey, lastKey);
        } else {
            DrawBarColumns(painter, firstKey, lastKey);
        }
    } else if (pixelsPerKey >= 1) {
        DrawLine(painter, firstKey, lastKey);
    } else {
        DrawLineColumns(painter, firstKey, lastKey);
    }
}

std::vector<ChannelSeries::Column> ChannelSeries::Columns(int firstKey, int lastKey) const {
    std::vector<Column> columns;
    for (int key = firstKey; key <= lastKey; ++key) {
        const double value = values_[static_cast<std::size_t>(key - 1)];
        const int x = static_cast<int>(std::floor(mKeyAxis->coordToPixel(key)));
        if (columns.empty() || columns.back().x != x) {
            columns.push_back({x, value, value, value, value});
            continue;
        }
        Column& column = columns.back();
        column.last = value;
        column.low = std::min(column.low, value);
        column.high = std::max(column.high, value);
    }
    return columns;
}

std::pair<int, int> ChannelSeries::BarRows(double low, double high) const {
    const double top = std::max(0.0, high);
    const double bottom = std::min(0.0, low);
    int topRow = static_cast<int>(std::lround(mValueAxis->coordToPixel(top)));
    int bottomRow = static_cast<int>(std::lround(mValueAxis->coordToPixel(bottom)));
    if (topRow > bottomRow) {
        std::swap(topRow, bottomRow);
    }
    if (topRow == bottomRow && top > bottom) {
        if (top > 0) {
            --topRow;
        } else {
            ++bottomRow;
        }
    }
    return {topRow, bottomRow};
}

void ChannelSeries::DrawBars(QCPPainter* painter, int firstKey, int lastKey) const {
    const QColor colour = mBrush.color();
    painter->setAntialiasing(false); // whole pixels: smoothing would blur and thin the bars
    for (int key = firstKey; key <= lastKey; ++key) {
        const double value = values_[static_cast<std::size_t>(key - 1)];
        const auto left =
            static_cast<int>(std::lround(mKeyAxis->coordToPixel(key - kBarWidth / 2)));
        const auto right =
            static_cast<int>(std::lround(mKeyAxis->coordToPixel(key + kBarWidth / 2)));
        const auto [top, bottom] = BarRows(value, value);
        painter->fillRect(QRect(left, top, std::max(1, right - left), bottom - top), colour);
    }
}

void ChannelSeries::DrawBarColumns(QCPPainter* painter, int firstKey, int lastKey) const {
    const QColor colour = mBrush.color();
    painter->setAntialiasing(false);
    for (const Column& column : Columns(firstKey, lastKey)) {
        const auto [top, bottom] = BarRows(column.low, column.high);
        painter->fillRect(QRect(column.x, top, 1, bottom - top), colour);
    }
}

void ChannelSeries::DrawLine(QCPPainter* painter, int firstKey, int lastKey) const {
    QPolygonF line;
    line.reserve(lastKey - firstKey + 1);
    for (int key = firstKey; key <= lastKey; ++key) {
        line.push_back({mKeyAxis->coordToPixel(key),
                        mValueAxis->coordToPixel(values_[static_cast<std::size_t>(key - 1)])});
    }
    painter->setBrush(Qt::NoBrush);
    // A smoothed pen wider than a screen pixel is stroked as an outline, at a cost that grows
    // with the points and the area they cover: hundreds of noisy values take tens of
    // milliseconds. A dense line is drawn as a sharp trace one screen pixel wide instead, which
    // the painter draws at a fraction of the cost, as the columns of a denser one are drawn.
    if (lastKey - firstKey < kMostPointsOfAWideLine) {
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
    } else {
        painter->setAntialiasing(false);
        QPen trace(mPen.color(), 1);
        trace.setCosmetic(true);
        painter->setPen(trace);
    }
    // One path: a pen stroked segment by segment costs far more.
    painter->drawPolyline(line);
}

void ChannelSeries::DrawLineColumns(QCPPainter* painter, int firstKey, int lastKey) const {
    const QColor colour = mPen.color();
    painter->setAntialiasing(false);
    std::optional<double> previous; // where the line left the column before
    for (const Column& column : Columns(firstKey, lastKey)) {
        // The column's span, joined to the column before: a sharp trace one pixel wide.
        const double low = std::min(column.low, previous.value_or(column.low));
        const double high = std::max(column.high, previous.value_or(column.high));
        const int top = static_cast<int>(std::lround(mValueAxis->coordToPixel(high)));
        const int bottom = static_cast<int>(std::lround(mValueAxis->coordToPixel(low)));
        painter->fillRect(QRect(column.x, std::min(top, bottom), 1, std::abs(bottom - top) + 1),
                          colour);
        previous = column.last;
    }
}

void ChannelSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    if (bars_) {
        QRectF box(0, 0, rect.width() * 0.67, rect.height() * 0.67);
        box.moveCenter(rect.center());
        painter->setPen(Qt::NoPen);
        painter->setBrush(mBrush);
        painter->drawRect(box);
        return;
    }
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

} // namespace tarvolin
