/*
 * Keeps a capped history of this session's messages, each with its time, and shows it in a dialog
 * built on demand. Add appends to the deque and, while the dialog is open, to its text view, whose
 * block limit drops the oldest line in step with the deque. Show builds the dialog the first time
 * it is needed, filling it from the deque. The dialog deletes itself on close, which nulls
 * dialog_; list_ is only used while dialog_ is non-null.
 */
#include "ui/window/messages_view.h"

#include "core/time_text.h"
#include "ui/common/qt_helpers.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarvolin {

MessagesView::MessagesView(QWidget* window)
    : QObject(window), window_(window), showAction_(new QAction("&Messages…", this)) {
    showAction_->setObjectName("messagesAction");
    connect(showAction_, &QAction::triggered, this, &MessagesView::Show);
}

// The message text follows the time, the UTC mark and two spaces.
QString MessagesView::Line(const Message& message) {
    return Qs(UtcDateTimeText(message.timeMs)) + " UTC  " + message.text;
}

void MessagesView::Add(const QString& text, std::int64_t unixMilliseconds) {
    // Empty texts are neither kept nor shown.
    if (text.isEmpty()) {
        return;
    }
    messages_.push_back({unixMilliseconds, text});
    // At the 1001st message the oldest goes, so the deque never holds more than kMostMessages.
    if (messages_.size() > kMostMessages) {
        messages_.pop_front();
    }
    if (dialog_) {
        QScrollBar* scroll = list_->verticalScrollBar();
        // The view follows new lines only if it was already at the end; a reader scrolled back
        // keeps their place.
        const bool atEnd = scroll->value() == scroll->maximum();
        list_->appendPlainText(Line(messages_.back())); // the block count drops the oldest
        if (atEnd) {
            scroll->setValue(scroll->maximum());
        }
    }
}

void MessagesView::Show() {
    if (!dialog_) {
        auto* dialog = new QDialog(window_);
        dialog->setObjectName("messagesDialog");
        dialog->setWindowTitle("Messages");
        // On close the dialog is deleted and the QPointer dialog_ turns null, so the next Show
        // builds it afresh from the deque.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        list_ = new QPlainTextEdit(dialog);
        list_->setObjectName("messagesList");
        list_->setReadOnly(true);
        // The same cap as the deque, so the view and the history drop the same oldest line.
        list_->setMaximumBlockCount(static_cast<int>(kMostMessages));
        list_->setPlaceholderText("No messages yet in this session.");
        for (const Message& message : messages_) {
            list_->appendPlainText(Line(message));
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(list_);
        layout->addWidget(buttons);
        // About 100 average characters wide and 20 lines tall.
        dialog->resize(dialog->fontMetrics().averageCharWidth() * 100,
                       dialog->fontMetrics().height() * 20);
        dialog_ = dialog;
    }
    // Each Show opens at the newest message.
    list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->maximum());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

} // namespace tarvolin
