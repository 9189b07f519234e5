/*
 * Builds a modal one-line question whose OK runs a caller-given check before closing. The
 * constructor stacks the prompt, the line edit, a hidden dark-red problem label and the buttons.
 * accept runs the check on the current text, and while that check returns a message it shows the
 * message and keeps the dialog open. Editing hides the message again. AskCheckedText runs the
 * dialog and returns the text only when it was accepted.
 */
#include "ui/common/checked_text_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarvolin {

CheckedTextDialog::CheckedTextDialog(QWidget* parent, const QString& title, const QString& label,
                                     const QString& text, AnswerCheck check)
    : QDialog(parent), check_(std::move(check)), line_(new QLineEdit(text, this)),
      problem_(new QLabel(this)) {
    setWindowTitle(title);
    auto* prompt = new QLabel(label, this);
    prompt->setWordWrap(true);
    // The buddy lets a mnemonic in the prompt move focus to the line.
    prompt->setBuddy(line_);
    line_->setObjectName("answerLine");
    // Selected so that typing replaces the proposed text in one go.
    line_->selectAll();
    problem_->setObjectName("problemLabel");
    problem_->setWordWrap(true);
    QPalette warning = problem_->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    problem_->setPalette(warning);
    problem_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CheckedTextDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CheckedTextDialog::reject);
    // A changed answer is checked anew: the old complaint goes.
    connect(line_, &QLineEdit::textEdited, problem_, &QLabel::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(line_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // Wide enough for the texts to wrap into a few lines, not one per word; as tall as they
    // need, also once a problem is said.
    const int textWidth = prompt->fontMetrics().averageCharWidth() * 60;
    prompt->setMinimumWidth(textWidth);
    problem_->setMinimumWidth(textWidth);
    // A fixed-size constraint makes the dialog follow its layout's size hint, so it grows when the
    // problem label is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CheckedTextDialog::Answer() const {
    return line_->text();
}

void CheckedTextDialog::accept() {
    // An empty check function accepts any text, as it yields no problem.
    const QString problem = check_ ? check_(line_->text()) : QString();
    if (!problem.isEmpty()) {
        problem_->setText(problem);
        problem_->show();
        // Focus and selection go back to the line so the user can retype straight away.
        line_->setFocus();
        line_->selectAll();
        return;
    }
    QDialog::accept();
}

std::optional<QString> AskCheckedText(QWidget* parent, const QString& title, const QString& label,
                                      const QString& text, const AnswerCheck& check) {
    CheckedTextDialog dialog(parent, title, label, text, check);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Answer();
}

} // namespace tarvolin
