/*
 * Builds and runs the main window. The constructor creates the record panel, chart, status row,
 * exporters, forwarding, limits, live view and messages on a fixed-size client area, then adds
 * menus and wires their signals in ConnectParts. Logs read by LogLoading and a live session in
 * LiveView share one state, and before either starts, UseLogTable sets the record table back to
 * the log capacity. OpenChosenLogs and StartLive both refuse while Loading() is true. Closing the
 * window saves its geometry and stops the load, the archive and the live session.
 */
#include "ui/window/main_window.h"

#include "platform/clock.h"
#include "platform/decimal_separator.h"
#include "ui/common/anchored_placement.h"
#if TARVOLIN_WINDOW_ARCHIVE
#include "ui/archive/archive_controller.h"
#endif
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_view.h"
#include "ui/common/load_progress.h"
#include "ui/common/text_fit.h"
#include "ui/common/widget_style.h"
#include "ui/exports/file_exports.h"
#include "ui/exports/screenshot.h"
#include "ui/forwarding/forwarding_controller.h"
#include "ui/limits/limit_violations_dialog.h"
#include "ui/limits/limits_controller.h"
#include "ui/live/live_status_bar.h"
#include "ui/live/live_view.h"
#include "ui/loading/log_loading.h"
#include "ui/records/record_navigator.h"
#include "ui/records/record_panel.h"
#include "ui/records/record_scroll_bar.h"
#include "ui/window/info_dialog.h"
#include "ui/window/messages_view.h"
#include "ui/window/satellite_picture.h"
#include "ui/window/status_line.h"
#include "ui/window/when_shown.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

