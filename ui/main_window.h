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
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvolin {

class ChannelChart;
class InfoDialog;
class LoadProgress;
class RecordScrollBar;
class StatusLine;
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

    // The record view.
    void ShowRecord();
    void SelectChannel(int index);
    void RefreshAfterLoad();

    // The Info dialog while it is open, else null.
    InfoDialog* CurrentInfoDialog() const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    using Command = void (MainWindow::*)();

    void BuildControls();
    void FitRecordView();
    void BuildMenus();
    void RememberMergeChoice() const;
    void StartUp();
    void SetStatus(const std::string& text, const std::string& path = {});
    void OnScrollBarMoved();
    void ShowReceptionTime(const QString& text);
    void LoadSelectedLogs(const QStringList& chosen);
    bool BeforeLog(const std::string& path);
    void AfterLog(const std::string& path, const LogStats& stats);
    bool LogProgress(std::uint64_t bytesDone);
    void ReportLoad(const LoadReport& report, const std::string& forwarded);
    // Sends the frames of the load that carry a reception time; what came of it, for the status.
    std::string ForwardLoadedFrames(const ForwardingSettings& settings);
    // While a log is being read the table grows: a file command chosen then waits until the
    // log has been read. True when the command was held back.
    bool HoldWhileReading(Command command);
    void RunHeldCommands();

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
};

} // namespace tarvolin
