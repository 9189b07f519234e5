/*
 * Moves and resizes registered widgets when their container is resized, by the difference between
 * the container's present size and the size recorded at construction. Add records each widget's
 * geometry as its place at that laid-out size. The event filter sees each resize and recomputes
 * every widget from that record, not from its current geometry, so repeated resizes do not add up
 * errors. Placed follows each pass.
 */
#include "ui/common/anchored_placement.h"

#include <QEvent>
#include <QWidget>

namespace tarvolin {
namespace {

// One axis: the start and length of a place, given how the container's length changed.
std::pair<int, int> Follow(int start, int length, int grown, bool nearEdge, bool farEdge) {
    // Anchored to both edges: keeps its start and takes the whole change in length, with zero as
    // the floor; length 200 in a container 50 narrower gives 150, and 300 narrower gives 0.
    if (nearEdge && farEdge) {
        return {start, std::max(0, length + grown)};
    }
    // Anchored to the far edge only: shifts by the change and keeps its length, so start 400 in a
    // container 30 wider becomes 430. Near edge only, or no anchor, stays put.
    if (farEdge) {
        return {start + grown, length};
    }
    return {start, length};
}

} // namespace

AnchoredPlacement::AnchoredPlacement(QWidget* container)
    : QObject(container), container_(container), laidOut_(container->size()) {
    container->installEventFilter(this);
}

void AnchoredPlacement::Add(QWidget* widget, Anchors anchors) {
    entries_.push_back({widget, widget->geometry(), anchors});
    // Brings the new widget in line at once when the container already differs from the laid-out
    // size.
    if (container_->size() != laidOut_) {
        Place();
    }
}

bool AnchoredPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) {
        Place();
    }
    // False lets the container still handle its own resize event.
    return false;
}

void AnchoredPlacement::Place() {
    const int wider = container_->width() - laidOut_.width();
    const int taller = container_->height() - laidOut_.height();
    for (const Entry& entry : entries_) {
        // The QPointer turns null once the widget is destroyed; its entry stays in the list and is
        // skipped.
        if (!entry.widget) {
            continue;
        }
        const auto [left, width] =
            Follow(entry.place.left(), entry.place.width(), wider,
                   entry.anchors.testFlag(Anchor::Left), entry.anchors.testFlag(Anchor::Right));
        const auto [top, height] =
            Follow(entry.place.top(), entry.place.height(), taller,
                   entry.anchors.testFlag(Anchor::Top), entry.anchors.testFlag(Anchor::Bottom));
        entry.widget->setGeometry(left, top, width, height);
    }
    emit Placed();
}

} // namespace tarvolin
