#pragma once

#include "core/program_state.h"
#include "core/record_table.h"
#include "ui/limits/limit_violations_dialog.h"
#include "ui/settings/config.h"
#include "ui/window/default_seams.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace tarvolin {

class AnchoredPlacement;
class ArchiveController;
class ChartView;
class FileExports;
class ForwardingController;
class LimitsController;
class InfoDialog;
class LiveSession;
class LiveStatusBar;
class LiveView;
class LogLoading;
class MessagesView;
class RecordNavigator;
class RecordPanel;
class Screenshot;
class StatusLine;
struct ArchiveLoadOutcome;
struct LinkTarget;
struct LoadOutcome;
struct LogRead;

// The main window: it lays out the parts (record view, navigation, chart, status line), owns the
// features (loading, exports, screenshot, forwarding, live reception) and connects them. Its
// widgets carry object names ("statusLine", "valueBox3", "openAction", ...) by which tests and
// tools find them.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(UiSeams seams = DefaultSeams(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // The program's state; while logs are read it belongs to the load (see Loading).
    ProgramState& State() { return state_; }
    const std::string& ImagePath() const { return config_.imagePath; }
    bool Loading() const;

    // Opens the given logs as one Open command with this choice would (command line, drop).
    void OpenChosenLogs(const QStringList& paths);
    // The same, once the window is on the screen and painted (logs named at start).
    void OpenLogsWhenShown(const QStringList& paths);
    // Starts a live session from this peer, recorded in the folder last chosen for that.
    void StartLiveWhenShown(const LinkTarget& target);
    // Starts a live session now; an empty folder: not recorded.
    void StartLive(const LinkTarget& target, const QString& recordingFolder);
    void StopLive();
    // Shows the program state's table afresh, as after a load.
    void RefreshAfterLoad();

    // View > Limit Violations while it is open, else null.
    LimitViolationsDialog* CurrentLimitViolations() const { return violationsDialog_; }
    // The Info dialog while it is open, else null.
    InfoDialog* CurrentInfoDialog() const;
    // View > Messages while it is open, else null.
    QWidget* CurrentMessagesDialog() const;
    // The live session while one runs, else null.
    const LiveSession* CurrentLiveSession() const;

  signals:
    // A load of logs has ended and its report is in the status line.
    void LoadFinished();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether a drag brings logs the window takes now, as a copy.
    bool TakesDrop(const QDropEvent& event) const;
    // The size and place of the last run, or at first start the laid-out size in the middle of
    // the screen.
    void PlaceWindow();
    void RememberGeometry() const;
    void BuildStatusRow(QWidget* client);
    void BuildMenus();
    void ConnectParts();
    void SetStatus(const std::string& text, const std::string& path = {});
    void OpenLogsFromDialog();
    void ReceiveLive();
    void Exit();
    void ShowInfo();
    QImage ScreenshotPicture();
    // The record view: the record in the navigator's slot, the chosen channel's chart.
    void ShowRecord();
    void ShowRecordValues();
    void SelectChannel(int channel);
    // Ctrl+click on a channel: charted beside the others, or no longer.
    void ToggleChannel(int channel);
    // The table on view from its start: the battery current charted, the record on view shown.
    void ShowTableAnew();
    // The same, the limits check already brought up to date.
    void ShowCheckedTable();
    void OnLoadStarted();
    void OnLogShown(const LogRead& log, const QStringList& logsRead, const std::string& callSigns);
    void OnLoadFinished(const LoadOutcome& outcome, const std::string& status,
                        const std::string& statusPath);
    void OnLiveStarted(const QString& source, const QString& recordingPath);
    void OnLiveRecords();
    void OnLiveEnded(const std::string& status, const std::string& recordingPath, bool recorded);
    void ShowLoadedLogs(const QStringList& logs);
    // View > Limit Violations, opened or brought up to date.
    void ShowLimitViolations();
    void OnLimitsChanged();
    // Commands that read the table wait while a load holds it.
    void EnableTableCommands(bool enabled);
    // The record table goes back to what logs and live sessions fill (after an archive's range).
    void UseLogTable();
    // The mission's archive: File > Open Archive and File > Add Logs to Archive.
    void BuildArchive(QWidget* client);
    void OpenArchiveFromDialog();
    void OnArchiveLoadStarted();
    void OnArchiveLoaded(const ArchiveLoadOutcome& outcome, const std::string& status,
                         const std::string& statusPath);

    UiSeams seams_;
    Config config_;
    char separator_ = '.';
    ProgramState state_;
    RecordTable shown_; // the table on view: the state's, or what a load has brought so far
    AnchoredPlacement* placement_ = nullptr;
    RecordPanel* panel_ = nullptr;
    ChartView* chart_ = nullptr;
    RecordNavigator* navigator_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    QPushButton* screenshotButton_ = nullptr;
    QLabel* loadedLogsLabel_ = nullptr;
    QStringList loadedLogs_; // what the menu bar names, while it names logs
    LogLoading* loading_ = nullptr;
    FileExports* exports_ = nullptr;
    Screenshot* screenshot_ = nullptr;
    ForwardingController* forwarding_ = nullptr;
    LimitsController* limits_ = nullptr;
    QPointer<LimitViolationsDialog> violationsDialog_;
    LiveView* live_ = nullptr;
    LiveStatusBar* liveStatusBar_ = nullptr; // shown while a live session runs
    MessagesView* messages_ = nullptr;
    ArchiveController* archive_ = nullptr; // null in a build without the archive
    bool archiveShown_ = false;            // the table holds a range of the archive
    QAction* exitAction_ = nullptr;
    QAction* infoAction_ = nullptr;
    QPointer<InfoDialog> infoDialog_;
};

} // namespace tarvolin
