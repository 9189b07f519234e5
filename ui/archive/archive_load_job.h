#pragma once

#include "core/program_state.h"
#include "ui/settings/archive_choice.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tarvolin {

// What reading a range of the archive came to.
struct ArchiveLoadOutcome {
    std::string name;  // the archive as messages show it (no password)
    std::string error; // the archive could not be opened or read: why
    bool cancelled = false;
    std::int64_t recordsInRange = 0; // read before a cancel, else all the range held
    std::int32_t recordsStored = 0;  // the table's share of them: the newest
    bool shown = false;              // the range replaced the table; not after an error or a cancel
    std::int32_t from = 0;           // the range, in mission seconds
    std::int32_t to = 0;
};

// Reads a range of the archive on a thread of its own into a table of the given capacity, which
// keeps the newest records of a range that holds more (the older ones are counted, not kept).
// Only a range read whole replaces the program state's table: after an error or a cancel the
// state is as it was. The state belongs to the job from Start until Finished. The exports then
// name their files after the archive, beside it (a server's: in the home folder).
class ArchiveLoadJob : public QObject {
    Q_OBJECT

  public:
    explicit ArchiveLoadJob(ProgramState& state, QObject* parent = nullptr);
    ~ArchiveLoadJob() override;
    ArchiveLoadJob(const ArchiveLoadJob&) = delete;
    ArchiveLoadJob& operator=(const ArchiveLoadJob&) = delete;

    void Start(const ArchiveChoice& choice, std::int32_t capacity);
    bool Running() const { return running_; }
    // Stops the reading; the table stays as it was.
    void Cancel() { cancelled_ = true; }
    // Cancels and waits for the thread (the window is closing); Finished is not emitted.
    void Abort();

  signals:
    // The range is known: its length in seconds; done as far as its records have been read.
    void RangeKnown(std::uint64_t seconds);
    void Progressed(std::uint64_t secondsDone);
    void Finished(const tarvolin::ArchiveLoadOutcome& outcome);

  private:
    void Run(const ArchiveChoice& choice, std::int32_t capacity);
    void Join();

    ProgramState& state_;
    std::thread thread_;
    bool running_ = false;
    std::atomic<bool> cancelled_{false};
};

// For the status line: "mission.db: 58 records in 2018-03-10T00:00:00Z to ...", and when the
// table could not take them all, what it shows of them.
std::string ArchiveLoadText(const ArchiveLoadOutcome& outcome, std::int32_t capacity);

} // namespace tarvolin
