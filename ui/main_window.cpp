/*
 * Builds the program's main window: a fixed-size client area whose controls sit at absolute
 * places, the File, TLM File, View and Info menus, and the connections between them. The
 * constructor runs BuildControls, then BuildMenus, then StartUp, and centres the window on the
 * primary screen. Each export command first passes through HoldWhileReading, so a command chosen
 * while a log is being read waits, and reports its outcome through SetStatus. While a live session
 * runs, SetStatus brings the live counts back once a command's message has stood long enough.
 * Closing stops live reception, and local files dropped on the window open as one Open command
 * would.
 */
#include "ui/main_window.h"

#include "core/channels.h"
#include "export/export_commands.h"
#include "live/live_session.h"
#include "platform/decimal_separator.h"
#include "ui/channel_chart.h"
#include "ui/info_dialog.h"
#include "ui/load_progress.h"
#include "ui/qt_helpers.h"
#include "ui/record_scroll_bar.h"
#include "ui/satellite_picture.h"
#include "ui/status_line.h"
#include "ui/text_fit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

namespace tarvolin {
namespace {

// Passes each of the four numbers through Px, so every layout number in this file is in Px's input
// unit, not in pixels.
QRect TwipsRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

// Both a family name and the SansSerif style hint are given, so Qt can fall back to the platform's
// sans-serif face when no font of that name exists.
QFont SansFont(double points, bool bold = false) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Sets both the Base/Text and the Window/WindowText roles, so one call serves line edits, which
// paint with Base and Text, and labels, which use Window and WindowText.
void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

// The widest texts the record view shows: a value of four digits and two decimals with its sign,
// and the counter of a full table.
const QString kWidestValue = "-8888.88";
// Both %1 markers take kMaxRecords, so this text is as long as the counter of a full table can
// get.
const QString kWidestCounter = QString("#%1 / %1").arg(kMaxRecords);
constexpr double kSmallestValuePoints = 6.0;

// Settings key under which the Merge duplicates check state is written and then read back at the
// next start.
const QString kMergeDuplicatesKey = "mergeDuplicates";

// Defaults to QLineEdit but is also used with StatusLine, which must offer the same setReadOnly
// and setFocusPolicy calls; the parent owns the new box.
template <typename Box = QLineEdit> Box* ReadOnlyBox(QWidget* parent, const QRect& place) {
    auto* box = new Box(parent);
    box->setGeometry(place);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus); // its text can be selected and copied
    return box;
}

QLabel* Label(QWidget* parent, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    return label;
}

} // namespace

