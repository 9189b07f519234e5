#pragma once

#include <QFrame>

namespace tarvolin {

// One field of a status bar: its text whole when there is room, else cut in its middle with the
// whole text in the tool tip. It never asks for more than a few characters' width, so that a long
// text cannot widen the window. An empty text hides the field.
class StatusField : public QFrame {
    Q_OBJECT

  public:
    explicit StatusField(const QString& objectName, QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

} // namespace tarvolin
