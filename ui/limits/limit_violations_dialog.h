#pragma once

#include "core/limit_watch.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

namespace tarvolin {

// View > Limit Violations: the runs of values beyond the limits in time order (channel, level,
// from, to, records, worst value), coloured by level and sortable by any column; a click or the
// arrow keys on a run choose it.
class LimitViolationsDialog : public QDialog {
    Q_OBJECT

  public:
    explicit LimitViolationsDialog(QWidget* parent = nullptr);

    // limits null: no limits file in use.
    void ShowRuns(const std::vector<LimitRun>& runs, const Limits* limits);

  signals:
    // The window shows the run's first record and zooms its chart to the run.
    void RunChosen(const tarvolin::LimitRun& run);

  private:
    void ChooseRow(int row);

    QLabel* summary_;
    QTableWidget* table_;
    std::vector<LimitRun> runs_;
};

} // namespace tarvolin
