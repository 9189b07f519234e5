/*
 * Draws one status text itself so its size hints stay small: the preferred width fits the whole
 * text, the minimum only four digits, and painting elides the middle to whatever width the layout
 * grants. SetText returns early for an unchanged text; otherwise it hides the field for an empty
 * text and asks for a new layout.
 */
#include "ui/live/status_field.h"

#include <QPainter>

namespace tarvolin {
namespace {

constexpr int kMargin = 4; // pixels of room either side of the text

} // namespace

StatusField::StatusField(const QString& objectName, QWidget* parent) : QFrame(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

void StatusField::SetText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setToolTip(text);
    setVisible(!text.isEmpty());
    updateGeometry();
    update();
}

QSize StatusField::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 2 * kMargin, fontMetrics().height() + 2};
}

QSize StatusField::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 2 * kMargin,
            fontMetrics().height() + 2};
}

void StatusField::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(kMargin, 0, -kMargin, 0);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text_, Qt::ElideMiddle, room.width()));
}

} // namespace tarvolin
