#include "ui/live/live_status_bar.h"

#include "ui/common/qt_helpers.h"
#include "ui/live/status_field.h"

namespace tarvolin {

LiveStatusBar::LiveStatusBar(QWidget* parent)
    : QStatusBar(parent), link_(new StatusField("linkField", this)),
      counts_(new StatusField("countsField", this)),
      lastFrame_(new StatusField("lastFrameField", this)),
      problems_(new StatusField("problemsField", this)),
      newer_(new StatusField("newerRecordsField", this)),
      forwarding_(new StatusField("forwardingField", this)) {
    setObjectName("liveStatusBar");
    // The counts and times are short and always whole; the free texts share what is left.
    addWidget(counts_);
    addWidget(lastFrame_);
    addWidget(link_, 2);
    addWidget(newer_);
    addWidget(problems_, 2);
    addWidget(forwarding_, 2);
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
