#pragma once

#include <QScrollBar>

namespace tarvolin {

// Samples in one whole-orbit-data frame: Page Up and Page Down step by one frame.
inline constexpr int kRecordsPerFrame = 29;

// The horizontal scroll bar that selects the record on view. Left and Right step to the previous
// and next record (a plain scroll bar turns them round), Page Up and Page Down by one frame,
// Home and End to the ends; it shows a focus frame while it has the keyboard focus.
class RecordScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit RecordScrollBar(QWidget* parent = nullptr);

    // Where the thumb stands, in the scroll bar's own coordinates.
    QRect ThumbRect() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarvolin
