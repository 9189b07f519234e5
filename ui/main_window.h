#pragma once

#include "core/program_state.h"
#include "ui/config.h"
#include "ui/load_messages.h"
#include "ui/ui_seams.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tarvolin {

class ChannelChart;
class InfoDialog;
class LiveSession;
class LoadProgress;
class RecordScrollBar;
class StatusLine;
struct LinkStatus;
struct LinkTarget;
struct LoadReport;
struct LogStats;

// The main window: record view, channel chart, status line and the menus. Its parts carry
// object names ("statusLine", "valueBox3", "openAction", ...) by which tests and tools find them.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(UiSeams seams = DefaultSeams(), QWidget* parent = nullptr);
    ~MainWindow() override;

    ProgramState& State() { return state_; }
    const std::string& ImagePath() const { return config_.imagePath; }

    // Opens the given logs as one Open command with this choice would (command line, drop).
    void OpenChosenLogs(const QStringList& paths);
    // The same, once the window is on the screen and painted (logs named at start).
    void OpenLogsWhenShown(const QStringList& paths);

    // Commands, as the menus and controls run them.
    void OpenLogsFromDialog();
    void Exit();
    void WriteCsvFile();
    void WriteTlmFile();
    void WriteHexFile();
    void ShowInfo();
    void SaveScreenshot();
    void GoToRecord();
    void SaveChart();
    void ChooseForwarding();
    void ReceiveLive();
    void StopLive();
    // Starts a live session from this peer, recorded in the folder last chosen for that.
    void StartLiveWhenShown(const LinkTarget& target);
    // Starts a live session now; an empty folder: not recorded.
    void StartLive(const LinkTarget& target, const QString& recordingFolder);

    // The record view.
    void ShowRecord();
    void SelectChannel(int index);
    void RefreshAfterLoad();

    // The Info dialog while it is open, else null.
    InfoDialog* CurrentInfoDialog() const;
    // The live session while one runs, else null.
    const LiveSession* CurrentLiveSession() const { return live_.get(); }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    using Command = void (MainWindow::*)();
    // A command's message stays this long before a live session's counts take its place.
    static constexpr int kCommandMessageMs = 4000;

    void BuildControls();
    void FitRecordView();
    void BuildMenus();
    void RememberMergeChoice() const;
    void StartUp();
    void SetStatus(const std::string& text, const std::string& path = {});
    void OnScrollBarMoved();
    void ShowReceptionTime(const QString& text);
    // The values, time and place of the record on view, without moving the chart's cursor.
    void ShowRecordValues();
    void ShowTimeSpan();
    void ShowCallSigns();
    void ShowTimeSpan(std::int64_t first, std::int64_t last);
    int SelectedChannel() const;
    void LoadSelectedLogs(const QStringList& chosen);
    bool BeforeLog(const std::string& path);
    void AfterLog(const std::string& path, const LogStats& stats);
    bool LogProgress(std::uint64_t bytesDone);
    void ReportLoad(const LoadReport& report, const std::string& forwarded);
    // Sends frames that carry a reception time; what came of it, for the status, and how many
    // of the last frames were not sent (they go whenLater).
    std::string ForwardReceivedFrames(const ForwardingSettings& settings,
                                      const std::vector<ReceivedFrame>& frames,
                                      std::size_t& notSent, const std::string& whenLater);
    // While a log is being read the table grows: a file command chosen then waits until the
    // log has been read. True when the command was held back.
    bool HoldWhileReading(Command command);
    void RunHeldCommands();
    // Live reception: the session's start, what arrives, the changes of its link and its end.
    // True when no live session runs, or the user agreed to stop it before the command.
    bool StopLiveFirst(const QString& command);
    void OnLiveArrived();
    void RefreshLiveView();
    void RefreshLiveChart();
    void ShowLiveStatus();
    void EndLive(const std::string& error);
    void ForwardLiveFrames();

    std::array<QRadioButton*, 9> channelButtons_{};
    std::array<QLineEdit*, 9> valueBoxes_{};
    std::array<QLabel*, 9> unitLabels_{};
    QGroupBox* recordGroup_ = nullptr;
    QGroupBox* chartGroup_ = nullptr;
    QLabel* timeSpanLabel_ = nullptr;
    QLabel* callSignsLabel_ = nullptr;
    QLabel* recordTimeLabel_ = nullptr;
    QLabel* receptionTimeLabel_ = nullptr;
    ChannelChart* chart_ = nullptr;
    QCheckBox* barsCheckBox_ = nullptr;
    QPushButton* screenshotButton_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    QLineEdit* recordCounter_ = nullptr;
    RecordScrollBar* recordScrollBar_ = nullptr;
    LoadProgress* loadProgress_ = nullptr;
    QLabel* loadedLogsLabel_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* writeCsvAction_ = nullptr;
    QAction* writeTlmAction_ = nullptr;
    QAction* writeHexAction_ = nullptr;
    QAction* infoAction_ = nullptr;
    QAction* goToAction_ = nullptr;
    QAction* mergeDuplicatesAction_ = nullptr;
    QAction* forwardFramesAction_ = nullptr;
    QAction* receiveLiveAction_ = nullptr;
    QAction* stopLiveAction_ = nullptr;

    ProgramState state_;
    Config config_;
    UiSeams seams_;
    char separator_ = '.';
    bool loading_ = false;
    bool exitRequested_ = false;
    bool cancelRequested_ = false; // stop once the log in hand has been read
    bool readingLog_ = false;
    bool loadMerges_ = false; // the load in hand leaves out duplicates
    std::vector<Command> heldCommands_;
    // The load in hand: its logs, those read so far, bytes of the logs before the one in hand,
    // and the records each log could not store.
    int logCount_ = 0;
    QStringList logsLoaded_;
    std::uint64_t bytesBeforeLog_ = 0;
    std::uint64_t logBytes_ = 0;
    QElapsedTimer sinceEvents_; // since the window last handled its events during a load
    std::vector<DroppedRecords> droppedRecords_;
    ForwardingSettings forwarding_;
    std::vector<ReceivedFrame> framesToForward_; // of the load in hand, while forwarding is on
    std::string callSigns_;
    QPointer<InfoDialog> infoDialog_;

    // The live session, and how the window keeps up with it: the record view follows the newest
    // record promptly, the chart is redrawn a few times a second.
    std::unique_ptr<LiveSession> live_;
    LiveSettings liveSettings_;
    std::string liveLinkText_;
    std::int32_t liveRecordsShown_ = 0; // records in the table at the last refresh of the view
    std::int64_t liveFirstTime_ = 0;    // the time span of those records
    std::int64_t liveLastTime_ = 0;
    QTimer* liveViewTimer_ = nullptr;
    QTimer* liveChartTimer_ = nullptr;
    QTimer* liveForwardTimer_ = nullptr;
    QElapsedTimer sinceLiveView_;
    std::vector<ReceivedFrame> liveFramesToForward_;
    std::size_t liveFramesInFlight_ = 0;  // in the batch being sent
    std::size_t liveFramesNotQueued_ = 0; // not kept for forwarding: too many waited
    QElapsedTimer sinceCommandMessage_;   // since a command last reported in the status line
    bool liveForwarding_ = false;         // a batch is being sent
    std::string liveForwarded_;           // what came of the last batch
};

} // namespace tarvolin
