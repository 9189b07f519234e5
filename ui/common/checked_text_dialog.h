#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tarvolin {

// What is wrong with an answer; empty when it will do.
using AnswerCheck = std::function<QString(const QString& answer)>;

// Asks for a line of text and takes it only once the check finds nothing wrong: until then OK
// leaves the dialog open and it says, under the line, what is wrong.
class CheckedTextDialog : public QDialog {
    Q_OBJECT

  public:
    CheckedTextDialog(QWidget* parent, const QString& title, const QString& label,
                      const QString& text, AnswerCheck check);

    QString Answer() const;
    QLineEdit* Line() const { return line_; }
    QLabel* ProblemLabel() const { return problem_; }

    void accept() override;

  private:
    AnswerCheck check_;
    QLineEdit* line_;
    QLabel* problem_;
};

// The answer the check took, or nothing when the user cancelled.
std::optional<QString> AskCheckedText(QWidget* parent, const QString& title, const QString& label,
                                      const QString& text, const AnswerCheck& check);

} // namespace tarvolin
