#pragma once

#include <QFont>

class QLineEdit;
class QString;

namespace tarvolin {

// The pixels a line edit has for its text before it has to scroll it.
int LineEditTextRoom(const QLineEdit* edit);

// The width a line edit needs to show text whole in its present font.
int LineEditWidthFor(const QLineEdit* edit, const QString& text);

// The largest size, at most font's own and no smaller than minimumPoints, at which text fits
// into room pixels.
QFont FontFitting(QFont font, const QString& text, int room, double minimumPoints);

} // namespace tarvolin
