#pragma once

#include "live/forward_ledger.h"
#include "live/frame_forwarder.h"
#include "ui/common/ui_seams.h"
#include "ui/forwarding/forward_dialog.h"
#include "ui/settings/forwarding_settings_store.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace tarvolin {

// File > Forward Frames: the choice of the telemetry server and the sending, without waiting, of
// the frames of each load (and of a live session) that carry a reception time. One ledger for
// the server chosen, read once; while another program forwards to the same server, the frames
// wait for it, and the status line says so.
class ForwardingController : public QObject {
    Q_OBJECT

  public:
    ForwardingController(const UiSeams& seams, QWidget* window);
    ~ForwardingController() override;

    QAction* ChooseAction() const { return chooseAction_; }
    QAction* StopAction() const { return stopAction_; }

    bool Enabled() const { return settings_.enabled; }
    // Where frames go now; null while forwarding is off or the ledger cannot be read.
    FrameForwarder* Forwarder();
    // Sends a load's frames; loadStatus is the load's own report (about loadStatusPath), which
    // the messages extend. LoadForwarded follows, at once or once they have gone.
    void ForwardLoad(std::vector<ReceivedFrame> frames, const std::string& loadStatus,
                     const std::string& loadStatusPath);
    // What came of the last batch of a live session, for its status; empty before any.
    const std::string& LiveText() const { return liveText_; }
    void Choose();
    // Drops the frames waiting to be sent (they go with a later load of their log).
    void Stop();

  signals:
    void Message(const std::string& text, const std::string& path);
    // What came of a load's frames has been said.
    void LoadForwarded();
    // Forwarding was switched on or off, or goes elsewhere: the forwarder that takes frames now.
    void ForwarderChanged(tarvolin::FrameForwarder* forwarder);
    void LiveTextChanged();

  private:
    void OnProgress();
    void OnWaitingForLedger();
    void OnFinished(const ForwardReport& report);
    // The load's report, extended by what came of its frames.
    void EndLoad(const std::string& result);
    std::string ShownUrl() const;
    // Why Forwarder() gives none while forwarding is chosen.
    std::string NoForwarderReason() const;

    void Apply(const ForwardingSettings& settings);

    const UiSeams& seams_;
    QWidget* window_;
    ForwardingSettings settings_;
    // The settings file, and the password in the system's keychain.
    ForwardingSettingsStore store_;
    std::unique_ptr<ForwardLedger> ledger_; // of the server chosen
    std::unique_ptr<FrameForwarder> forwarder_;
    QAction* chooseAction_;
    QAction* stopAction_;
    struct LoadMessage {
        std::string status;
        std::string path;
    };
    std::optional<LoadMessage> load_; // while a load's frames are being sent
    std::string liveText_;
};

} // namespace tarvolin
