#pragma once

#include <QWidget>

#include <cstdint>

class QProgressBar;
class QPushButton;

namespace tarvolin {

// Shown while logs are read: how much of the chosen logs' bytes has been read, and a Cancel
// button (also Escape) that asks to stop once the log in hand has been read.
class LoadProgress : public QWidget {
    Q_OBJECT

  public:
    explicit LoadProgress(QWidget* parent = nullptr);

    // A new load of logCount logs holding totalBytes bytes.
    void Start(std::uint64_t totalBytes, int logCount);
    // The number-th log (from 1) is being read; its bytes follow the bytesBefore already read.
    void StartLog(int number, std::uint64_t bytesBefore);
    // bytesDone of the log in hand have been read.
    void ShowLogBytes(std::uint64_t bytesDone);

    QPushButton* CancelButton() const { return cancelButton_; }
    // Whether Cancel was chosen during the load in hand.
    bool Cancelled() const { return cancelled_; }

  signals:
    void CancelRequested();

  private:
    void Cancel();
    void UpdateText();

    QProgressBar* bar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::uint64_t totalBytes_ = 0;
    std::uint64_t bytesBefore_ = 0;
    int logCount_ = 0;
    int logNumber_ = 0;
    bool cancelled_ = false;
};

} // namespace tarvolin
