#pragma once

#include "core/log_loader.h"
#include "core/program_state.h"
#include "live/sids_request.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin {

// What one log brought, as the window shows it after the log.
struct LogRead {
    std::string path;
    LogStats stats;
    std::vector<TlmRecord> newRecords; // stored by this log, in table order
    std::string noFrames;              // "no frames found" and why, when the log held none
};

// What a whole load came to.
struct LoadOutcome {
    LoadReport report;
    bool framesCollected = false; // asked for: the frames with a reception time follow
    // Shared, so that the frames of a large load are handed on, never copied.
    std::shared_ptr<std::vector<ReceivedFrame>> framesToForward =
        std::make_shared<std::vector<ReceivedFrame>>();
};

// Reads logs into the program state on a thread of its own, so that the window goes on
// painting and answering meanwhile. The state belongs to the job from Start until Finished:
// the window shows what each log brought from the copies the job hands over. After each log
// the job waits until the window has shown it, so the window's refresh after each log, and a
// Cancel chosen before it, apply in the order of the logs.
class LoadJob : public QObject {
    Q_OBJECT

  public:
    explicit LoadJob(ProgramState& state, QObject* parent = nullptr);
    ~LoadJob() override;
    LoadJob(const LoadJob&) = delete;
    LoadJob& operator=(const LoadJob&) = delete;

    // Starts reading the chosen logs, in sorted order, into an emptied table.
    void Start(std::vector<std::string> paths, bool mergeDuplicates, bool collectFrames);
    bool Running() const { return running_; }
    // No further log is begun; the log in hand is read to its end.
    void Cancel() { cancelled_ = true; }
    // Stops within the log in hand, and waits for the thread (the window is closing).
    void Abort();

  signals:
    // The number-th log (from 1) is about to be read; its bytes follow bytesBefore of the load.
    void LogStarted(const QString& path, int number);
    // bytesDone of the log in hand have been read.
    void Progressed(std::uint64_t bytesDone);
    // A log has been read; the window shows it, then the job goes on.
    void LogFinished(const tarvolin::LogRead& log);
    void Finished(const tarvolin::LoadOutcome& outcome);

  private:
    void Run(std::vector<std::string> paths, LoadOptions options, bool collectFrames);
    // Runs on the window's thread, in order with the job's other reports.
    void Post(std::function<void()> report);
    void WaitUntilShown();
    void Shown();
    void Join();

    ProgramState& state_;
    std::thread thread_;
    bool running_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> aborted_{false};
    std::mutex mutex_;
    std::condition_variable shownChanged_;
    bool shown_ = false;
    std::int32_t recordsHandedOver_ = 0;
    std::vector<ReceivedFrame> framesToForward_;
};

} // namespace tarvolin
