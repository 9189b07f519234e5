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

// The main window: record view, channel chart, status line and the menus. Controls keep the
// names by which the program's documentation knows them.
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
    void MenuFileOpenClicked();
    void MenuFileExitClicked();
    void WriteCSVFileClicked();
    void WriteTLMFileClicked();
    void MnuWriteHexFileClicked();
    void MnuInfoClicked();
    void Command1Clicked();

    // The record view.
    void ShowRecord();
    void SelectChannel(int index);
    void RefreshAfterLoad();
    void HScroll1Changed();

    InfoDialog* InfoWindow() const;

    std::array<QRadioButton*, 9> Option1{};
    std::array<QLineEdit*, 9> Text1{};
    std::array<QLabel*, 9> Label2{};
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label1 = nullptr;
    ChannelChart* MSChart1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MenuFileExit = nullptr;
    QAction* WriteCSVFile = nullptr;
    QAction* WriteTLMFile = nullptr;
    QAction* MnuWriteHexFile = nullptr;
    QAction* MnuInfo = nullptr;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    void BuildMenus();
    void StartUp();
    void SetStatus(const std::string& text);
    void LoadSelectedLogs(const QStringList& chosen);
    CoreCallbacks Callbacks();

    ProgramState state_;
    Config config_;
    UiSeams seams_;
    char separator_ = '.';
    bool loading_ = false;
    bool exitRequested_ = false;
    std::string callSigns_;
    QPointer<InfoDialog> info_;
};

} // namespace tarvolin
