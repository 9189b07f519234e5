#include "ui/limits/limit_violations_dialog.h"

#include "core/time_text.h"
#include "ui/common/qt_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvolin {
namespace {

const QStringList kColumns{"Channel", "Level", "From (UTC)", "To (UTC)", "Records", "Worst value"};

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

LimitViolationsDialog::LimitViolationsDialog(QWidget* parent)
    : QDialog(parent), summary_(new QLabel(this)), table_(new QTableWidget(0, 6, this)) {
    setObjectName("limitViolationsDialog");
    setWindowTitle("Limit Violations");
    summary_->setObjectName("limitViolationsSummary");
    table_->setObjectName("limitViolationsTable");
    table_->setHorizontalHeaderLabels(kColumns);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_);
    resize(720, 360);
    // A click, or Enter on a row, shows the run's first record.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        emit RecordChosen(runs_[static_cast<std::size_t>(row)].firstRecord);
    });
    connect(table_, &QTableWidget::cellActivated, this, [this](int row, int) {
        emit RecordChosen(runs_[static_cast<std::size_t>(row)].firstRecord);
    });
}

void LimitViolationsDialog::ShowRuns(const std::vector<LimitRun>& runs, const Limits* limits) {
    runs_ = runs;
    table_->clearContents();
    table_->setRowCount(limits == nullptr ? 0 : static_cast<int>(runs.size()));
    if (limits == nullptr) {
        summary_->setText("No limits file is in use: choose one with File > Limits….");
        return;
    }
    summary_->setText(runs.empty() ? "Every record is inside the limits."
                                   : QString("%1 runs of values beyond the limits, in time order; "
                                             "a click shows the run's first record.")
                                         .arg(runs.size()));
    for (int row = 0; row < static_cast<int>(runs.size()); ++row) {
        const LimitRun& run = runs[static_cast<std::size_t>(row)];
        table_->setItem(row, 0,
                        Cell(Qs(kChannelTable[static_cast<std::size_t>(run.channel)].name)));
        table_->setItem(
            row, 1, Cell(QString::fromStdString(BeyondLimitText(*limits, run.channel, run.level))));
        table_->setItem(row, 2, Cell(QString::fromStdString(RecordTimeText(run.firstTime))));
        table_->setItem(row, 3, Cell(QString::fromStdString(RecordTimeText(run.lastTime))));
        table_->setItem(row, 4, Cell(QString::number(run.records), Qt::AlignRight));
        table_->setItem(row, 5,
                        Cell(QString::fromStdString(LimitValueText(run.worst)), Qt::AlignRight));
    }
    table_->resizeColumnsToContents();
}

} // namespace tarvolin
