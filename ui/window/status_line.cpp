/*
 * Fits a status message into the width of a read-only line. When the text is too wide and contains
 * a file path, FitStatusText shortens the path's folder first, then the file name, and only then
 * the text as a whole. StatusLine keeps the full message and path, puts the full text in the
 * tooltip and refits on every message and resize.
 */
#include "ui/window/status_line.h"

#include "ui/common/text_fit.h"

#include <QFontMetrics>

namespace tarvolin {
namespace {

const QString kEllipsis(QChar(0x2026));

} // namespace

QString FitStatusText(const QString& text, const QString& path, const QFontMetrics& metrics,
                      int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // Without a path, or with a path that has no slash or is not in the text, the text is simply
    // elided in its middle.
    const qsizetype at = path.isEmpty() ? -1 : text.indexOf(path);
    const qsizetype slash = path.lastIndexOf('/');
    if (at < 0 || slash < 0) {
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    }
    const QString before = text.left(at);
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const QString after = text.mid(at + path.size());
    // The width left for the folder once the text before it, the file name and the text after are
    // measured.
    const int room = width - metrics.horizontalAdvance(before + name + after);
    QString shortFolder = metrics.elidedText(folder, Qt::ElideMiddle, room);
    // When the room is too small the folder shrinks to at least the ellipsis and a slash, still
    // marking that a folder was cut.
    if (shortFolder.isEmpty() || shortFolder == kEllipsis) {
        shortFolder = kEllipsis + "/";
    }
    QString fitted = before + shortFolder + name + after;
    if (metrics.horizontalAdvance(fitted) <= width) {
        return fitted;
    }
    // The file name and the message alone are too long: the name gives way in its middle too.
    const QString shortName = metrics.elidedText(
        name, Qt::ElideMiddle, width - metrics.horizontalAdvance(before + shortFolder + after));
    // More than one character means some of the name survived beside the ellipsis.
    if (shortName.size() > 1) {
        return before + shortFolder + shortName + after;
    }
    return metrics.elidedText(fitted, Qt::ElideMiddle, width);
}

StatusLine::StatusLine(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
}

void StatusLine::ShowMessage(const QString& text, const QString& path) {
    message_ = text;
    path_ = path;
    setToolTip(text);
    Fit();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    Fit();
}

void StatusLine::Fit() {
    setText(FitStatusText(message_, path_, fontMetrics(), LineEditTextRoom(this)));
    // The line shows the start of the text, not its end.
    setCursorPosition(0);
}

} // namespace tarvolin
