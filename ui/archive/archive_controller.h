#pragma once

#include "core/program_state.h"
#include "ui/archive/archive_import_job.h"
#include "ui/archive/archive_load_job.h"
#include "ui/common/ui_seams.h"
#include "ui/settings/archive_choice.h"

#include <QObject>

#include <optional>
#include <string>

class QAction;
class QWidget;

namespace tarvolin {

class LoadProgress;

// File > Open Archive and File > Add Logs to Archive: the choice of the archive (remembered),
// the reading of a range into the table and the adding of logs, each as a job off the window's
// thread with its progress and Cancel.
class ArchiveController : public QObject {
    Q_OBJECT

  public:
    // The progress is shown on client, where the window places it.
    ArchiveController(ProgramState& state, const UiSeams& seams, QWidget* client);

    QAction* OpenAction() const { return openAction_; }
    QAction* AddLogsAction() const { return addLogsAction_; }
    LoadProgress* Progress() const { return progress_; }
    bool Running() const { return loadJob_->Running() || importJob_->Running(); }
    bool Loading() const { return loadJob_->Running(); }
    // How many records a range may bring into the table.
    std::int32_t RecordLimit() const { return seams_.archiveRecordLimit; }

    // Asks for the archive and its range; nothing when cancelled.
    std::optional<ArchiveChoice> ChooseRange();
    // Reads the range into the emptied table; false when a job runs already.
    bool Open(const ArchiveChoice& choice);
    // Asks for the archive and the logs, and adds them.
    void AddLogs();
    // The window closes: the jobs end without a report.
    void Abort();

  signals:
    // A range is being read into the table.
    void LoadStarted();
    void Loaded(const tarvolin::ArchiveLoadOutcome& outcome, const std::string& status,
                const std::string& statusPath);
    void ImportStarted();
    void ImportFinished(const std::string& status);
    void Message(const std::string& text, const std::string& path);

  private:
    void Remember(const ArchiveChoice& choice);
    void OnLoadFinished(const ArchiveLoadOutcome& outcome);
    void OnImportLogStarted(const QString& path, int number);
    void OnImportFinished(const ArchiveImportOutcome& outcome);

    ProgramState& state_;
    const UiSeams& seams_;
    QWidget* client_;
    ArchiveLoadJob* loadJob_;
    ArchiveImportJob* importJob_;
    LoadProgress* progress_;
    QAction* openAction_;
    QAction* addLogsAction_;
    std::string location_; // of the job in hand
    std::uint64_t bytesBeforeLog_ = 0;
    std::uint64_t logBytes_ = 0;
};

} // namespace tarvolin
