#pragma once

#include <qcustomplot.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tarvolin {

// One series of values at ascending keys, drawn as bars or as a line so that every pixel column
// shows the values that fall in it: where bars or points are closer than a pixel, each column
// shows the span of its values (for bars from the zero line), so no value is ever left out. No
// line joins two points further apart than the gap: the data has a hole there.
class ChannelSeries : public QCPAbstractPlottable {
  public:
    static constexpr double kBarWidth = 0.8; // of the spacing of the samples
    // A line through more points than this is drawn as a sharp trace one screen pixel wide, not
    // with the series' own smoothed pen, so that every zoom or pan step stays quick.
    static constexpr int kMostPointsOfAWideLine = 200;

    ChannelSeries(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // The keys (shared by the chart's series), the values at them, the keys' usual spacing and
    // the distance beyond which two points are not joined.
    void SetData(std::shared_ptr<const std::vector<double>> keys, std::vector<double> values,
                 double spacing, double gap = std::numeric_limits<double>::infinity());
    const std::vector<double>& Values() const { return values_; }
    void SetBars(bool bars) { bars_ = bars; }
    bool IsBars() const { return bars_; }
    // The indexes of the first and last value whose key lies in the range; none for none.
    std::optional<std::pair<std::size_t, std::size_t>> IndexesIn(const QCPRange& keys) const;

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
    // The values of one pixel column: the first and last in key order, the lowest and highest,
    // and whether a gap lies before it.
    struct Column {
        int x;
        double first, last, low, high;
        bool afterGap;
    };

    double Key(std::size_t index) const { return (*keys_)[index]; }
    std::vector<Column> Columns(std::size_t first, std::size_t last) const;
    void DrawBars(QCPPainter* painter, std::size_t first, std::size_t last) const;
    void DrawBarColumns(QCPPainter* painter, std::size_t first, std::size_t last) const;
    void DrawLine(QCPPainter* painter, std::size_t first, std::size_t last) const;
    void DrawLineColumns(QCPPainter* painter, std::size_t first, std::size_t last) const;
    // The pixel rows from the zero line to the value, at least one row for a value not zero.
    std::pair<int, int> BarRows(double low, double high) const;

    std::shared_ptr<const std::vector<double>> keys_ = std::make_shared<std::vector<double>>();
    std::vector<double> values_;
    double spacing_ = 1;
    double gap_ = std::numeric_limits<double>::infinity();
    bool bars_ = true;
};

} // namespace tarvolin
