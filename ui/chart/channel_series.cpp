#include "ui/chart/channel_series.h"

#include <algorithm>
#include <cmath>

namespace tarvolin {

ChannelSeries::ChannelSeries(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {}

void ChannelSeries::SetData(std::shared_ptr<const std::vector<double>> keys,
                            std::vector<double> values, double spacing, double gap) {
    keys_ = std::move(keys);
    values_ = std::move(values);
    values_.resize(keys_->size());
    spacing_ = spacing;
    gap_ = gap;
}

std::optional<std::pair<std::size_t, std::size_t>>
ChannelSeries::IndexesIn(const QCPRange& range) const {
    const auto first = std::lower_bound(keys_->begin(), keys_->end(), range.lower);
    const auto end = std::upper_bound(first, keys_->end(), range.upper);
    if (first == end) {
        return std::nullopt;
    }
    return std::pair(static_cast<std::size_t>(first - keys_->begin()),
                     static_cast<std::size_t>(end - keys_->begin()) - 1);
}

double ChannelSeries::selectTest(const QPointF&, bool, QVariant*) const {
    return -1; // the chart takes clicks itself; a press here must still start a drag
}

QCPRange ChannelSeries::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = !keys_->empty();
    if (!foundRange) {
        return {};
    }
    return {keys_->front() - spacing_ / 2, keys_->back() + spacing_ / 2};
}

QCPRange ChannelSeries::getValueRange(bool& foundRange, QCP::SignDomain,
                                      const QCPRange& inKeyRange) const {
    const auto indexes =
        inKeyRange == QCPRange()
            ? (values_.empty()
                   ? std::nullopt
                   : std::optional(std::pair<std::size_t, std::size_t>(0, values_.size() - 1)))
            : IndexesIn(inKeyRange);
    foundRange = indexes.has_value();
    if (!foundRange) {
        return {};
    }
    const auto begin = values_.begin() + static_cast<std::ptrdiff_t>(indexes->first);
    const auto end = values_.begin() + static_cast<std::ptrdiff_t>(indexes->second) + 1;
    const auto [low, high] = std::minmax_element(begin, end);
    return {*low, *high};
}

void ChannelSeries::draw(QCPPainter* painter) {
    if (values_.empty() || !mKeyAxis || !mValueAxis) {
        return;
    }
    // Every key in the view and the nearest one beyond each edge, so a line enters and leaves.
    const QCPRange range = mKeyAxis->range();
    const auto firstIn = static_cast<std::size_t>(
        std::lower_bound(keys_->begin(), keys_->end(), range.lower) - keys_->begin());
    const auto endIn = static_cast<std::size_t>(
        std::upper_bound(keys_->begin(), keys_->end(), range.upper) - keys_->begin());
    const std::size_t first = firstIn > 0 ? firstIn - 1 : 0;
    const std::size_t last = std::min(endIn, values_.size() - 1);
    const double pixelsPerSample =
        std::abs(mKeyAxis->coordToPixel(spacing_) - mKeyAxis->coordToPixel(0));
    if (bars_) {
        if (pixelsPerSample * kBarWidth >= 1) {
            DrawBars(painter, first, last);
        } else {
            DrawBarColumns(painter, first, last);
        }
    } else if (pixelsPerSample >= 1) {
        DrawLine(painter, first, last);
    } else {
        DrawLineColumns(painter, first, last);
    }
}

std::vector<ChannelSeries::Column> ChannelSeries::Columns(std::size_t first,
                                                          std::size_t last) const {
    std::vector<Column> columns;
    for (std::size_t i = first; i <= last; ++i) {
        const double value = values_[i];
        const int x = static_cast<int>(std::floor(mKeyAxis->coordToPixel(Key(i))));
        const bool afterGap = i > first && Key(i) - Key(i - 1) > gap_;
        if (columns.empty() || columns.back().x != x || afterGap) {
            columns.push_back({x, value, value, value, value, afterGap});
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
    // Far beyond the plot the zero line is held near its edge: the painter is clipped there.
    const auto row = [this](double value) {
        return static_cast<int>(
            std::lround(std::clamp(mValueAxis->coordToPixel(value), -1e6, 1e6)));
    };
    int topRow = row(top);
    int bottomRow = row(bottom);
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

void ChannelSeries::DrawBars(QCPPainter* painter, std::size_t first, std::size_t last) const {
    const QColor colour = mBrush.color();
    const double half = spacing_ * kBarWidth / 2;
    painter->setAntialiasing(false); // whole pixels: smoothing would blur and thin the bars
    for (std::size_t i = first; i <= last; ++i) {
        const auto left = static_cast<int>(std::lround(mKeyAxis->coordToPixel(Key(i) - half)));
        const auto right = static_cast<int>(std::lround(mKeyAxis->coordToPixel(Key(i) + half)));
        const auto [top, bottom] = BarRows(values_[i], values_[i]);
        painter->fillRect(QRect(left, top, std::max(1, right - left), bottom - top), colour);
    }
}

void ChannelSeries::DrawBarColumns(QCPPainter* painter, std::size_t first, std::size_t last) const {
    const QColor colour = mBrush.color();
    painter->setAntialiasing(false);
    for (const Column& column : Columns(first, last)) {
        const auto [top, bottom] = BarRows(column.low, column.high);
        painter->fillRect(QRect(column.x, top, 1, bottom - top), colour);
    }
}

void ChannelSeries::DrawLine(QCPPainter* painter, std::size_t first, std::size_t last) const {
    painter->setBrush(Qt::NoBrush);
    // A smoothed pen wider than a screen pixel is stroked as an outline, at a cost that grows
    // with the points and the area they cover: hundreds of noisy values take tens of
    // milliseconds. A dense line is drawn as a sharp trace one screen pixel wide instead, which
    // the painter draws at a fraction of the cost, as the columns of a denser one are drawn.
    if (last - first < kMostPointsOfAWideLine) {
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
    } else {
        painter->setAntialiasing(false);
        QPen trace(mPen.color(), 1);
        trace.setCosmetic(true);
        painter->setPen(trace);
    }
    // One path for each run without a gap: a pen stroked segment by segment costs far more.
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(last - first) + 1);
    for (std::size_t i = first; i <= last; ++i) {
        if (i > first && Key(i) - Key(i - 1) > gap_) {
            painter->drawPolyline(line);
            line.clear();
        }
        line.push_back({mKeyAxis->coordToPixel(Key(i)), mValueAxis->coordToPixel(values_[i])});
    }
    if (line.size() == 1) {
        painter->drawPoint(line.front()); // a lone sample between gaps
    }
    painter->drawPolyline(line);
}

void ChannelSeries::DrawLineColumns(QCPPainter* painter, std::size_t first,
                                    std::size_t last) const {
    const QColor colour = mPen.color();
    painter->setAntialiasing(false);
    std::optional<double> previous; // where the line left the column before
    for (const Column& column : Columns(first, last)) {
        if (column.afterGap) {
            previous.reset();
        }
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
