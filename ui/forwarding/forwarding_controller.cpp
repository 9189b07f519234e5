/*
 * Owns the forwarding settings, the ledger of the chosen server and one FrameForwarder built on
 * demand, and turns the forwarder's signals into status messages. Settings come from the settings
 * file at construction, then again when the store's Load callback delivers them with the password.
 * Choose saves new settings and applies them. On any change, Apply stops sending, drops the
 * forwarder and the ledger, and announces the new forwarder. ForwardLoad keeps the load's status
 * in load_ until EndLoad reports it, and the progress and finish handlers extend that status and
 * the live text meanwhile.
 */
#include "ui/forwarding/forwarding_controller.h"

#include "live/forward_report_text.h"
#include "ui/settings/memory_secret_store.h"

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

// "The latitude needs …." as a part of a sentence.
std::string UnusableSettingsText(const QString& problem) {
    // For example, the problem "Callsign is missing." becomes "the forwarding settings are not
    // usable (callsign is missing); correct them in …". An empty problem stays empty, because
    // index 0 is touched only when text is left.
    QString part = problem;
    if (part.endsWith('.')) {
        part.chop(1);
    }
    if (!part.isEmpty()) {
        part[0] = part[0].toLower();
    }
    return "the forwarding settings are not usable (" + part.toStdString() +
           "); correct them in File > Forward Frames…";
}

} // namespace

// The controller is a child of the window and is deleted with it. The actions are children of the
// controller.
ForwardingController::ForwardingController(const UiSeams& seams, QWidget* window)
    : QObject(window), seams_(seams), window_(window),
      store_(seams.openSettings, OpenSecretStore(seams)),
      chooseAction_(new QAction("&Forward Frames…", this)),
      stopAction_(new QAction("Stop For&warding", this)) {
    chooseAction_->setObjectName("forwardFramesAction");
    connect(chooseAction_, &QAction::triggered, this, &ForwardingController::Choose);
    stopAction_->setObjectName("stopForwardingAction");
    // Stop is enabled only while a load's frames are still being sent.
    stopAction_->setEnabled(false);
    connect(stopAction_, &QAction::triggered, this, &ForwardingController::Stop);
    // At once what the file holds; the password follows from the keychain when it answers.
    if (seams_.openSettings) {
        settings_ = ReadForwardingSettings(*seams_.openSettings());
    }
    // The callback passes through Apply. When it delivers exactly what the file already gave,
    // nothing is rebuilt. A note from the store wins over the problem text, so at most one of the
    // two is said.
    store_.Load([this](const ForwardingSettings& settings, const QString& note) {
        Apply(settings);
        if (!note.isEmpty()) {
            emit Message(note.toStdString(), {});
        } else if (const QString problem = ForwardingProblem(settings); !problem.isEmpty()) {
            // Said once the window listens: the settings may come while it is being built.
            QMetaObject::invokeMethod(
                this,
                [this, text = "Nothing is forwarded: " + UnusableSettingsText(problem)] {
                    emit Message(text, {});
                },
                Qt::QueuedConnection);
        }
    });
}

ForwardingController::~ForwardingController() = default;

// Checks in order: forwarding off, then unusable settings, then the ledger's error. The result is
// empty when no ledger has been made yet.
std::string ForwardingController::NoForwarderReason() const {
    if (!settings_.enabled) {
        return "forwarding is off";
    }
    if (const QString problem = ForwardingProblem(settings_); !problem.isEmpty()) {
        return UnusableSettingsText(problem);
    }
    return ledger_ ? ledger_->Error() : std::string();
}

std::string ForwardingController::ShownUrl() const {
    return UrlForDisplay(settings_.url.toStdString());
}

// Returns null while forwarding is off, the settings are unusable, or the ledger cannot be read.
// The ledger is made once for the server's address, and a ledger that failed is refreshed on each
// later call. The forwarder is built once the ledger loads and is reused until Apply resets it.
FrameForwarder* ForwardingController::Forwarder() {
    // Values from the settings file are checked as the dialog checks them: a file edited by
    // hand, or written by an older version, sends nothing that the dialog would refuse.
    if (!settings_.enabled || !ForwardingProblem(settings_).isEmpty()) {
        return nullptr;
    }
    if (!ledger_) {
        ledger_ = ForwardLedger::ForServer(settings_.url.toStdString());
    } else if (!ledger_->Loaded()) {
        ledger_->Refresh(); // it may be readable now
    }
    if (!ledger_->Loaded()) {
        return nullptr;
    }
    if (!forwarder_) {
        const StationSettings station{
            settings_.callsign.toStdString(), settings_.latitude.toStdString(),
            settings_.longitude.toStdString(), settings_.noradId.toStdString()};
        // The window waits for another program until Stop: it never blocks meanwhile.
        RetryPolicy retry = seams_.forwardRetry;
        // Only the lock wait is unbounded; the other retry values come from the seam as they are.
        retry.lockPatience = std::chrono::milliseconds::max();
        // The forwarder is given *ledger_. Apply resets forwarder_ before ledger_, and forwarder_
        // is declared after ledger_, so on destruction the forwarder goes first.
        forwarder_ = std::make_unique<FrameForwarder>(
            ForwardTarget{settings_.url.toStdString(), station}, *ledger_, retry);
        connect(forwarder_.get(), &FrameForwarder::Progressed, this,
                &ForwardingController::OnProgress);
        connect(forwarder_.get(), &FrameForwarder::WaitingForLedger, this,
                &ForwardingController::OnWaitingForLedger);
        connect(forwarder_.get(), &FrameForwarder::Finished, this,
                &ForwardingController::OnFinished);
    }
    return forwarder_.get();
}

