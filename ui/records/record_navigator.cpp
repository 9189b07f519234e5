/*
 * Keeps the scroll bar, the counter and the Go to Record action that pick the record on view from
 * a table it reads but does not own. The scroll bar's value is the 1-based slot. Its valueChanged
 * is passed on as SlotChanged, while Grow and StartAnew move it behind a signal blocker, so those
 * moves send nothing. Refresh has to run after the table changes so that the range and counter
 * match RecordCount. GoTo checks each typed answer with GoToSlot through seams_.askText, then
 * moves the bar and emits WentTo.
 */
#include "ui/records/record_navigator.h"

#include "core/time_text.h"
#include "ui/common/widget_style.h"
#include "ui/records/go_to_record.h"
#include "ui/records/record_scroll_bar.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolTip>

namespace tarvolin {

// Places are given in twips and turned into pixels by TwipsRect.
RecordNavigator::RecordNavigator(QWidget* client, const RecordTable& records, const UiSeams& seams)
    : QObject(client), records_(records), seams_(seams),
      counter_(ReadOnlyBox(client, TwipsRect(7680, 6240, 975, 285))),
      scrollBar_(new RecordScrollBar(client)), goToAction_(new QAction("&Go to Record...", this)) {
    counter_->setObjectName("recordCounter");
    counter_->setFrame(false);
    counter_->setAlignment(Qt::AlignRight);
    SetColours(counter_, client->palette().color(QPalette::Button),
               client->palette().color(QPalette::WindowText));
    scrollBar_->setObjectName("recordScrollBar");
    scrollBar_->setGeometry(TwipsRect(8880, 6240, 1335, 375));
    // The range stays 1..1 and the bar stays disabled until Refresh finds more than one record;
    // each step is one record.
    scrollBar_->setRange(1, 1);
    scrollBar_->setSingleStep(1);
    scrollBar_->setPageStep(1);
    scrollBar_->setEnabled(false);
    // Signal-to-signal connection: every value change, from the user or from SetSlot, comes out as
    // SlotChanged.
    connect(scrollBar_, &QScrollBar::valueChanged, this, &RecordNavigator::SlotChanged);
    // The tool tip only tracks a dragged thumb; releasing the thumb hides it.
    connect(scrollBar_, &QScrollBar::sliderMoved, this, &RecordNavigator::ShowThumbTime);
    connect(scrollBar_, &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
    goToAction_->setObjectName("goToAction");
    goToAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(goToAction_, &QAction::triggered, this, &RecordNavigator::GoTo);
}

int RecordNavigator::Slot() const {
    return scrollBar_->value();
}

void RecordNavigator::SetSlot(int slot) {
    scrollBar_->setValue(slot);
}

void RecordNavigator::Refresh() {
    const std::int32_t count = records_.RecordCount();
    scrollBar_->setMaximum(std::max(count, 1));
    scrollBar_->setEnabled(count > 1);
    // For example, slot 3 of 58 records reads "#3 / 58".
    counter_->setText(count == 0 ? QString("#0 / 0")
                                 : QString("#%1 / %2").arg(scrollBar_->value()).arg(count));
}

void RecordNavigator::Grow(std::int32_t countBefore) {
    const std::int32_t count = records_.RecordCount();
    // This is worked out before the maximum grows. With countBefore 58 and the thumb at 58, it
    // moves to the new count, 60; with the thumb at 40 it stays at 40; a held thumb never moves.
    const bool following = !scrollBar_->isSliderDown() && scrollBar_->value() >= countBefore;
    // The blocker lasts to the end of the scope, so neither move emits SlotChanged.
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setMaximum(std::max(count, 1));
    if (following) {
        scrollBar_->setValue(std::max(count, 1));
    }
}

void RecordNavigator::StartAnew() {
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setValue(1);
}

void RecordNavigator::SetShown(bool shown) {
    counter_->setVisible(shown);
    scrollBar_->setVisible(shown);
    if (shown) {
        scrollBar_->setFocus(Qt::OtherFocusReason);
    }
}

void RecordNavigator::ShowThumbTime(int slot) {
    // A slot outside 1..RecordCount gets no tip, because Slot would name no record.
    if (slot < 1 || slot > records_.RecordCount()) {
        return;
    }
    const QString text = QString("#%1  %2 UTC")
                             .arg(slot)
                             .arg(QString::fromStdString(RecordTimeText(records_.Slot(slot).time)));
    // Above the thumb, clear of the mouse that holds it.
    const QRect thumb = scrollBar_->ThumbRect();
    // A negative y lies above the bar's top edge: two text lines up, in the bar's own coordinates.
    const QPoint above(thumb.center().x(), -2 * scrollBar_->fontMetrics().height());
    QToolTip::showText(scrollBar_->mapToGlobal(above), text, scrollBar_);
}

void RecordNavigator::GoTo() {
    const std::int32_t count = records_.RecordCount();
    if (count == 0) {
        emit Message("no records to go to", {});
        return;
    }
    // The value is clamped, so a bar value beyond the records still names a record for the default
    // answer and for time-of-day input.
    const std::int32_t slotOnView = std::clamp(scrollBar_->value(), 1, count);
    // The default answer is the time of the record on view. The lambda gives GoToSlot's problem
    // for each typed text, empty when the text is usable.
    const std::optional<QString> answer =
        seams_.askText(scrollBar_->window(), "Go to Record", "Go to " + GoToForms(count) + ":",
                       QString::fromStdString(RecordTimeText(records_.Slot(slotOnView).time)),
                       [this, slotOnView](const QString& typed) {
                           return GoToSlot(records_, typed, slotOnView).problem;
                       });
    if (!answer) {
        return;
    }
    // The accepted answer is parsed again to get its slot.
    const GoToTarget target = GoToSlot(records_, *answer, slotOnView);
    if (target.slot == 0) {
        return; // the question took no answer with a problem
    }
    scrollBar_->setValue(target.slot);
    emit WentTo(target.slot);
}

} // namespace tarvolin
