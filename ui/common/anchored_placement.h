#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace tarvolin {

// The edges of its container a widget keeps its distance to.
enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// Keeps the widgets of one container where the layout put them while the container grows or
// shrinks from the size they were laid out for: a widget anchored left and right widens with it,
// one anchored right only moves with the right edge, one anchored top and bottom grows in height.
class AnchoredPlacement : public QObject {
    Q_OBJECT

  public:
    // The container's present size is the one its widgets are laid out for.
    explicit AnchoredPlacement(QWidget* container);

    // The widget's present geometry is its place at the laid-out size.
    void Add(QWidget* widget, Anchors anchors);
    QSize LaidOutSize() const { return laidOut_; }

  signals:
    // The widgets have been placed for a new size of the container.
    void Placed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QPointer<QWidget> widget;
        QRect place;
        Anchors anchors;
    };

    void Place();

    QWidget* container_;
    QSize laidOut_;
    std::vector<Entry> entries_;
};

} // namespace tarvolin
