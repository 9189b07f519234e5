#pragma once

#include "ui/common/qt_helpers.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace tarvolin {

// The window is laid out in twips on a fixed client area; these build its pieces alike.
QRect TwipsRect(int left, int top, int width, int height);
// The window's sans-serif family on this system.
QString SansFamily();
QFont SansFont(double points, bool bold = false);
void SetColours(QWidget* widget, const QColor& background, const QColor& text);
QLabel* Label(QWidget* parent, const QRect& place);

template <typename Box = QLineEdit> Box* ReadOnlyBox(QWidget* parent, const QRect& place) {
    auto* box = new Box(parent);
    box->setGeometry(place);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus); // its text can be selected and copied
    return box;
}

} // namespace tarvolin