// seams_ is filled before the body runs, because BuildMenus and StartUp both read it.
MainWindow::MainWindow(UiSeams seams, QWidget* parent)
    : QMainWindow(parent), seams_(std::move(seams)) {
    setWindowTitle("Tarvolin Telemetry Decoder (QR5TV) ");
    setWindowIcon(SatelliteIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Set before any child exists, so controls that get no font of their own inherit this one.
    setFont(SansFont(8.25));
    setAcceptDrops(true);
    BuildControls();
    // Must follow BuildControls: the loaded-logs label is sized from the central widget's width.
    BuildMenus();
    // With the client area of fixed size, this locks the window to its layout's size, so it cannot
    // be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Needs chart_ and screenshotButton_, so it runs after the controls exist.
    StartUp();
    // Uses the size hint because the window is not shown yet; with no primary screen the window
    // keeps the place Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = sizeHint();
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

// Stops live reception first; infoDialog_ is a QPointer, so it is null if the dialog has already
// been deleted.
MainWindow::~MainWindow() {
    StopLive();
    if (infoDialog_) {
        infoDialog_->close();
    }
}

void MainWindow::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName("clientArea");
    // A fixed size keeps every absolute geometry below in place.
    client->setFixedSize(Px(10305), Px(6675));
    setCentralWidget(client);

    recordGroup_ = new QGroupBox("Whole Orbit Data", client);
    recordGroup_->setObjectName("recordGroup");
    recordGroup_->setGeometry(TwipsRect(120, 120, 10095, 1215));
    recordGroup_->setFont(SansFont(8.25, true));
    auto* channelButtonGroup = new QButtonGroup(this);
    channelButtonGroup->setObjectName("channelButtonGroup");
    // Three channels to a row: channel 4 gets row 1 and column 1, so its top is 360 + 240 = 600
    // and its button's left is 120 + 3360 = 3480; its box and unit label keep the same offsets
    // within that column.
    for (int i = 0; i < kChannelCount; ++i) {
        const int row = i / 3;
        const int column = i % 3;
        const int top = 360 + 240 * row;
        const Channel& channel = kChannelTable[static_cast<std::size_t>(i)];
        auto* button = new QRadioButton(Qs(channel.name), recordGroup_);
        button->setObjectName(QString("channelButton%1").arg(i));
        button->setGeometry(TwipsRect(120 + 3360 * column, top, 1815, 255));
        button->setFont(SansFont(8.25));
        // The button's id is the channel index, which idClicked hands to SelectChannel.
        channelButtonGroup->addButton(button, i);
        channelButtons_[static_cast<std::size_t>(i)] = button;
        QLineEdit* box = ReadOnlyBox(recordGroup_, TwipsRect(2040 + 3360 * column, top, 735, 285));
        box->setObjectName(QString("valueBox%1").arg(i));
        box->setFont(SansFont(8.25));
        SetColours(box, Qt::white, Qt::black);
        valueBoxes_[static_cast<std::size_t>(i)] = box;
        QLabel* unit = Label(recordGroup_, TwipsRect(2880 + 3360 * column, top + 30, 375, 255));
        unit->setObjectName(QString("unitLabel%1").arg(i));
        unit->setFont(SansFont(8.25));
        unit->setText(Qs(channel.unit));
        unitLabels_[static_cast<std::size_t>(i)] = unit;
    }
    connect(channelButtonGroup, &QButtonGroup::idClicked, this, &MainWindow::SelectChannel);

    timeSpanLabel_ = Label(client, TwipsRect(120, 1440, 5295, 255));
    timeSpanLabel_->setObjectName("timeSpanLabel");
    timeSpanLabel_->setFont(SansFont(8.25, true));
    // The background comes from the window palette as it stands here, so only the text colour
    // differs from the window.
    SetColours(timeSpanLabel_, palette().color(QPalette::Window), Qt::black);
    callSignsLabel_ = Label(client, TwipsRect(5520, 1440, 1935, 255));
    callSignsLabel_->setObjectName("callSignsLabel");
    SetColours(callSignsLabel_, palette().color(QPalette::Window), QColor(0, 0, 128));
    recordTimeLabel_ = Label(client, TwipsRect(7680, 1440, 2415, 255));
    recordTimeLabel_->setObjectName("recordTimeLabel");
    recordTimeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    chartGroup_ = new QGroupBox(client);
    chartGroup_->setObjectName("chartGroup");
    chartGroup_->setGeometry(TwipsRect(120, 1800, 10095, 4335));
    chartGroup_->setFont(SansFont(9.75, true));
    chart_ = new ChannelChart(chartGroup_);
    chart_->setObjectName("chart");
    chart_->setGeometry(TwipsRect(120, 240, 9855, 3975));
    chart_->setFont(SansFont(8.25));
    // When the record on view was received: at the right of the frame's top line, above the
    // chart and clear of the caption at the left; the label breaks the line as the caption does.
    const QRect chartPlace = chart_->geometry();
    // right() is one less than left plus width, hence the +1: the label ends exactly where the
    // chart ends, and its height is the strip above the chart.
    receptionTimeLabel_ =
        Label(chartGroup_, QRect(chartPlace.right() - Px(3360) + 1, 0, Px(3360), chartPlace.top()));
    receptionTimeLabel_->setObjectName("receptionTimeLabel");
    receptionTimeLabel_->setFont(SansFont(8.25));
    receptionTimeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    receptionTimeLabel_->setAutoFillBackground(true);
    receptionTimeLabel_->setContentsMargins(Px(60), 0, Px(60), 0);
    // Hidden until a reception time is given to it.
    receptionTimeLabel_->hide();
    barsCheckBox_ = new QCheckBox("B", chartGroup_);
    barsCheckBox_->setObjectName("barsCheckBox");
    // A little wider than laid out, so the caption is not cut by the larger indicator here.
    barsCheckBox_->setGeometry(TwipsRect(9600, 3960, 375, 255).adjusted(-6, 0, 2, 0));
    barsCheckBox_->setFont(SansFont(8.25));
    barsCheckBox_->setChecked(true);
    barsCheckBox_->setToolTip("Bars when checked, a line when not");
    // Connected to clicked, which only user clicks emit, so the setChecked call above does not
    // reach the chart.
    connect(barsCheckBox_, &QCheckBox::clicked, this,
            [this] { chart_->SetBarChart(barsCheckBox_->isChecked()); });

    screenshotButton_ = new QPushButton("S", client);
    screenshotButton_->setObjectName("screenshotButton");
    screenshotButton_->setGeometry(TwipsRect(120, 6240, 495, 315));
    screenshotButton_->setToolTip("Save a screenshot of the window");
    connect(screenshotButton_, &QPushButton::clicked, this, &MainWindow::SaveScreenshot);

    const QColor buttonFace = palette().color(QPalette::Button);
    // StatusLine is made through the same helper, so it is read-only and takes focus only when
    // clicked.
    statusLine_ = ReadOnlyBox<StatusLine>(client, TwipsRect(720, 6240, 6735, 285));
    statusLine_->setObjectName("statusLine");
    statusLine_->setFrame(false);
    SetColours(statusLine_, buttonFace, QColor(128, 128, 128));
    recordCounter_ = ReadOnlyBox(client, TwipsRect(7680, 6240, 975, 285));
    recordCounter_->setObjectName("recordCounter");
    recordCounter_->setFrame(false);
    recordCounter_->setAlignment(Qt::AlignRight);
    SetColours(recordCounter_, buttonFace, palette().color(QPalette::WindowText));

    recordScrollBar_ = new RecordScrollBar(client);
    recordScrollBar_->setObjectName("recordScrollBar");
    recordScrollBar_->setGeometry(TwipsRect(8880, 6240, 1335, 375));
    // A one-position range with the bar disabled leaves it inert while nothing is loaded.
    recordScrollBar_->setRange(1, 1);
    recordScrollBar_->setSingleStep(1);
    recordScrollBar_->setPageStep(1);
    recordScrollBar_->setTracking(false); // the view follows the thumb once it is released
    recordScrollBar_->setEnabled(false);
    // With tracking off, valueChanged fires once when the thumb is released, not for each step of
    // a drag.
    connect(recordScrollBar_, &QScrollBar::valueChanged, this, &MainWindow::OnScrollBarMoved);
    // A chart click moves the scroll bar, and its valueChanged then runs OnScrollBarMoved, so
    // clicks and scrolling share one path; setValue with the current value emits nothing.
    connect(chart_, &ChannelChart::RecordClicked, recordScrollBar_, &QScrollBar::setValue);

    loadProgress_ = new LoadProgress(client);
    loadProgress_->setObjectName("loadProgress");
    loadProgress_->hide();
    // Cancel only raises a flag that the load looks at; nothing is interrupted here.
    connect(loadProgress_, &LoadProgress::CancelRequested, this,
            [this] { cancelRequested_ = true; });

    // Runs once every control exists, because it resizes the counter, the status line and the
    // progress against each other.
    FitRecordView();
    // Keyboard order after the last channel button: bars box, screenshot button, the progress's
    // Cancel button, then the scroll bar.
    QWidget::setTabOrder(channelButtons_.back(), barsCheckBox_);
    QWidget::setTabOrder(barsCheckBox_, screenshotButton_);
    QWidget::setTabOrder(screenshotButton_, loadProgress_->CancelButton());
    QWidget::setTabOrder(loadProgress_->CancelButton(), recordScrollBar_);
}

// The layout was made for a narrower font than the platform's: the values and the counter must
// still show whole.
void MainWindow::FitRecordView() {
    // Every value box in one font, small enough for the widest value of any channel.
    const QFont valueFont =
        FontFitting(valueBoxes_.front()->font(), kWidestValue,
                    LineEditTextRoom(valueBoxes_.front()), kSmallestValuePoints);
    for (QLineEdit* box : valueBoxes_) {
        box->setFont(valueFont);
    }
    // The counter grows to the left as far as its widest text needs; the status line gives way.
    const QRect counter = recordCounter_->geometry();
    // If the widest counter needs 90 pixels and the box is 70 wide, grow is 20: the counter's left
    // edge moves 20 to the left and the status line's right edge 20 with it, so the two never
    // overlap; when the text fits, grow is 0.
    const int grow =
        std::max(0, LineEditWidthFor(recordCounter_, kWidestCounter) - counter.width());
    recordCounter_->setGeometry(counter.adjusted(-grow, 0, 0, 0));
    statusLine_->setGeometry(statusLine_->geometry().adjusted(0, 0, -grow, 0));
    // While logs are read the progress takes the place of the counter and the scroll bar.
    const QRect scrollBar = recordScrollBar_->geometry();
    // Taken from the counter's geometry after it has grown, so this step must come after the
    // resizing above.
    loadProgress_->setGeometry(
        QRect(recordCounter_->geometry().topLeft(), scrollBar.bottomRight()));
}

void MainWindow::BuildMenus() {
    QMenu* fileMenu = menuBar()->addMenu("&File");
    fileMenu->setObjectName("fileMenu");
    openAction_ = fileMenu->addAction("&Open Kissfile", this, &MainWindow::OpenLogsFromDialog);
    receiveLiveAction_ = fileMenu->addAction("Receive &Live…", this, &MainWindow::ReceiveLive);
    receiveLiveAction_->setObjectName("receiveLiveAction");
    stopLiveAction_ = fileMenu->addAction("S&top Live Reception", this, &MainWindow::StopLive);
    stopLiveAction_->setObjectName("stopLiveAction");
    // No session runs at start, so stopping is not offered.
    stopLiveAction_->setEnabled(false);
    fileMenu->addAction("Save &Chart…", this, &MainWindow::SaveChart)
        ->setObjectName("saveChartAction");
    fileMenu->addSeparator();
    // For the logs of several stations that heard the same passes; applies to the next Open.
    mergeDuplicatesAction_ = fileMenu->addAction("&Merge duplicates");
    mergeDuplicatesAction_->setObjectName("mergeDuplicatesAction");
    mergeDuplicatesAction_->setCheckable(true);
    // Without an openSettings seam the choice starts unchecked and is never stored.
    if (seams_.openSettings) {
        mergeDuplicatesAction_->setChecked(
            seams_.openSettings()->value(kMergeDuplicatesKey, false).toBool());
    }
    // Connected after setChecked, so reading the stored choice at start does not write it back.
    connect(mergeDuplicatesAction_, &QAction::toggled, this, &MainWindow::RememberMergeChoice);
    // Sends the frames of each load that carry a reception time to a telemetry server.
    forwardFramesAction_ =
        fileMenu->addAction("&Forward Frames…", this, &MainWindow::ChooseForwarding);
    forwardFramesAction_->setObjectName("forwardFramesAction");
    if (seams_.openSettings) {
        // Forwarding settings stay at their defaults when there is no openSettings seam.
        forwarding_ = ReadForwardingSettings(*seams_.openSettings());
    }
    fileMenu->addSeparator();
    exitAction_ = fileMenu->addAction("E&xit", this, &MainWindow::Exit);
    QMenu* tlmFileMenu = menuBar()->addMenu("&TLM File");
    tlmFileMenu->setObjectName("tlmFileMenu");
    writeCsvAction_ = tlmFileMenu->addAction("Write &CSV File", this, &MainWindow::WriteCsvFile);
    writeTlmAction_ = tlmFileMenu->addAction("Write T&LM File", this, &MainWindow::WriteTlmFile);
    writeHexAction_ = tlmFileMenu->addAction("Write &HEX File (upload mission website)", this,
                                             &MainWindow::WriteHexFile);
    QMenu* viewMenu = menuBar()->addMenu("&View");
    viewMenu->setObjectName("viewMenu");
    goToAction_ = viewMenu->addAction("&Go to Record...", this, &MainWindow::GoToRecord);
    goToAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Info is an action on the menu bar itself, with no menu under it.
    infoAction_ = menuBar()->addAction("&Info", this, &MainWindow::ShowInfo);
    openAction_->setObjectName("openAction");
    exitAction_->setObjectName("exitAction");
    writeCsvAction_->setObjectName("writeCsvAction");
    writeTlmAction_->setObjectName("writeTlmAction");
    writeHexAction_->setObjectName("writeHexAction");
    infoAction_->setObjectName("infoAction");
    goToAction_->setObjectName("goToAction");

    // What is loaded, at the right of the menu bar, in the room the menus leave: the menu bar
    // lays its corner out once, so the label's width is fixed.
    loadedLogsLabel_ = new QLabel(menuBar());
    loadedLogsLabel_->setObjectName("loadedLogsLabel");
    loadedLogsLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    loadedLogsLabel_->setContentsMargins(0, 0, Px(120), 0);
    // Half the central widget's width, which BuildControls has already fixed.
    loadedLogsLabel_->setFixedWidth(centralWidget()->width() / 2);
    menuBar()->setCornerWidget(loadedLogsLabel_, Qt::TopRightCorner);
}

void MainWindow::RememberMergeChoice() const {
    if (seams_.openSettings) {
        seams_.openSettings()->setValue(kMergeDuplicatesKey, mergeDuplicatesAction_->isChecked());
    }
}

void MainWindow::StartUp() {
    // Kept for the exports and handed to the chart, so both write decimals as the system does.
    separator_ = SystemDecimalSeparator();
    chart_->SetDecimalSeparator(separator_);
    // The image path starts as the program folder with a trailing slash and is set before
    // ReadConfig reads conf.ini from that same folder.
    config_.imagePath = seams_.programFolder.toStdString() + "/";
    ReadConfig(seams_.programFolder.toStdString() + "/conf.ini", config_);
    // The screenshot button shows only when the configuration asks for it.
    screenshotButton_->setVisible(config_.screenshotButtonShown);
}

void MainWindow::SetStatus(const std::string& text, const std::string& path) {
    statusLine_->ShowMessage(QString::fromStdString(text), QString::fromStdString(path));
    if (live_) {
        // Marks when the message appeared; the extra 50 ms on the single shot lets
        // kCommandMessageMs pass before ShowLiveStatus runs.
        sinceCommandMessage_.start();
        // The live counts come back once the message has been seen, even with no frame arriving.
        QTimer::singleShot(kCommandMessageMs + 50, this, [this] { ShowLiveStatus(); });
    }
}

void MainWindow::Exit() {
    // Set before close, so closeEvent and a load in progress see that the program is ending.
    exitRequested_ = true;
    if (infoDialog_) {
        infoDialog_->close();
    }
    close();
    // Called as well as close, so the application ends even if other top-level windows are still
    // open.
    QApplication::quit();
}

void MainWindow::WriteCsvFile() {
    // While a log is being read, the command is queued and this returns; otherwise the export runs
    // now on the records in hand.
    if (HoldWhileReading(&MainWindow::WriteCsvFile)) {
        return;
    }
    // The tarvolin:: qualifier is needed: unqualified, the name would find this member function.
    const ExportOutcome outcome = tarvolin::WriteCsvFile(state_.records, state_.currentLogPath,
                                                         state_.logFilesRead, separator_);
    SetStatus(outcome.status, outcome.path);
}

void MainWindow::WriteTlmFile() {
    if (HoldWhileReading(&MainWindow::WriteTlmFile)) {
        return;
    }
    // The report shows what the record view shows.
    RecordTexts texts;
    // RecordTexts and valueBoxes_ share the channel index, so the report keeps channel order.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = valueBoxes_[i]->text().toStdString();
    }
    const ExportOutcome outcome =
        tarvolin::WriteTlmFile(texts, state_.currentLogPath, state_.logFilesRead);
    SetStatus(outcome.status, outcome.path);
}

