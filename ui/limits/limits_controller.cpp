/*
 * Owns the limits in use and checks the record table against them. Load reads a file, replaces the
 * LimitWatch only when the limits differ, rechecks the table, and announces the result. A file
 * watcher feeds a 300 ms single-shot timer that reloads the same path after changes on disk, and
 * the settings remember the chosen path for the next start. Checking is incremental: records_ and
 * checked_ remember which table was seen and how many of its slots have been observed. Each Check
 * call falls back to a full Recheck when the table is a different object or has fewer records than
 * were checked.
 */
#include "ui/limits/limits_controller.h"

#include "core/limit_runs.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

namespace tarvolin {
namespace {

const QString kLimitsFileKey = "limits/file";

} // namespace

LimitsController::LimitsController(const UiSeams& seams, QWidget* window)
    : QObject(window), seams_(seams), window_(window), chooseAction_(new QAction("L&imits…", this)),
      watcher_(new QFileSystemWatcher(this)), reloadTimer_(new QTimer(this)) {
    chooseAction_->setObjectName("limitsAction");
    connect(chooseAction_, &QAction::triggered, this, &LimitsController::Choose);
    reloadTimer_->setSingleShot(true);
    reloadTimer_->setInterval(300);
    // Each change restarts the timer, so a burst of changes during a save leads to one reload, 300
    // ms after the last change.
    connect(watcher_, &QFileSystemWatcher::fileChanged, reloadTimer_, qOverload<>(&QTimer::start));
    connect(reloadTimer_, &QTimer::timeout, this, [this] {
        if (!path_.isEmpty()) {
            Load(path_);
        }
    });
    if (seams_.openSettings) {
        const QString remembered = seams_.openSettings()->value(kLimitsFileKey).toString();
        if (!remembered.isEmpty()) {
            // Said once the window listens.
            QTimer::singleShot(0, this, [this, remembered] { Load(remembered); });
        }
    }
}

LimitsController::~LimitsController() = default;

void LimitsController::Choose() {
    if (!seams_.chooseLimitsFile) {
        return;
    }
    const QString chosen = seams_.chooseLimitsFile(window_, path_);
    // The path is remembered only after a successful Load, so a file that cannot be used is not
    // restored at the next start.
    if (chosen.isEmpty() || !Load(chosen)) {
        return;
    }
    if (seams_.openSettings) {
        seams_.openSettings()->setValue(kLimitsFileKey, chosen);
    }
}

bool LimitsController::Load(const QString& path) {
    // A file replaced by an editor's save is a new file: it is watched afresh.
    Watch(path);
    LimitsReading reading = ReadLimitsFile(path.toStdString());
    if (!reading.limits) {
        emit Message(reading.error + (watch_ ? "; the limits in use stay as they were" : ""),
                     path.toStdString());
        return false;
    }
    // The same path with equal limits, such as a save that changed nothing, skips the recheck and
    // the message. path_ is updated in every successful case.
    const bool same = watch_ && path == path_ && watch_->Watched() == *reading.limits;
    path_ = path;
    if (same) {
        return true;
    }
    watch_.emplace(std::move(*reading.limits));
    Recheck();
    const std::string count = CountText(); // once: it goes over the whole table
    emit Message("limits of " + path.toStdString() + " in use" +
                     (count.empty() ? "" : ": " + count),
                 path.toStdString());
    emit LimitsChanged();
    return true;
}

void LimitsController::Watch(const QString& path) {
    // Only one file is watched at a time.
    if (!watcher_->files().isEmpty()) {
        watcher_->removePaths(watcher_->files());
    }
    if (QFileInfo::exists(path)) {
        watcher_->addPath(path);
    }
}

void LimitsController::CheckTable(const RecordTable& records) {
    records_ = &records;
    Recheck();
}

void LimitsController::Recheck() {
    checked_ = 0;
    if (!watch_) {
        return;
    }
    // Rebuilding the watch from its own limits drops its runs before every slot is observed again.
    watch_.emplace(watch_->Watched()); // its runs start afresh
    if (records_ != nullptr) {
        for (std::int32_t slot = 1; slot <= records_->RecordCount(); ++slot) {
            watch_->Observe(records_->Slot(slot), slot);
        }
        checked_ = records_->RecordCount();
    }
}

void LimitsController::CheckAddedRecords(const RecordTable& records) {
    // A different table, or fewer records than were checked (for example, a cleared table), needs
    // a check from slot 1.
    if (records_ != &records || records.RecordCount() < checked_) {
        CheckTable(records);
        return;
    }
    if (!watch_) {
        return;
    }
    for (std::int32_t slot = checked_ + 1; slot <= records.RecordCount(); ++slot) {
        watch_->Observe(records.Slot(slot), slot);
    }
    checked_ = records.RecordCount();
}

void LimitsController::CheckNewRecords(const RecordTable& records) {
    // These cases go through a full check, where every run would look new, so no alarm is
    // announced.
    if (records_ != &records || records.RecordCount() < checked_ || !watch_) {
        CheckAddedRecords(records); // afresh: no run is new
        return;
    }
    const std::size_t runsBefore = watch_->Runs().size();
    CheckAddedRecords(records);
    // Runs at positions from runsBefore onwards are taken as started by the records just added.
    // Only alarm runs are announced; warnings are not.
    for (std::size_t run = runsBefore; run < watch_->Runs().size(); ++run) {
        const LimitRun& started = watch_->Runs()[run];
        if (IsAlarm(started.level)) {
            const std::string text = watch_->RunStartText(
                started, kChannelTable[static_cast<std::size_t>(started.channel)].name);
            emit Message("alarm: " + text, {});
            emit AlarmStarted(QString::fromStdString(text));
        }
    }
}

RecordLevels LimitsController::LevelsOf(const TlmRecord& record) const {
    return watch_ ? watch_->LevelsOf(record) : RecordLevels{};
}

std::vector<LimitRun> LimitsController::RunsInTimeOrder() const {
    if (!watch_ || records_ == nullptr) {
        return {};
    }
    // Computed anew from the limits and the whole table on every call, not taken from the watch's
    // runs.
    return LimitRunsInTimeOrder(watch_->Watched(), *records_);
}

std::string LimitsController::CountText() const {
    if (!watch_) {
        return {};
    }
    const std::vector<LimitRun> runs = RunsInTimeOrder();
    const auto alarms = std::count_if(runs.begin(), runs.end(),
                                      [](const LimitRun& run) { return IsAlarm(run.level); });
    if (runs.empty()) {
        return "every record inside the limits";
    }
    // For example, 3 runs with 1 alarm gives "3 runs of values beyond the limits, 1 of them an
    // alarm".
    return std::to_string(runs.size()) +
           (runs.size() == 1 ? " run of values beyond the limits, "
                             : " runs of values beyond the limits, ") +
           std::to_string(alarms) + (alarms == 1 ? " of them an alarm" : " of them alarms");
}

} // namespace tarvolin
