/*
 * Small helpers that build a rectangle, a sans-serif font, a palette colouring and a placed label
 * for the window's widgets.
 */
#include "ui/widget_style.h"

#include <QLabel>
#include <QPalette>

namespace tarvolin {

QRect TwipsRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

QFont SansFont(double points, bool bold) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Base and Window take the background, and Text and WindowText the text colour, so both edit boxes
// and plain widgets follow it.
void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

QLabel* Label(QWidget* parent, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    return label;
}

} // namespace tarvolin
