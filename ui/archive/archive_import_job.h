#pragma once

#include "archive/archive_store.h"
#include "core/log_loader.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin {

// What adding logs to the archive came to.
struct ArchiveImportOutcome {
    ImportCounts counts;
    std::string error; // the archive could not be opened or written: why
    LoadReport report; // a log that could not be read; logsRead
    int logCount = 0;
    bool cancelled = false;
};

// File > Add Logs to Archive: adds logs to the archive on a thread of its own, a batch of frames
// per transaction, so that a cancel or a failure keeps what was added and adding the same logs
// again adds the rest.
class ArchiveImportJob : public QObject {
    Q_OBJECT

  public:
    explicit ArchiveImportJob(QObject* parent = nullptr);
    ~ArchiveImportJob() override;
    ArchiveImportJob(const ArchiveImportJob&) = delete;
    ArchiveImportJob& operator=(const ArchiveImportJob&) = delete;

    // station: a call sign as the archive keeps it, or empty.
    void Start(const std::string& location, const std::string& station,
               std::vector<std::string> logs);
    bool Running() const { return running_; }
    // Stops within the log in hand, after the frames read so far are added.
    void Cancel() { cancelled_ = true; }
    // Cancels and waits for the thread (the window is closing); Finished is not emitted.
    void Abort();

  signals:
    void LogStarted(const QString& path, int number);
    void Progressed(std::uint64_t bytesDone);
    void Finished(const tarvolin::ArchiveImportOutcome& outcome);

  private:
    void Run(const std::string& location, const std::string& station,
             std::vector<std::string> logs);
    void Join();

    std::thread thread_;
    bool running_ = false;
    std::atomic<bool> cancelled_{false};
};

// "archive: S samples added, ...", with a cancel, a failure or a log that could not be read said
// after it.
std::string ArchiveImportText(const ArchiveImportOutcome& outcome);

} // namespace tarvolin
