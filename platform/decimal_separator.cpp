/*
 * Takes the decimal point of Qt's system locale, falling back to "." unless it is one ASCII
 * character.
 */
#include "platform/decimal_separator.h"

#include <QLocale>

namespace tarvolin {

char SystemDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode())
                                                         : '.';
}

} // namespace tarvolin
