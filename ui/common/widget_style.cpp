#include "ui/common/widget_style.h"

#include <QLabel>
#include <QPalette>

namespace tarvolin {

QRect TwipsRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

QString SansFamily() {
#ifdef _WIN32
    // Windows has no family named "Sans Serif", and Qt then takes the first font it finds (under
    // Wine a math font, in which line edits paint no text at all). Tahoma, the family behind
    // Windows' own dialog font, is on every Windows.
    return QStringLiteral("Tahoma");
#else
    return QStringLiteral("Sans Serif");
#endif
}

QFont SansFont(double points, bool bold) {
    QFont font(SansFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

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
