#pragma once

#include "core/record_table.h"
#include "ui/common/ui_seams.h"

#include <QObject>

#include <cstdint>
#include <string>

class QAction;
class QLineEdit;
class QWidget;

namespace tarvolin {

class RecordScrollBar;

// Which record is on view: the counter ("#1 / 58"), the scroll bar that steps through the
// records (the view follows its thumb, whose tool tip gives the record's time), and View > Go
// to Record.
class RecordNavigator : public QObject {
    Q_OBJECT

  public:
    // records is the table on view, which the window keeps.
    RecordNavigator(QWidget* client, const RecordTable& records, const UiSeams& seams);

    QAction* GoToAction() const { return goToAction_; }
    RecordScrollBar* ScrollBar() const { return scrollBar_; }
    QLineEdit* Counter() const { return counter_; }

    // The slot on view (1 when the table is empty).
    int Slot() const;
    void SetSlot(int slot);
    // The scroll bar's range and the counter for the records the table holds now. A slot
    // beyond them moves to the last record (SlotChanged says so).
    void Refresh();
    // The table grew while it is watched: the view follows the newest record while it shows the
    // last one shown before and the thumb is not held; a user who scrolled away stays put.
    void Grow(std::int32_t countBefore);
    // While logs are read the load's progress takes the place of the counter and scroll bar;
    // once they are shown again the scroll bar has the keyboard.
    void SetShown(bool shown);
    // A new table is on its way: the view goes to its first record, quietly.
    void StartAnew();
    void GoTo();

  signals:
    void SlotChanged(int slot);
    // Go to Record chose this slot (also when it was on view already).
    void WentTo(int slot);
    void Message(const std::string& text, const std::string& path);

  private:
    void ShowThumbTime(int slot);

    const RecordTable& records_;
    const UiSeams& seams_;
    QLineEdit* counter_;
    RecordScrollBar* scrollBar_;
    QAction* goToAction_;
};

} // namespace tarvolin
