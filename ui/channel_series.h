#pragma once

#include <qcustomplot.h>

#include <vector>

namespace tarvolin {

// One series of values at the keys 1..n, drawn as bars or as a line so that every pixel column
// shows the values that fall in it: where bars or points are closer than a pixel, each column
// shows the span of its values (for bars from the zero line), so no value is ever left out.
class ChannelSeries : public QCPAbstractPlottable {
  public:
    static constexpr double kBarWidth = 0.8;
    // A line through more points than this is drawn as a sharp trace one screen pixel wide, not
    // with the series' own smoothed pen, so that every zoom or pan step stays quick.
    static constexpr int kMostPointsOfAWideLine = 200;

    ChannelSeries(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void SetValues(std::vector<double> values) { values_ = std::move(values); }
    void SetBars(bool bars) { bars_ = bars; }
    bool IsBars() const { return bars_; }

    double selectTest(const QPointF& position, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    // The values of one pixel column: the first and last in key order, the lowest and highest.
    struct Column {
        int x;
        double first, last, low, high;
    };

    std::vector<Column> Columns(int firstKey, int lastKey) const;
    void DrawBars(QCPPainter* painter, int firstKey, int lastKey) const;
    void DrawBarColumns(QCPPainter* painter, int firstKey, int lastKey) const;
    void DrawLine(QCPPainter* painter, int firstKey, int lastKey) const;
    void DrawLineColumns(QCPPainter* painter, int firstKey, int lastKey) const;
    // The pixel rows from the zero line to the value, at least one row for a value not zero.
    std::pair<int, int> BarRows(double low, double high) const;

    std::vector<double> values_;
    bool bars_ = true;
};

} // namespace tarvolin
