#pragma once

#include "core/program_state.h"
#include "ui/config.h"
#include "ui/ui_seams.h"

#include <QMainWindow>
#include <QPointer>

#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace tarvolin {

class ChannelChart;
class InfoDialog;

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

    // Commands, as the menus and controls run them.
    void OpenLogsFromDialog();
    void Exit();
    void WriteCsvFile();
    void WriteTlmFile();
    void WriteHexFile();
    void ShowInfo();
    void SaveScreenshot();
    void SaveChart();

    // The record view.
    void ShowRecord();
    void SelectChannel(int index);
    void RefreshAfterLoad();

    // The Info dialog while it is open, else null.
    InfoDialog* CurrentInfoDialog() const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    void BuildMenus();
    void StartUp();
    void SetStatus(const std::string& text);
    void OnScrollBarMoved();
    void LoadSelectedLogs(const QStringList& chosen);

    std::array<QRadioButton*, 9> channelButtons_{};
    std::array<QLineEdit*, 9> valueBoxes_{};
    std::array<QLabel*, 9> unitLabels_{};
    QGroupBox* recordGroup_ = nullptr;
    QGroupBox* chartGroup_ = nullptr;
    QLabel* timeSpanLabel_ = nullptr;
    QLabel* callSignsLabel_ = nullptr;
    QLabel* recordTimeLabel_ = nullptr;
    ChannelChart* chart_ = nullptr;
    QCheckBox* barsCheckBox_ = nullptr;
    QPushButton* screenshotButton_ = nullptr;
    QLineEdit* statusLine_ = nullptr;
    QLineEdit* recordCounter_ = nullptr;
    QScrollBar* recordScrollBar_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* writeCsvAction_ = nullptr;
    QAction* writeTlmAction_ = nullptr;
    QAction* writeHexAction_ = nullptr;
    QAction* infoAction_ = nullptr;

    ProgramState state_;
    Config config_;
    UiSeams seams_;
    char separator_ = '.';
    bool loading_ = false;
    bool exitRequested_ = false;
    std::string callSigns_;
    QPointer<InfoDialog> infoDialog_;
};

} // namespace tarvolin
