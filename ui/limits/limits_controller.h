#pragma once

#include "core/limit_watch.h"
#include "core/record_table.h"
#include "ui/common/ui_seams.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class QAction;
class QFileSystemWatcher;
class QTimer;
class QWidget;

namespace tarvolin {

// File > Limits…: the limits file the user chose (remembered, and read again when it changes on
// disk; a file that cannot be used leaves the limits as they were and says why), and the check of
// the table against it: each record's levels, the runs of values beyond a limit, their counts.
class LimitsController : public QObject {
    Q_OBJECT

  public:
    LimitsController(const UiSeams& seams, QWidget* window);
    ~LimitsController() override;

    QAction* ChooseAction() const { return chooseAction_; }
    const QString& FilePath() const { return path_; }
    // Null while no limits file is in use.
    const Limits* Current() const { return watch_ ? &watch_->Watched() : nullptr; }

    // Checks the table afresh (after a load, or new limits).
    void CheckTable(const RecordTable& records);
    // Checks the records added since the last check (a load's next log), as a check of the
    // whole table would.
    void CheckAddedRecords(const RecordTable& records);
    // The same for a live session: a run of values beyond an alarm limit that they start is said
    // at once.
    void CheckNewRecords(const RecordTable& records);
    // Where the record's values stand; all Inside without limits.
    RecordLevels LevelsOf(const TlmRecord& record) const;
    // The runs of the table in time order; empty without limits.
    std::vector<LimitRun> RunsInTimeOrder() const;
    // "3 runs of values beyond the limits, 1 of them an alarm"; empty without limits.
    std::string CountText() const;

    void Choose();
    // Reads the file and uses it; when it cannot be used, the limits stay as they were.
    bool Load(const QString& path);

  signals:
    // The limits changed: the table has been checked against the new ones.
    void LimitsChanged();
    void Message(const std::string& text, const std::string& path);
    // A live session's new record starts a run beyond an alarm limit: the channel's display name,
    // the limit, from when and the value.
    void AlarmStarted(const QString& text);

  private:
    void Watch(const QString& path);
    void Recheck();

    const UiSeams& seams_;
    QWidget* window_;
    QAction* chooseAction_;
    QFileSystemWatcher* watcher_;
    QTimer* reloadTimer_; // a file that is being saved changes more than once
    QString path_;
    std::optional<LimitWatch> watch_;
    const RecordTable* records_ = nullptr; // the table last checked
    std::int32_t checked_ = 0;             // its records checked so far
};

} // namespace tarvolin
