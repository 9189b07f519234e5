#pragma once

#include <QLineEdit>

class QFontMetrics;

namespace tarvolin {

// The text fitted into width pixels: when it is too long, the middle of the folder part of path
// (where path stands in the text) gives way first, so the file name and the rest of the message
// stay whole; when they alone are too long, the middle of the file name, and only when the
// message is too long even then, the middle of the whole text.
QString FitStatusText(const QString& text, const QString& path, const QFontMetrics& metrics,
                      int width);

// The line at the bottom of the window in which commands report. It shows as much of a long
// message as fits, keeping the file name and the reason, and the whole message in its tool tip.
class StatusLine : public QLineEdit {
    Q_OBJECT

  public:
    explicit StatusLine(QWidget* parent = nullptr);

    // Replaces the message; path names the file the message is about, if any.
    void ShowMessage(const QString& text, const QString& path = {});

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Fit();

    QString message_;
    QString path_;
};

} // namespace tarvolin
