/*
 * Builds the live session's status bar: a red alarm button, hidden until needed, at the left, then
 * six StatusFields that Show fills from one LiveStatusTexts at a time. ShowAlarm counts alarms
 * until AcknowledgeAlarm, which the button's click reaches, resets the count and hides the button.
 * Each field hides itself while its text is empty, so only fields with something to say take room.
 */
#include "ui/live/live_status_bar.h"

#include "ui/common/qt_helpers.h"
#include "ui/live/status_field.h"

#include <QPushButton>

namespace tarvolin {

LiveStatusBar::LiveStatusBar(QWidget* parent)
    : QStatusBar(parent), alarm_(new QPushButton(this)), link_(new StatusField("linkField", this)),
      counts_(new StatusField("countsField", this)),
      lastFrame_(new StatusField("lastFrameField", this)),
      problems_(new StatusField("problemsField", this)),
      newer_(new StatusField("newerRecordsField", this)),
      forwarding_(new StatusField("forwardingField", this)) {
    setObjectName("liveStatusBar");
    alarm_->setObjectName("alarmField");
    alarm_->setFlat(true);
    alarm_->setAutoFillBackground(true);
    alarm_->setToolTip("An alarm limit was crossed: click (or Space) to acknowledge it");
    alarm_->setStyleSheet("QPushButton { background: rgb(200, 0, 0); color: white; "
                          "font-weight: bold; padding: 1px 6px; text-align: left; }");
    alarm_->hide();
    connect(alarm_, &QPushButton::clicked, this, &LiveStatusBar::AcknowledgeAlarm);
    addWidget(alarm_);
    // The counts and times are short and always whole; the free texts share what is left.
    addWidget(counts_);
    addWidget(lastFrame_);
    // Stretch 2 on link, problems and forwarding shares the spare width equally among these three;
    // the fields added with no stretch keep their size hints.
    addWidget(link_, 2);
    addWidget(newer_);
    addWidget(problems_, 2);
    addWidget(forwarding_, 2);
}

void LiveStatusBar::ShowAlarm(const QString& text) {
    ++alarmsUnacknowledged_;
    // Later alarms before an acknowledgement replace the text and add the count: after three calls
    // the button reads "Alarm: <third text> (3 alarms unacknowledged)".
    alarm_->setText(
        alarmsUnacknowledged_ == 1
            ? "Alarm: " + text
            : QString("Alarm: %1 (%2 alarms unacknowledged)").arg(text).arg(alarmsUnacknowledged_));
    alarm_->show();
}

void LiveStatusBar::AcknowledgeAlarm() {
    alarmsUnacknowledged_ = 0;
    alarm_->hide();
    alarm_->setText({});
}

void LiveStatusBar::Show(const LiveStatusTexts& texts) {
    link_->SetText(Qs(texts.link));
    counts_->SetText(Qs(texts.counts));
    lastFrame_->SetText(Qs(texts.lastFrame));
    problems_->SetText(Qs(texts.problems));
    newer_->SetText(Qs(texts.newer));
    forwarding_->SetText(Qs(texts.forwarding));
}

} // namespace tarvolin