namespace tarvolin {
namespace {

// The counter's widest text: that of a full table of an archive's range.
const QString kWidestCounter = QString("#%1 / %1").arg(kMaxArchiveRecords);
// The settings key that holds the bytes from saveGeometry between runs.
const QString kGeometryKey = "window/geometry";

// The client area as laid out: the window's size at first start.
// What is loaded: the right half of the menu bar.
QRect PlaceOfLoadedLogs(const QSize& menuBar) {
    // The label takes the right half and rounds its width up: a 301-pixel bar gives x 150 and
    // width 151.
    return {menuBar.width() / 2, 0, menuBar.width() - menuBar.width() / 2, menuBar.height()};
}

// Gives the central widget its laid-out size both now and as its size hint, so the window's first
// size follows it.
class ClientArea : public QWidget {
  public:
    explicit ClientArea(QWidget* parent) : QWidget(parent) {
        setObjectName("clientArea");
        resize(Px(10305), Px(6675));
    }
    QSize sizeHint() const override { return {Px(10305), Px(6675)}; }
};

// imagePath starts as the program folder with a trailing slash; conf.ini from the same folder is
// read into the same Config afterwards.
Config ReadWindowConfig(const QString& programFolder) {
    Config config;
    config.imagePath = programFolder.toStdString() + "/";
    ReadConfig(programFolder.toStdString() + "/conf.ini", config);
    return config;
}

} // namespace

MainWindow::MainWindow(UiSeams seams, QWidget* parent)
    : QMainWindow(parent), seams_(std::move(seams)),
      config_(ReadWindowConfig(seams_.programFolder)), separator_(SystemDecimalSeparator()) {
    setWindowTitle("Tarvolin Telemetry Decoder (QR5TV) ");
    setWindowIcon(SatelliteIcon());
    setFont(SansFont(8.25));
    // Without this, dragEnterEvent, dragMoveEvent and dropEvent are never called.
    setAcceptDrops(true);

    auto* client = new ClientArea(this);
    setCentralWidget(client);
    placement_ = new AnchoredPlacement(client);
    panel_ = new RecordPanel(client, *placement_, separator_);
    chart_ = new ChartView(client, *placement_, seams_, separator_);
    // Must come before BuildMenus and ConnectParts: it creates navigator_ and loading_, whose
    // actions and signals those two use.
    BuildStatusRow(client);
    exports_ = new FileExports(
        state_, separator_, [this] { return panel_->Texts(); }, this);
    screenshot_ = new Screenshot(
        state_, seams_, config_.imagePath, [this] { return ScreenshotPicture(); }, this);
    forwarding_ = new ForwardingController(seams_, this);
    limits_ = new LimitsController(seams_, this);
    live_ = new LiveView(state_, seams_, this);
    messages_ = new MessagesView(this);
    liveStatusBar_ = new LiveStatusBar(this);
    setStatusBar(liveStatusBar_);
    liveStatusBar_->hide();
    BuildArchive(client);
    BuildMenus();
    ConnectParts();
    // The chart gives up to a third of its height; the channels' frame as much width as their
    // names leave.
    client->setMinimumSize(client->width() - panel_->MostSqueeze(),
                           client->height() - chart_->FrameHeight() / 3);
    // Comes last, once the size hints of the whole layout are set.
    PlaceWindow();
}

// Saved geometry wins when settings exist and restoreGeometry accepts the bytes; an empty or
// unreadable value falls through to the first-start placement.
void MainWindow::PlaceWindow() {
    if (seams_.openSettings &&
        restoreGeometry(seams_.openSettings()->value(kGeometryKey).toByteArray())) {
        return;
    }
    // The first start: the laid-out size, centred, within the screen's room.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect room = screen->availableGeometry();
    // Example: a hint of 1000×700 in a 1280×720 room stays 1000×700; in an 800×600 room it becomes
    // 800×600, unless the minimum hint is larger.
    const QSize firstSize = sizeHint().boundedTo(room.size()).expandedTo(minimumSizeHint());
    resize(firstSize);
    move(room.center() - QPoint(firstSize.width() / 2, firstSize.height() / 2));
    // The frame is known once the window is on the screen: the whole of it should fit too.
    RunWhenShown(this, [this] {
        const QScreen* shownOn = this->screen();
        if (shownOn == nullptr || isMaximized() || isFullScreen()) {
            return;
        }
        const QRect space = shownOn->availableGeometry();
        const QRect frame = frameGeometry();
        if (space.contains(frame)) {
            return;
        }
        // frameMargins is the size of the title bar and borders; subtracting them gives a client
        // size whose frame fits the space.
        const QSize frameMargins = frame.size() - size();
        resize(size().boundedTo(space.size() - frameMargins).expandedTo(minimumSizeHint()));
        // Centred in the space, but never above or left of its top-left corner when the frame is
        // still larger.
        move(space.topLeft() +
             QPoint(std::max(0, (space.width() - frameGeometry().width()) / 2),
                    std::max(0, (space.height() - frameGeometry().height()) / 2)));
    });
}

// Called from closeEvent before the parts are stopped.
void MainWindow::RememberGeometry() const {
    if (seams_.openSettings) {
        seams_.openSettings()->setValue(kGeometryKey, saveGeometry());
    }
}

// The label is placed by hand, so each menu bar resize recomputes its rectangle and shows the
// loaded logs again at the new width. The event still goes on to the base filter.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBar() && event->type() == QEvent::Resize) {
        loadedLogsLabel_->setGeometry(PlaceOfLoadedLogs(static_cast<QResizeEvent*>(event)->size()));
        if (!loadedLogs_.isEmpty()) {
            ShowLoadedLogs(loadedLogs_);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Also stops everything when the window is destroyed without a closeEvent; the info dialog has no
// parent, so it is closed here as well.
MainWindow::~MainWindow() {
    loading_->Abort();
#if TARVOLIN_WINDOW_ARCHIVE
    archive_->Abort();
#endif
    live_->Stop();
    if (infoDialog_) {
        infoDialog_->close();
    }
}

void MainWindow::BuildStatusRow(QWidget* client) {
    screenshotButton_ = new QPushButton("S", client);
    screenshotButton_->setObjectName("screenshotButton");
    screenshotButton_->setGeometry(TwipsRect(120, 6240, 495, 315));
    screenshotButton_->setToolTip("Save a screenshot of the window");
    // conf.ini can hide the button; ScreenshotPicture keeps that state.
    screenshotButton_->setVisible(config_.screenshotButtonShown);

    const QColor buttonFace = palette().color(QPalette::Button);
    statusLine_ = ReadOnlyBox<StatusLine>(client, TwipsRect(720, 6240, 6735, 285));
    statusLine_->setObjectName("statusLine");
    statusLine_->setFrame(false);
    SetColours(statusLine_, buttonFace, QColor(128, 128, 128));

    navigator_ = new RecordNavigator(client, shown_, seams_);
    loading_ = new LogLoading(state_, seams_, client);

    // The counter grows to the left as far as its widest text needs; the status line gives way.
    QLineEdit* counter = navigator_->Counter();
    const QRect counterPlace = counter->geometry();
    // Example: if the widest text needs 130 pixels and the counter is 100 wide, grow is 30, so the
    // counter's left edge and the status line's right edge both move 30 to the left.
    const int grow = std::max(0, LineEditWidthFor(counter, kWidestCounter) - counterPlace.width());
    counter->setGeometry(counterPlace.adjusted(-grow, 0, 0, 0));
    statusLine_->setGeometry(statusLine_->geometry().adjusted(0, 0, -grow, 0));
    // While logs are read the progress takes the place of the counter and the scroll bar.
    loading_->Progress()->setGeometry(
        QRect(counter->geometry().topLeft(), navigator_->ScrollBar()->geometry().bottomRight()));
    // The status line takes the width the window gains; the rest of the row keeps to its ends.
    placement_->Add(screenshotButton_, Anchor::Left | Anchor::Bottom);
    placement_->Add(statusLine_, Anchor::Left | Anchor::Right | Anchor::Bottom);
    for (QWidget* atRight :
         {static_cast<QWidget*>(counter), static_cast<QWidget*>(navigator_->ScrollBar()),
          static_cast<QWidget*>(loading_->Progress())}) {
        placement_->Add(atRight, Anchor::Right | Anchor::Bottom);
    }

    // Tab order runs from the last channel button through the chart and its check box to the
    // bottom row.
    QWidget::setTabOrder(panel_->LastChannelButton(), chart_->Chart());
    QWidget::setTabOrder(chart_->Chart(), chart_->BarsCheckBox());
    QWidget::setTabOrder(chart_->BarsCheckBox(), screenshotButton_);
    QWidget::setTabOrder(screenshotButton_, loading_->Progress()->CancelButton());
    QWidget::setTabOrder(loading_->Progress()->CancelButton(), navigator_->ScrollBar());
}

void MainWindow::BuildMenus() {
    QMenu* fileMenu = menuBar()->addMenu("&File");
    fileMenu->setObjectName("fileMenu");
    fileMenu->addAction(loading_->OpenAction());
#if TARVOLIN_WINDOW_ARCHIVE
    fileMenu->addAction(archive_->OpenAction());
    fileMenu->addAction(archive_->AddLogsAction());
#endif
    fileMenu->addAction(live_->ReceiveAction());
    fileMenu->addAction(live_->StopAction());
    fileMenu->addAction(chart_->SaveChartAction());
    fileMenu->addSeparator();
    fileMenu->addAction(loading_->MergeAction());
    fileMenu->addAction(forwarding_->ChooseAction());
    fileMenu->addAction(forwarding_->StopAction());
    fileMenu->addAction(limits_->ChooseAction());
    fileMenu->addSeparator();
    exitAction_ = fileMenu->addAction("E&xit", this, &MainWindow::Exit);
    exitAction_->setObjectName("exitAction");
    QMenu* tlmFileMenu = menuBar()->addMenu("&TLM File");
    tlmFileMenu->setObjectName("tlmFileMenu");
    tlmFileMenu->addAction(exports_->CsvAction());
    tlmFileMenu->addAction(exports_->TlmAction());
    tlmFileMenu->addAction(exports_->HexAction());
    QMenu* viewMenu = menuBar()->addMenu("&View");
    viewMenu->setObjectName("viewMenu");
    viewMenu->addAction(navigator_->GoToAction());
    chart_->AddViewActions(viewMenu);
    QAction* violations =
        viewMenu->addAction("Limit &Violations", this, &MainWindow::ShowLimitViolations);
    violations->setObjectName("limitViolationsAction");
    viewMenu->addAction(messages_->ShowAction());
    // Info is an action on the menu bar itself, not inside a menu.
    infoAction_ = menuBar()->addAction("&Info", this, &MainWindow::ShowInfo);
    infoAction_->setObjectName("infoAction");

    // What is loaded, in the right half of the menu bar, clear of the menus. Placed by the
    // window, not as the menu bar's corner widget: the menu bar sizes that once, by its hint.
    loadedLogsLabel_ = new QLabel(menuBar());
    loadedLogsLabel_->setObjectName("loadedLogsLabel");
    loadedLogsLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    loadedLogsLabel_->setContentsMargins(0, 0, Px(120), 0);
    // Until the window is laid out, the menu bar is as wide as the client area.
    loadedLogsLabel_->setGeometry(
        PlaceOfLoadedLogs({centralWidget()->width(), menuBar()->sizeHint().height()}));
    // Lets eventFilter follow the menu bar's real width once the window is laid out.
    menuBar()->installEventFilter(this);
}

void MainWindow::ConnectParts() {
    // The parts' status texts go through SetStatus, so each one reaches both the status line and
    // the messages view.
    const auto say = [this](const std::string& text, const std::string& path) {
        SetStatus(text, path);
    };
    connect(panel_, &RecordPanel::ChannelChosen, this, &MainWindow::SelectChannel);
    connect(panel_, &RecordPanel::ChannelToggled, this, &MainWindow::ToggleChannel);
    chart_->ForwardKeysTo(navigator_->ScrollBar());
    connect(chart_, &ChartView::RecordClicked, navigator_, &RecordNavigator::SetSlot);
    connect(chart_, &ChartView::Message, this, say);
    connect(navigator_, &RecordNavigator::SlotChanged, this, [this] {
        // A slot past the last record is ignored; otherwise the record is shown and the live
        // status is updated.
        if (navigator_->Slot() > shown_.RecordCount()) {
            return;
        }
        ShowRecord();
        live_->ShowStatus(); // the newer records the view no longer follows
    });
    connect(navigator_, &RecordNavigator::Message, this, say);
    connect(navigator_, &RecordNavigator::WentTo, chart_, &ChartView::BringCursorIntoView);
    connect(screenshotButton_, &QPushButton::clicked, screenshot_, &Screenshot::Save);
    connect(screenshot_, &Screenshot::Message, this, say);
    connect(exports_, &FileExports::Message, this, say);

    connect(loading_->OpenAction(), &QAction::triggered, this, &MainWindow::OpenLogsFromDialog);
    connect(loading_, &LogLoading::Started, this, &MainWindow::OnLoadStarted);
    connect(loading_, &LogLoading::Message, this, say);
    connect(loading_, &LogLoading::LogShown, this, &MainWindow::OnLogShown);
    connect(loading_, &LogLoading::Finished, this, &MainWindow::OnLoadFinished);

    connect(forwarding_, &ForwardingController::Message, this, say);
    connect(limits_, &LimitsController::Message, this, say);
    connect(limits_, &LimitsController::AlarmStarted, liveStatusBar_, &LiveStatusBar::ShowAlarm);
    connect(limits_, &LimitsController::LimitsChanged, this, &MainWindow::OnLimitsChanged);
    connect(forwarding_, &ForwardingController::ForwarderChanged, live_, &LiveView::SetForwarder);
    connect(forwarding_, &ForwardingController::LiveTextChanged, this,
            [this] { live_->SetForwardingText(forwarding_->LiveText()); });

    connect(live_->ReceiveAction(), &QAction::triggered, this, &MainWindow::ReceiveLive);
    connect(live_, &LiveView::Started, this, &MainWindow::OnLiveStarted);
    connect(live_, &LiveView::RecordsArrived, this, &MainWindow::OnLiveRecords);
    connect(live_, &LiveView::ChartDue, this,
            [this] { chart_->Redraw(shown_, panel_->ChosenChannel()); });
    connect(live_, &LiveView::Status, this,
            [this](const QString& text) { SetStatus(text.toStdString()); });
    connect(live_, &LiveView::Fields, liveStatusBar_, &LiveStatusBar::Show);
    connect(live_, &LiveView::Ended, this, &MainWindow::OnLiveEnded);
    // LiveView learns how many records lie after the one shown: 50 records with slot 47 gives 3.
    live_->SetNewerRecords([this] { return shown_.RecordCount() - navigator_->Slot(); });
}

// Each message also goes to the messages view, stamped with NowMs().
void MainWindow::SetStatus(const std::string& text, const std::string& path) {
    statusLine_->ShowMessage(QString::fromStdString(text), QString::fromStdString(path));
    messages_->Add(QString::fromStdString(text), NowMs());
}

// True while the archive, when built in, or the log loader is busy.
bool MainWindow::Loading() const {
#if TARVOLIN_WINDOW_ARCHIVE
    if (archive_->Loading()) {
        return true;
    }
#endif
    return loading_->Running();
}

// The loop enables HexAction along with the rest, and the line after it overrides that for archive
// ranges, so the order matters.
void MainWindow::EnableTableCommands(bool enabled) {
    for (QAction* action :
         {loading_->OpenAction(), exports_->CsvAction(), exports_->TlmAction(),
          exports_->HexAction(), navigator_->GoToAction(), live_->ReceiveAction()}) {
        action->setEnabled(enabled);
    }
    // The frames of an archive's range are not in the frame list: the tool writes its HEX file.
    exports_->HexAction()->setEnabled(enabled && !archiveShown_);
#if TARVOLIN_WINDOW_ARCHIVE
    archive_->OpenAction()->setEnabled(enabled);
    archive_->AddLogsAction()->setEnabled(enabled);
#endif
    screenshotButton_->setEnabled(enabled);
}

void MainWindow::OpenLogsFromDialog() {
    // No value means nothing is opened.
    if (const std::optional<QStringList> paths = loading_->Choose()) {
        OpenChosenLogs(*paths);
    }
}

void MainWindow::OpenChosenLogs(const QStringList& paths) {
    // Refused while a load runs, for an empty list, or when live_->StopFirst returns false.
    if (Loading() || paths.isEmpty() || !live_->StopFirst("open the chosen logs")) {
        return;
    }
    // A log table replaces any archive range before the load starts.
    UseLogTable();
    // Only while forwarding is on are the frames kept: they cost memory.
    loading_->Open(paths, forwarding_->Enabled());
}

void MainWindow::OpenLogsWhenShown(const QStringList& paths) {
    // The paths are copied into the callback, which runs once the window is shown.
    RunWhenShown(this, [this, paths] { OpenChosenLogs(paths); });
}

void MainWindow::ReceiveLive() {
    if (const std::optional<LiveView::Source> source = live_->Choose()) {
        StartLive(source->target, source->recordingFolder);
    }
}

void MainWindow::StartLiveWhenShown(const LinkTarget& target) {
    // The folder is read now, and the session starts once the window is shown.
    const QString folder = live_->RememberedRecordingFolder();
    RunWhenShown(this, [this, target, folder] { StartLive(target, folder); });
}

void MainWindow::StartLive(const LinkTarget& target, const QString& recordingFolder) {
    if (Loading()) {
        return;
    }
    UseLogTable();
    // The merge action's check state and the current forwarder are taken at the moment of
    // starting.
    live_->Start({target, recordingFolder}, loading_->MergeAction()->isChecked(),
                 forwarding_->Forwarder());
}

void MainWindow::StopLive() {
    live_->Stop();
}

const LiveSession* MainWindow::CurrentLiveSession() const {
    return live_->Session();
}

void MainWindow::UseLogTable() {
    archiveShown_ = false;
    // The capacity is set only when it differs from kMaxRecords.
    if (state_.records.Capacity() != kMaxRecords) {
        state_.records.SetCapacity(kMaxRecords);
    }
}

#if !TARVOLIN_WINDOW_ARCHIVE
// Without the archive build, there is nothing to add.
void MainWindow::BuildArchive(QWidget* /*client*/) {}
#endif

// The info dialog is a separate top-level window, so it is closed explicitly before quitting.
void MainWindow::Exit() {
    if (infoDialog_) {
        infoDialog_->close();
    }
    close();
    QApplication::quit();
}

QWidget* MainWindow::CurrentMessagesDialog() const {
    return messages_->Dialog();
}

InfoDialog* MainWindow::CurrentInfoDialog() const {
    return infoDialog_;
}

void MainWindow::ShowInfo() {
    // Only one dialog at a time: choosing Info again raises the open one.
    if (!infoDialog_) {
        infoDialog_ = new InfoDialog(this);
    }
    infoDialog_->show();
    infoDialog_->raise();
    infoDialog_->activateWindow();
}

QImage MainWindow::ScreenshotPicture() {
    // The check box and the button itself are left out of the picture.
    const bool buttonHidden = screenshotButton_->isHidden(); // conf.ini may hide it
    // The check box and the button come back after the grab; the button only if conf.ini had not
    // hidden it.
    chart_->SetBarsCheckBoxShown(false);
    screenshotButton_->hide();
    QImage picture = centralWidget()->grab().toImage();
    chart_->SetBarsCheckBoxShown(true);
    screenshotButton_->setHidden(buttonHidden);
    return picture;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Geometry is saved before anything is stopped.
    RememberGeometry();
    loading_->Abort(); // nobody sees the rest of a load
#if TARVOLIN_WINDOW_ARCHIVE
    archive_->Abort();
#endif
    live_->Stop(); // the recording is closed whole
    QMainWindow::closeEvent(event);
}

// Drag enter, drag move and drop all use this test, so the three agree.
bool MainWindow::TakesDrop(const QDropEvent& event) const {
    const QList<QUrl> urls = event.mimeData()->urls();
    const bool allLocal =
        !urls.isEmpty() &&
        std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    // Logs are only ever copied: a move would let the file manager delete the user's log. While
    // logs are read the window takes no further logs.
    return allLocal && event.possibleActions().testFlag(Qt::CopyAction) && !Loading();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (TakesDrop(*event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (TakesDrop(*event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        // The move is refused explicitly, because a load may start while the drag hovers.
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    // Checked again at the drop, since a load may have begun after the drag entered.
    if (!TakesDrop(*event)) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths.push_back(url.toLocalFile());
    }
    // The drop is reported as a copy before the logs are opened.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    OpenChosenLogs(paths);
}

} // namespace tarvolin
