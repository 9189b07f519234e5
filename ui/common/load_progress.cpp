/*
 * Shows the progress of a read over all chosen logs as one bar, with a Cancel button and an Escape
 * shortcut. Start resets the counts for a new load, StartLog marks the offset where each log's
 * bytes begin in the total, and ShowLogBytes adds the present log's bytes to that offset. Cancel
 * only flags the request, disables the button and emits CancelRequested; the stop itself is left
 * to the receiver. When several logs are read, the bar text says "n of m".
 */
#include "ui/common/load_progress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace tarvolin {
namespace {

// The bar counts in thousandths: byte counts of several gigabytes do not fit its int range.
constexpr int kBarSteps = 1000;

} // namespace

LoadProgress::LoadProgress(QWidget* parent) : QWidget(parent) {
    bar_ = new QProgressBar(this);
    bar_->setObjectName("loadProgressBar");
    bar_->setRange(0, kBarSteps);
    cancelButton_ = new QPushButton("&Cancel", this);
    cancelButton_->setObjectName("cancelLoadButton");
    cancelButton_->setToolTip("Stop reading once the log in hand has been read (Esc)");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(bar_, 1);
    layout->addWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, &LoadProgress::Cancel);
    // A child of this widget: it works only while the progress is shown.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &LoadProgress::Cancel);
}

void LoadProgress::Start(std::uint64_t totalBytes, int logCount) {
    totalBytes_ = totalBytes;
    logCount_ = logCount;
    logNumber_ = 1;
    bytesBefore_ = 0;
    cancelled_ = false;
    cancelButton_->setEnabled(true);
    UpdateText();
    bar_->setValue(0);
}

void LoadProgress::StartLog(int number, std::uint64_t bytesBefore) {
    logNumber_ = number;
    bytesBefore_ = bytesBefore;
    ShowLogBytes(0);
    UpdateText();
}

void LoadProgress::ShowLogBytes(std::uint64_t bytesDone) {
    // Clamped to the total so that a log longer than announced shows 100% and not more; with a
    // total of 2000, 1500 before plus 800 done gives 2000, and the bar reads 1000.
    const std::uint64_t done = std::min(bytesBefore_ + bytesDone, totalBytes_);
    // A load of zero bytes keeps the bar at 0 and avoids a division by zero.
    bar_->setValue(totalBytes_ == 0 ? 0 : static_cast<int>(done * kBarSteps / totalBytes_));
}

void LoadProgress::Cancel() {
    // Once cancelled, a further click or Escape emits nothing more.
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    cancelButton_->setEnabled(false);
    UpdateText();
    emit CancelRequested();
}

void LoadProgress::UpdateText() {
    // %p is the bar's own percentage placeholder; log 2 of 3 at 40% reads "2 of 3: 40%", with ",
    // stopping" appended after Cancel.
    QString text = "%p%";
    if (logCount_ > 1) {
        text = QString("%1 of %2: %p%").arg(logNumber_).arg(logCount_);
    }
    if (cancelled_) {
        text += ", stopping";
    }
    bar_->setFormat(text);
}

} // namespace tarvolin
