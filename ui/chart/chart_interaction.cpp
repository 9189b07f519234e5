// How the chart answers the mouse and the keys: clicks pick records, drags pan, the wheel zooms
// time (with Ctrl the values), a drag on a value axis zooms it, Shift+drag or a right drag zooms
// to a box, a double-click or Home shows everything; + and - zoom, Left and Right move the view.
#include "ui/chart/channel_chart.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace tarvolin {
namespace {

constexpr int kClickSlop = 3; // pixels the mouse may move between press and release of a click
constexpr double kZoomPerNotch = 0.85;
constexpr double kDragPixelsPerDoubling = 70;

bool IsBoxZoom(const QMouseEvent* event) {
    return event->button() == Qt::RightButton ||
           (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
}

} // namespace

void ChannelChart::mousePressEvent(QMouseEvent* event) {
    pressPosition_ = event->position().toPoint();
    releaseEndsDoubleClick_ = false;
    if (event->button() == Qt::LeftButton && !IsBoxZoom(event) && !points_.empty()) {
        const int plot = plots_.ValueAxisAt(event->position());
        if (plot >= 0) {
            const QCPAxis* axis = plots_.Plots()[static_cast<std::size_t>(plot)].valueAxis;
            valueDrag_ = ValueDrag{plot, axis->pixelToCoord(event->position().y()), axis->range()};
            event->accept();
            return;
        }
    }
    setSelectionRectMode(IsBoxZoom(event) && !points_.empty() ? QCP::srmCustom : QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
}

void ChannelChart::mouseMoveEvent(QMouseEvent* event) {
    if (!valueDrag_) {
        QCustomPlot::mouseMoveEvent(event);
        return;
    }
    // Up zooms in, down out, about the value where the drag began.
    ChannelPlot& plot = plots_.Plots()[static_cast<std::size_t>(valueDrag_->plot)];
    const double factor =
        std::exp2((event->position().y() - pressPosition_.y()) / kDragPixelsPerDoubling);
    const double anchor = valueDrag_->row;
    plot.valueAxis->setRange(anchor + (valueDrag_->range.lower - anchor) * factor,
                             anchor + (valueDrag_->range.upper - anchor) * factor);
    for (ChannelPlot& other : plots_.Plots()) {
        other.valueZoomed = other.valueZoomed || other.valueAxis == plot.valueAxis;
    }
    replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::mouseReleaseEvent(QMouseEvent* event) {
    if (valueDrag_) {
        valueDrag_.reset();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
    setSelectionRectMode(QCP::srmNone);
    OnClick(event);
}

void ChannelChart::OnClick(const QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (std::exchange(releaseEndsDoubleClick_, false) || event->button() != Qt::LeftButton ||
        IsBoxZoom(event) || (position - pressPosition_).manhattanLength() > kClickSlop) {
        return; // a drag, not a click
    }
    slotBeforeClick_ = cursorSlot_;
    if (const auto index = PointAt(position)) {
        emit RecordClicked(points_[*index].slot);
    }
}

void ChannelChart::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The first click of the two chose a record: the record on view stays the one before.
    releaseEndsDoubleClick_ = true;
    if (slotBeforeClick_ > 0 && slotBeforeClick_ != cursorSlot_) {
        emit RecordClicked(slotBeforeClick_);
    }
    ResetView();
}

void ChannelChart::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier) || points_.empty()) {
        QCustomPlot::wheelEvent(event);
        return;
    }
    const int plot = plots_.XyGraph() != nullptr ? 1 : plots_.PlotAt(event->position());
    if (plot >= 0) {
        ZoomValues(plot, std::pow(kZoomPerNotch, event->angleDelta().y() / 120.0),
                   event->position().y());
        replot(QCustomPlot::rpQueuedReplot);
    }
    event->accept();
}

void ChannelChart::ZoomValues(int plot, double factor, double row) {
    const ChannelPlot& zoomed = plots_.Plots()[static_cast<std::size_t>(plot)];
    std::set<QCPAxis*> axes{zoomed.valueAxis};
    if (plots_.XyGraph() == nullptr) {
        for (const ChannelPlot& other : plots_.Plots()) {
            if (other.rect == zoomed.rect) {
                axes.insert(other.valueAxis);
            }
        }
    }
    for (QCPAxis* axis : axes) {
        axis->scaleRange(factor, axis->pixelToCoord(row));
    }
    for (ChannelPlot& other : plots_.Plots()) {
        other.valueZoomed = other.valueZoomed || axes.contains(other.valueAxis);
    }
}

void ChannelChart::ZoomToBox(const QRect& box) {
    const int plot = plots_.PlotAt(box.center());
    if (box.width() < kClickSlop || box.height() < kClickSlop || plot < 0) {
        return;
    }
    const QCPAxisRect* rect = plots_.Plots()[static_cast<std::size_t>(plot)].rect;
    const QCPAxis* keys = rect->axis(QCPAxis::atBottom);
    xAxis->setRange(keys->pixelToCoord(box.left()), keys->pixelToCoord(box.right()));
    for (ChannelPlot& other : plots_.Plots()) {
        if (other.rect == rect && other.valueAxis->orientation() == Qt::Vertical) {
            other.valueAxis->setRange(other.valueAxis->pixelToCoord(box.bottom()),
                                      other.valueAxis->pixelToCoord(box.top()));
            other.valueZoomed = true;
        }
    }
    UpdateStatistics();
    replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::MoveKeysByKeyboard(double zoom, double shift) {
    if (points_.empty() || plots_.XyGraph() != nullptr) {
        return;
    }
    const QCPRange whole = WholeKeyRange();
    const QCPRange view = xAxis->range();
    // Zoomed about the cursor where it is in view, else about the middle; never narrower than
    // two records nor wider than everything.
    const std::optional<double> cursor = CursorKey();
    const double centre = cursor && view.contains(*cursor) ? *cursor : view.center();
    const double size = std::clamp(view.size() * zoom, 2 * Spacing(), whole.size());
    double lower = centre - (centre - view.lower) * size / view.size() + shift * size;
    lower = std::clamp(lower, whole.lower, whole.upper - size);
    xAxis->setRange(lower, lower + size);
    replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Home && plain) {
        ResetView();
        return;
    }
    // + and - zoom along the time axis, Left and Right move the view by a quarter of it.
    constexpr double kZoomStep = 0.5;
    constexpr double kPanStep = 0.25;
    if (plain || event->modifiers() == Qt::ShiftModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            MoveKeysByKeyboard(kZoomStep, 0);
            return;
        case Qt::Key_Minus:
            MoveKeysByKeyboard(1 / kZoomStep, 0);
            return;
        case Qt::Key_Left:
            MoveKeysByKeyboard(1, -kPanStep);
            return;
        case Qt::Key_Right:
            MoveKeysByKeyboard(1, kPanStep);
            return;
        default:
            break;
        }
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
        if (keyTarget_ != nullptr) {
            QApplication::sendEvent(keyTarget_, event);
            return;
        }
        break;
    default:
        break;
    }
    QCustomPlot::keyPressEvent(event);
}

} // namespace tarvolin
