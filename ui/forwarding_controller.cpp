/*
 * Keeps the forwarding settings, one ledger at the default path and a FrameForwarder built when
 * first needed, and reports their work as status messages. Settings are read from the settings
 * file at construction. They are replaced through Apply when the store's Load callback or Choose
 * delivers new ones. ForwardLoad reports at once when nothing can be sent; otherwise it keeps the
 * load's status in loadStatus_, which OnProgress and OnFinished extend. Without a pending load,
 * OnFinished updates the live text instead.
 */
#include "ui/forwarding_controller.h"

#include "ui/memory_secret_store.h"

#include <QAction>

namespace tarvolin {
namespace {

// Without an openSecretStore seam, passwords live only in memory.
std::unique_ptr<SecretStore> OpenSecretStore(const UiSeams& seams) {
    if (seams.openSecretStore) {
        return seams.openSecretStore();
    }
    return std::make_unique<MemorySecretStore>(); // remembered for this run only
}

std::string Frames(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

} // namespace

ForwardingController::ForwardingController(const UiSeams& seams, QWidget* window)
    : QObject(window), seams_(seams), window_(window),
      store_(seams.openSettings, OpenSecretStore(seams)),
      chooseAction_(new QAction("&Forward Frames…", this)),
      stopAction_(new QAction("Stop For&warding", this)) {
    chooseAction_->setObjectName("forwardFramesAction");
    connect(chooseAction_, &QAction::triggered, this, &ForwardingController::Choose);
    stopAction_->setObjectName("stopForwardingAction");
    stopAction_->setEnabled(false);
    connect(stopAction_, &QAction::triggered, this, &ForwardingController::Stop);
    // At once what the file holds; the password follows from the keychain when it answers.
    if (seams_.openSettings) {
        settings_ = ReadForwardingSettings(*seams_.openSettings());
    }
    // The callback passes through Apply, so settings equal to those read from the file rebuild
    // nothing.
    store_.Load([this](const ForwardingSettings& settings, const QString& note) {
        Apply(settings);
        if (!note.isEmpty()) {
            emit Message(note.toStdString());
        }
    });
}

ForwardingController::~ForwardingController() = default;

std::string ForwardingController::ShownUrl() const {
    return UrlForDisplay(settings_.url.toStdString());
}

// Returns null while forwarding is off or the ledger is not loaded. The ledger is created on the
// first call with forwarding on and kept afterwards. The forwarder is built once the ledger loads
// and is reused until Apply resets it.
FrameForwarder* ForwardingController::Forwarder() {
    if (!settings_.enabled) {
        return nullptr;
    }
    if (!ledger_) {
        ledger_.emplace(ForwardLedger::DefaultPath());
    }
    if (!ledger_->Loaded()) {
        return nullptr;
    }
    if (!forwarder_) {
        const StationSettings station{
            settings_.callsign.toStdString(), settings_.latitude.toStdString(),
            settings_.longitude.toStdString(), settings_.noradId.toStdString()};
        forwarder_ = std::make_unique<FrameForwarder>(
            ForwardTarget{settings_.url.toStdString(), station}, *ledger_, seams_.forwardRetry);
        connect(forwarder_.get(), &FrameForwarder::Progressed, this,
                &ForwardingController::OnProgress);
        connect(forwarder_.get(), &FrameForwarder::Finished, this,
                &ForwardingController::OnFinished);
    }
    return forwarder_.get();
}

void ForwardingController::ForwardLoad(std::vector<ReceivedFrame> frames,
                                       const std::string& loadStatus) {
    // Empty frames and a missing forwarder are reported at once and leave loadStatus_ unset.
    const std::string before = loadStatus.empty() ? "" : loadStatus + "; ";
    if (frames.empty()) {
        emit Message(before + "no frames with a reception time to forward to " + ShownUrl());
        return;
    }
    FrameForwarder* forwarder = Forwarder();
    if (forwarder == nullptr) {
        // For example, status "log read" with forwarding off gives "log read; 4 frames could not
        // be forwarded to X: forwarding is off".
        emit Message(before + Frames(frames.size()) + " could not be forwarded to " + ShownUrl() +
                     ": " + (ledger_ ? ledger_->Error() : std::string("forwarding is off")));
        return;
    }
    // loadStatus_ is set before Send, so progress and the finish report from now on extend this
    // load's status.
    loadStatus_ = loadStatus;
    forwarder->Send(std::move(frames));
    if (forwarder->Busy()) {
        stopAction_->setEnabled(true);
        OnProgress();
    }
}

void ForwardingController::OnProgress() {
    if (!loadStatus_ || !forwarder_) {
        return;
    }
    const std::string before = loadStatus_->empty() ? "" : *loadStatus_ + "; ";
    emit Message(before + "forwarding to " + ShownUrl() + ": " + Frames(forwarder_->Waiting()) +
                 " waiting");
}

// Frames sent but not recorded win over a plain error. For example, sent 4, sentBefore 1,
// notRecorded 2 and error E give "4 frames forwarded to X (1 sent before), 2 of them not noted as
// sent: E". With notRecorded 0 and an error, the whole text is replaced by the failure for notSent
// frames.
std::string ForwardingController::ReportText(const ForwardReport& report,
                                             const std::string& whenLater) const {
    const std::string url = ShownUrl();
    std::string text = Frames(report.sent) + " forwarded to " + url;
    if (report.sentBefore > 0) {
        text += " (" + std::to_string(report.sentBefore) + " sent before)";
    }
    if (report.notRecorded > 0) {
        text += ", " + std::to_string(report.notRecorded) +
                " of them not noted as sent: " + report.error;
    } else if (!report.error.empty()) {
        text = Frames(report.notSent) + " could not be forwarded to " + url + ": " + report.error +
               "; they are sent " + whenLater;
    }
    return text;
}

void ForwardingController::OnFinished(const ForwardReport& report) {
    stopAction_->setEnabled(false);
    // A pending load takes the report and ends. Without one, the report is about a live batch.
    if (loadStatus_) {
        const std::string before = loadStatus_->empty() ? "" : *loadStatus_ + "; ";
        loadStatus_.reset();
        emit Message(before + ReportText(report, "with the next load"));
        return;
    }
    liveText_ = ReportText(report, "with the next batch");
    emit LiveTextChanged();
}

void ForwardingController::Stop() {
    if (!forwarder_) {
        return;
    }
    const std::size_t dropped = forwarder_->Cancel();
    stopAction_->setEnabled(false);
    // Dropped frames are reported only while a load is pending.
    if (loadStatus_) {
        loadStatus_.reset();
        emit Message(Frames(dropped) + " not forwarded: they are sent when their log is " +
                     "opened again with forwarding on");
    }
}

void ForwardingController::Choose() {
    if (!seams_.chooseForwarding) {
        return;
    }
    const std::optional<ForwardingSettings> chosen = seams_.chooseForwarding(window_, settings_);
    if (!chosen) {
        return;
    }
    if (const QString problem = ForwardingProblem(*chosen); !problem.isEmpty()) {
        seams_.showMessage(window_, "Forward Frames", problem, QMessageBox::Warning);
        return;
    }
    // Save problems come back as a message. Apply follows the Save call whatever its outcome.
    store_.Save(*chosen, [this](const QString& problem) {
        if (!problem.isEmpty()) {
            emit Message(problem.toStdString());
        }
    });
    Apply(*chosen);
}

void ForwardingController::Apply(const ForwardingSettings& settings) {
    // Uses the defaulted member-wise ==, so unchanged settings keep the forwarder.
    const bool changed = settings != settings_;
    settings_ = settings;
    if (changed) {
        // Frames waiting for the old server are dropped: their logs still hold them.
        forwarder_.reset();
        loadStatus_.reset();
        stopAction_->setEnabled(false);
        // The ledger stays, since its path does not depend on the server. Forwarder() gives null
        // when forwarding is now off.
        emit ForwarderChanged(Forwarder());
    }
}

} // namespace tarvolin
