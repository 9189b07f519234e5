#pragma once

#include "core/program_state.h"
#include "live/link_target.h"
#include "live/live_service.h"
#include "ui/common/ui_seams.h"
#include "ui/live/live_dialog.h"
#include "ui/live/live_status.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QTimer;
class QWidget;

namespace tarvolin {

class BackgroundImporter;
struct LinkStatus;

// File > Receive Live: a live session in the window. A recording that stays empty (the
// connection never came, or brought no frame) is removed when the session ends. New records are
// announced at most every few milliseconds (the record view follows them) and the chart is due a
// few times a second; the status fields have the session's counts and link state, the status line
// what the session has to say.
class LiveView : public QObject {
    Q_OBJECT

  public:
    struct Source {
        LinkTarget target;
        QString recordingFolder; // empty: not recorded
    };

    LiveView(ProgramState& state, const UiSeams& seams, QWidget* window);
    ~LiveView() override;

    QAction* ReceiveAction() const { return receiveAction_; }
    QAction* StopAction() const { return stopAction_; }

    // Asks for the source; nothing when the user cancelled or the source cannot be used (said).
    std::optional<Source> Choose();
    // The source the settings remember, for a peer named at start.
    QString RememberedRecordingFolder();
    // Starts a session in place of a running one; false, with the reason in the status, when it
    // could not start.
    bool Start(const Source& source, bool mergeDuplicates, FrameForwarder* forwarder);
    void Stop();
    // True when no session runs, or the user agreed to stop it before the command.
    bool StopFirst(const QString& command);
    bool Running() const { return service_ != nullptr; }
    const LiveSession* Session() const;

    void SetForwarder(FrameForwarder* forwarder);
    // How many records lie after the one on view, for the status.
    void SetNewerRecords(std::function<std::int32_t()> newerRecords);
    // The counts and link state, in the status fields.
    void ShowStatus();
    void SetForwardingText(std::string text);

  signals:
    void Started(const QString& source, const QString& recordingPath);
    // Records arrived (or the session ended): the view shows the table as it is now.
    void RecordsArrived();
    void ChartDue();
    // A message for the status line.
    void Status(const QString& text);
    // The status fields' texts, while a session runs.
    void Fields(const LiveStatusTexts& texts);
    void Ended(const std::string& status, const std::string& recordingPath, bool recorded);

  private:
    // Removes the recording this start created while it is still empty: a session that never
    // received a frame leaves no file behind. True when it did.
    bool RemoveEmptyRecording();
    void OnArrived();
    void Refresh();
    void End(const std::string& error, const LiveService& service);
    // Starts adding the frames of a session named source to the archive the settings name.
    void StartArchive(LiveSessionOptions& options, const std::string& source);
    // The archive's part of the session's report, once it has taken every frame.
    std::string FinishArchive();

    ProgramState& state_;
    const UiSeams& seams_;
    QWidget* window_;
    std::unique_ptr<LiveService> service_;
#if TARVOLIN_WINDOW_ARCHIVE
    // Adds the session's frames to the archive, when the settings ask for it.
    std::unique_ptr<BackgroundImporter> archive_;
    bool archiveErrorSaid_ = false;
#endif
    QString createdRecording_; // the recording, when the session's start created it
    LiveSettings settings_;
    bool settingsRead_ = false;
    std::string linkText_;
    std::string forwardingText_;
    std::function<std::int32_t()> newerRecords_;
    QTimer* viewTimer_;
    QTimer* chartTimer_;
    QElapsedTimer sinceView_;
    std::int32_t recordsAnnounced_ = 0;
    QAction* receiveAction_;
    QAction* stopAction_;
};

} // namespace tarvolin
