/*
 * Measures the room a line edit gives its text, and shrinks a font until the text fits a width.
 */
#include "ui/common/text_fit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tarvolin {
namespace {

// A line edit keeps this many pixels free on either side of its text, inside its contents.
constexpr int kLineEditMargin = 2;
constexpr double kPointStep = 0.25;

} // namespace

// Asks the style for the contents rectangle as the line edit would, counting the frame width only
// when it has a frame, then removes the text margins and the inner margin on both sides.
int LineEditTextRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kLineEditMargin;
}

int LineEditWidthFor(const QLineEdit* edit, const QString& text) {
    // Adds the part of the edit's width that text cannot use to the text's own advance; an edit
    // 120 wide with room 110 and text 95 wide needs 105.
    return edit->fontMetrics().horizontalAdvance(text) + edit->width() - LineEditTextRoom(edit);
}

QFont FontFitting(QFont font, const QString& text, int room, double minimumPoints) {
    // Steps down by a quarter point and never goes below minimumPoints, so the result can still be
    // wider than room.
    while (font.pointSizeF() - kPointStep >= minimumPoints &&
           QFontMetrics(font).horizontalAdvance(text) > room) {
        font.setPointSizeF(font.pointSizeF() - kPointStep);
    }
    return font;
}

} // namespace tarvolin