void ForwardingController::ForwardLoad(std::vector<ReceivedFrame> frames,
                                       const std::string& loadStatus,
                                       const std::string& loadStatusPath) {
    // load_ is set before anything else, so every report below, at once or later, carries the
    // load's status and path.
    load_ = LoadMessage{loadStatus, loadStatusPath};
    if (frames.empty()) {
        EndLoad("no frames with a reception time to forward to " + ShownUrl());
        return;
    }
    FrameForwarder* forwarder = Forwarder();
    if (forwarder == nullptr) {
        EndLoad(
            NotForwardedText(frames.size(), ShownUrl(), NoForwarderReason(), "with the next load"));
        return;
    }
    forwarder->Send(std::move(frames));
    if (forwarder->Busy()) { // else all were sent before, and that has been said
        stopAction_->setEnabled(true);
        OnProgress();
    }
}

void ForwardingController::EndLoad(const std::string& result) {
    if (!load_) {
        return;
    }
    // load_ is cleared before emitting, so only the first of Stop or OnFinished reports a load,
    // and a second call does nothing.
    const LoadMessage load = *std::exchange(load_, std::nullopt);
    // For example, status "12 frames read" and result "3 frames forwarded to X" give "12 frames
    // read; 3 frames forwarded to X".
    emit Message((load.status.empty() ? "" : load.status + "; ") + result, load.path);
    emit LoadForwarded();
}

void ForwardingController::OnProgress() {
    if (!load_ || !forwarder_) {
        return;
    }
    // WaitingFor is empty unless another program holds the server's ledger, and it then names that
    // program.
    const std::string& holder = forwarder_->WaitingFor();
    const std::string progress =
        FramesText(forwarder_->Waiting()) +
        (holder.empty() ? " waiting"
                        : " wait until " + holder + " has finished forwarding to the same server");
    emit Message((load_->status.empty() ? "" : load_->status + "; ") + "forwarding to " +
                     ShownUrl() + ": " + progress,
                 load_->path);
}

void ForwardingController::OnWaitingForLedger() {
    // The live status hears of the wait too, and then the pending load's message is updated.
    liveText_ = "forwarding to " + ShownUrl() + ": frames wait until " + forwarder_->WaitingFor() +
                " has finished forwarding to the same server";
    emit LiveTextChanged();
    OnProgress();
}

void ForwardingController::OnFinished(const ForwardReport& report) {
    // A live batch and a pending load both get the report, each with its own retry wording.
    stopAction_->setEnabled(false);
    // A live session's batches and a load's frames share the forwarder: both hear of it.
    liveText_ = ForwardReportText(report, ShownUrl(), "with the next batch");
    emit LiveTextChanged();
    EndLoad(ForwardReportText(report, ShownUrl(), "with the next load"));
}

void ForwardingController::Stop() {
    if (!forwarder_) {
        return;
    }
    // Cancel returns how many frames were dropped. EndLoad reports them only while a load is
    // pending.
    const std::size_t dropped = forwarder_->Cancel();
    stopAction_->setEnabled(false);
    EndLoad(FramesText(dropped) + " not forwarded: they are sent when their log is opened again "
                                  "with forwarding on");
}

void ForwardingController::Choose() {
    if (!seams_.chooseForwarding) {
        return;
    }
    const std::optional<ForwardingSettings> chosen =
        seams_.chooseForwarding(window_, settings_, store_.KeychainNote());
    if (!chosen) {
        return;
    }
    if (const QString problem = ForwardingProblem(*chosen); !problem.isEmpty()) {
        seams_.showMessage(window_, "Forward Frames", problem, QMessageBox::Warning);
        return;
    }
    // Problems in saving come back through the callback as a message. Apply follows the Save call
    // whatever its outcome.
    store_.Save(*chosen, [this](const QString& problem) {
        if (!problem.isEmpty()) {
            emit Message(problem.toStdString(), {});
        }
    });
    Apply(*chosen);
}

void ForwardingController::Apply(const ForwardingSettings& settings) {
    // Uses the defaulted member-wise ==, so OK without edits keeps the forwarder and the frames it
    // is sending.
    const bool changed = settings != settings_;
    settings_ = settings;
    if (changed) {
        // Frames waiting for the old server are dropped, and said so: their logs hold them.
        Stop();
        forwarder_.reset();
        ledger_.reset(); // each server has a ledger of its own
        // Forwarder() rebuilds for the new settings; it gives null when they are off or unusable.
        emit ForwarderChanged(Forwarder());
    }
}

} // namespace tarvolin
