#pragma once

#include "core/limit_watch.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

namespace tarvolin {

// View > Limit Violations: the runs of values beyond the limits in time order (channel, level,
// from, to, records, worst value); a click on a run shows its first record.
class LimitViolationsDialog : public QDialog {
    Q_OBJECT

  public:
    explicit LimitViolationsDialog(QWidget* parent = nullptr);

    // limits null: no limits file in use.
    void ShowRuns(const std::vector<LimitRun>& runs, const Limits* limits);

  signals:
    void RecordChosen(std::int32_t record);

  private:
    QLabel* summary_;
    QTableWidget* table_;
    std::vector<LimitRun> runs_;
};

} // namespace tarvolin
