#pragma once

#include "ui/live/live_status.h"

#include <QStatusBar>

class QPushButton;

namespace tarvolin {

class StatusField;

// The bar at the window's foot while a live session runs: the link's state, the counts, the last
// frame's time, what went wrong with the peer's bytes, the records the view has not followed to
// and what forwarding has done, each in a field of its own, so that none cuts another short.
class LiveStatusBar : public QStatusBar {
    Q_OBJECT

  public:
    explicit LiveStatusBar(QWidget* parent = nullptr);

    void Show(const LiveStatusTexts& texts);
    // A new alarm, in red at the bar's left until it is acknowledged with a click or a key (Space
    // or Enter when it has the focus); later alarms before that are counted in it.
    void ShowAlarm(const QString& text);
    // Acknowledged: the alarm field goes.
    void AcknowledgeAlarm();

  private:
    QPushButton* alarm_;
    int alarmsUnacknowledged_ = 0;
    StatusField* link_;
    StatusField* counts_;
    StatusField* lastFrame_;
    StatusField* problems_;
    StatusField* newer_;
    StatusField* forwarding_;
};

} // namespace tarvolin
