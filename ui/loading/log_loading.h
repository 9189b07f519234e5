#pragma once

#include "core/program_state.h"
#include "ui/common/ui_seams.h"
#include "ui/loading/load_job.h"
#include "ui/loading/load_messages.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace tarvolin {

class LoadProgress;

// File > Open Kissfile and File > Merge duplicates: the choice of logs, their reading as a job
// off the window's thread with its progress and Cancel, and what the load reports.
class LogLoading : public QObject {
    Q_OBJECT

  public:
    // The progress is shown on client, where the window places it.
    LogLoading(ProgramState& state, const UiSeams& seams, QWidget* client);

    QAction* OpenAction() const { return openAction_; }
    QAction* MergeAction() const { return mergeAction_; }
    LoadProgress* Progress() const { return progress_; }

    // Asks for logs: the chosen paths, or nothing when the choice was cancelled or too long (that
    // has been said).
    std::optional<QStringList> Choose();
    // Opens the logs as one Open command with this choice; frames with a reception time are
    // collected for forwarding when asked. False when a load runs already.
    bool Open(const QStringList& paths, bool collectFrames);
    bool Running() const { return job_->Running(); }
    // The window closes: the log in hand is not read on, and the job has ended on return
    // (Finished has been emitted).
    void Abort();

  signals:
    // A load begins: the table is being replaced.
    void Started();
    // A report for the status line; path names the file it is about.
    void Message(const std::string& text, const std::string& path);
    // A log has been read; the logs read so far and the call signs of the load's last frame.
    void LogShown(const tarvolin::LogRead& log, const QStringList& logsRead,
                  const std::string& callSigns);
    // The load has ended; status is its report (empty when there is nothing to say).
    void Finished(const tarvolin::LoadOutcome& outcome, const std::string& status,
                  const std::string& statusPath);

  private:
    void OnLogStarted(const QString& path, int number);
    void OnLogFinished(const LogRead& log);
    void OnFinished(const LoadOutcome& outcome);
    void RememberMergeChoice();

    ProgramState& state_;
    const UiSeams& seams_;
    QWidget* client_;
    LoadJob* job_;
    LoadProgress* progress_;
    QAction* openAction_;
    QAction* mergeAction_;
    // The load in hand: its logs, those read so far, bytes of the logs before the one in hand,
    // the records each log could not store, and the logs without a frame.
    int logCount_ = 0;
    bool merging_ = false;
    QStringList logsRead_;
    std::uint64_t bytesBeforeLog_ = 0;
    std::uint64_t logBytes_ = 0;
    std::vector<DroppedRecords> dropped_;
    std::vector<LogWithoutFrames> withoutFrames_;
    std::string callSigns_;
};

} // namespace tarvolin
