/*
 * Lists the limit runs in a sortable table and turns a chosen row back into its run. ShowRuns
 * keeps a copy of the runs and fills one row per run with Cells, each of which sorts by a raw key
 * instead of its text. It stores the run's index in the row's first cell, so ChooseRow can find
 * the run after the user has re-sorted the rows. Clicks, activation and moves of the current row
 * all go through ChooseRow, which emits RunChosen. Signals are blocked while the rows are
 * refilled, so refilling chooses no run.
 */
#include "ui/limits/limit_violations_dialog.h"

#include "core/time_text.h"
#include "ui/common/qt_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvolin {
namespace {

// Header texts, in the column order that ShowRuns fills: 0 channel through 5 worst value.
const QStringList kColumns{"Channel", "Level", "From (UTC)", "To (UTC)", "Records", "Worst value"};

// Which run a row shows, once the rows have been sorted.
constexpr int kRunRole = Qt::UserRole;
// What a column sorts by where its text would not: times, counts and values.
constexpr int kSortRole = Qt::UserRole + 1;

// A read-only item that sorts by its kSortRole key rather than its text, so 10 records sort after
// 9 and times sort by their value.
class Cell : public QTableWidgetItem {
  public:
    Cell(const QString& text, const QVariant& sortKey, Qt::Alignment alignment = Qt::AlignLeft)
        : QTableWidgetItem(text) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setTextAlignment(alignment | Qt::AlignVCenter);
        setData(kSortRole, sortKey);
    }

    bool operator<(const QTableWidgetItem& other) const override {
        // Keys that QVariant cannot order against each other count as not less. ShowRuns gives
        // each column keys of a single type.
        return QVariant::compare(data(kSortRole), other.data(kSortRole)) == QPartialOrdering::Less;
    }
};

// Amber for a warning, red for an alarm, as the value boxes show them.
void ColourRow(QTableWidget* table, int row, LimitLevel level) {
    // Only the two alarm levels count as an alarm; every other level gets amber with black text.
    // Every column of the row must already hold an item, because item() is dereferenced without a
    // check.
    const bool alarm = level == LimitLevel::AlarmLow || level == LimitLevel::AlarmHigh;
    const QColor background = alarm ? QColor(200, 0, 0) : QColor(255, 191, 0);
    const QColor text = alarm ? QColor(Qt::white) : QColor(Qt::black);
    for (int column = 0; column < table->columnCount(); ++column) {
        table->item(row, column)->setBackground(background);
        table->item(row, column)->setForeground(text);
    }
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
    // In time order until the user sorts by another column.
    table_->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    // A click, Enter, or the arrow keys moving to a row choose its run.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { ChooseRow(row); });
    connect(table_, &QTableWidget::cellActivated, this, [this](int row, int) { ChooseRow(row); });
    connect(table_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                // Row is -1 when no cell is current. Moving between cells of the same row would
                // choose the same run again, so that case is skipped.
                if (row >= 0 && row != previousRow) {
                    ChooseRow(row);
                }
            });
}

void LimitViolationsDialog::ChooseRow(int row) {
    const QTableWidgetItem* item = table_->item(row, 0);
    if (item == nullptr) {
        return;
    }
    // The index is the one stored when the row was filled, not the visual row, which changes with
    // sorting. The bound check turns an index outside runs_ into no choice.
    const auto run = static_cast<std::size_t>(item->data(kRunRole).toLongLong());
    if (run < runs_.size()) {
        emit RunChosen(runs_[run]);
    }
}

void LimitViolationsDialog::ShowRuns(const std::vector<LimitRun>& runs, const Limits* limits) {
    runs_ = runs;
    const QSignalBlocker quiet(table_); // filling the rows chooses no run
    // Sorting stays off while filling. With it on, each setItem could move the row being filled,
    // and the later setItem calls for that row number would land on a different run.
    table_->setSortingEnabled(false);
    table_->clearContents();
    // Without limits the table is emptied, but runs_ still keeps the runs.
    table_->setRowCount(limits == nullptr ? 0 : static_cast<int>(runs.size()));
    if (limits == nullptr) {
        summary_->setText("No limits file is in use: choose one with File > Limits….");
        table_->setSortingEnabled(true);
        return;
    }
    summary_->setText(runs.empty() ? "Every record is inside the limits."
                                   : QString("%1 runs of values beyond the limits, in time order; "
                                             "a click shows the run in the chart.")
                                         .arg(runs.size()));
    for (int row = 0; row < static_cast<int>(runs.size()); ++row) {
        const LimitRun& run = runs[static_cast<std::size_t>(row)];
        const QString channel = Qs(kChannelTable[static_cast<std::size_t>(run.channel)].name);
        auto* first = new Cell(channel, run.channel);
        // The row number here equals the run's index in runs_, because the table is not sorted
        // yet.
        first->setData(kRunRole, row);
        table_->setItem(row, 0, first);
        table_->setItem(
            row, 1,
            new Cell(QString::fromStdString(BeyondLimitText(*limits, run.channel, run.level)),
                     static_cast<int>(run.level)));
        table_->setItem(
            row, 2, new Cell(QString::fromStdString(RecordTimeText(run.firstTime)), run.firstTime));
        table_->setItem(
            row, 3, new Cell(QString::fromStdString(RecordTimeText(run.lastTime)), run.lastTime));
        table_->setItem(row, 4,
                        new Cell(QString::number(run.records), static_cast<qulonglong>(run.records),
                                 Qt::AlignRight));
        table_->setItem(
            row, 5,
            new Cell(QString::fromStdString(LimitValueText(run.worst)), run.worst, Qt::AlignRight));
        ColourRow(table_, row, run.level);
    }
    table_->resizeColumnsToContents();
    // Re-enabling sorting re-sorts the rows by the column and order the header shows.
    table_->setSortingEnabled(true);
}

} // namespace tarvolin
