#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>

class QAction;
class QPlainTextEdit;
class QWidget;

namespace tarvolin {

// View > Messages: every message of this session's commands with the time it was given, newest
// last. The status line shows only the latest; here nothing is cut.
class MessagesView : public QObject {
    Q_OBJECT

  public:
    // The oldest give way beyond this many (a live session may run for weeks).
    static constexpr std::size_t kMostMessages = 1000;

    explicit MessagesView(QWidget* window);

    QAction* ShowAction() const { return showAction_; }
    void Add(const QString& text, std::int64_t unixMilliseconds);
    // The dialog while it is open, else null.
    QWidget* Dialog() const { return dialog_; }

  private:
    struct Message {
        std::int64_t timeMs;
        QString text;
    };
    static QString Line(const Message& message);
    void Show();

    QWidget* window_;
    std::deque<Message> messages_;
    QAction* showAction_;
    QPointer<QWidget> dialog_;
    QPlainTextEdit* list_ = nullptr; // the dialog's, while it is open
};

} // namespace tarvolin