void MainWindow::WriteHexFile() {
    if (HoldWhileReading(&MainWindow::WriteHexFile)) {
        return;
    }
    // The wait cursor covers the write, which blocks; it is restored before the status is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportOutcome outcome =
        tarvolin::WriteHexFile(state_.frameLines, state_.currentLogPath, state_.logFilesRead);
    QApplication::restoreOverrideCursor();
    SetStatus(outcome.status, outcome.path);
}

InfoDialog* MainWindow::CurrentInfoDialog() const {
    return infoDialog_;
}

void MainWindow::ShowInfo() {
    // One dialog is kept and reused; once it has been deleted the QPointer reads null and a new
    // one is made.
    if (!infoDialog_) {
        infoDialog_ = new InfoDialog(this);
    }
    infoDialog_->show();
    infoDialog_->raise();
    infoDialog_->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    exitRequested_ = exitRequested_ || loading_; // nobody sees the rest of a load
    StopLive();                                  // the recording is closed whole
    QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Accepts only when there is at least one URL and every URL is a local file, so a drop with a
    // remote URL in it is refused.
    const bool allLocal =
        !urls.isEmpty() &&
        std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (allLocal) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths.push_back(url.toLocalFile());
    }
    event->acceptProposedAction();
    // The local paths go through the same path as the command line.
    OpenChosenLogs(paths);
}

} // namespace tarvolin
