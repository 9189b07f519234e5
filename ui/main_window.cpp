#include "ui/main_window.h"

#include "app/decimal_separator.h"
#include "core/channels.h"
#include "export/export_commands.h"
#include "ui/channel_chart.h"
#include "ui/info_dialog.h"
#include "ui/qt_helpers.h"
#include "ui/satellite_picture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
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
#include <QScrollBar>

namespace tarvolin {
namespace {

QRect TwipsRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

QFont SansFont(double points, bool bold = false) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

QLineEdit* ReadOnlyBox(QWidget* parent, const QRect& place) {
    auto* box = new QLineEdit(parent);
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

MainWindow::MainWindow(UiSeams seams, QWidget* parent)
    : QMainWindow(parent), seams_(std::move(seams)) {
    setWindowTitle("Tarvolin Telemetry Decoder (QR5TV) ");
    setWindowIcon(SatelliteIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(SansFont(8.25));
    setAcceptDrops(true);
    BuildControls();
    BuildMenus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    StartUp();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = sizeHint();
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

MainWindow::~MainWindow() {
    if (info_) {
        info_->close();
    }
}

void MainWindow::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName("clientArea");
    client->setFixedSize(Px(10305), Px(6675));
    setCentralWidget(client);

    Frame2 = new QGroupBox("Whole Orbit Data", client);
    Frame2->setObjectName("recordGroup");
    Frame2->setGeometry(TwipsRect(120, 120, 10095, 1215));
    Frame2->setFont(SansFont(8.25, true));
    auto* channelGroup = new QButtonGroup(this);
    channelGroup->setObjectName("channelButtonGroup");
    for (int i = 0; i < kChannelCount; ++i) {
        const int row = i / 3;
        const int column = i % 3;
        const int top = 360 + 240 * row;
        const Channel& channel = ChannelTable[static_cast<std::size_t>(i)];
        auto* option = new QRadioButton(Qs(channel.name), Frame2);
        option->setObjectName(QString("channelButton%1").arg(i));
        option->setGeometry(TwipsRect(120 + 3360 * column, top, 1815, 255));
        option->setFont(SansFont(8.25));
        channelGroup->addButton(option, i);
        Option1[static_cast<std::size_t>(i)] = option;
        QLineEdit* box = ReadOnlyBox(Frame2, TwipsRect(2040 + 3360 * column, top, 735, 285));
        box->setObjectName(QString("valueBox%1").arg(i));
        box->setFont(SansFont(8.25));
        SetColours(box, Qt::white, Qt::black);
        Text1[static_cast<std::size_t>(i)] = box;
        QLabel* unit = Label(Frame2, TwipsRect(2880 + 3360 * column, top + 30, 375, 255));
        unit->setObjectName(QString("unitLabel%1").arg(i));
        unit->setFont(SansFont(8.25));
        unit->setText(Qs(channel.unit));
        Label2[static_cast<std::size_t>(i)] = unit;
    }
    connect(channelGroup, &QButtonGroup::idClicked, this, &MainWindow::SelectChannel);

    Label3 = Label(client, TwipsRect(120, 1440, 5295, 255));
    Label3->setObjectName("timeSpanLabel");
    Label3->setFont(SansFont(8.25, true));
    SetColours(Label3, palette().color(QPalette::Window), Qt::black);
    Label6 = Label(client, TwipsRect(5520, 1440, 1935, 255));
    Label6->setObjectName("callSignsLabel");
    SetColours(Label6, palette().color(QPalette::Window), QColor(0, 0, 128));
    Label1 = Label(client, TwipsRect(7680, 1440, 2415, 255));
    Label1->setObjectName("recordTimeLabel");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Frame1 = new QGroupBox(client);
    Frame1->setObjectName("chartGroup");
    Frame1->setGeometry(TwipsRect(120, 1800, 10095, 4335));
    Frame1->setFont(SansFont(9.75, true));
    MSChart1 = new ChannelChart(Frame1);
    MSChart1->setObjectName("chart");
    MSChart1->setGeometry(TwipsRect(120, 240, 9855, 3975));
    MSChart1->setFont(SansFont(8.25));
    Check1 = new QCheckBox("B", Frame1);
    Check1->setObjectName("barsCheckBox");
    // A little wider than laid out, so the caption is not cut by the larger indicator here.
    Check1->setGeometry(TwipsRect(9600, 3960, 375, 255).adjusted(-6, 0, 2, 0));
    Check1->setFont(SansFont(8.25));
    Check1->setChecked(true);
    Check1->setToolTip("Bars when checked, a line when not");
    connect(Check1, &QCheckBox::clicked, this,
            [this] { MSChart1->SetBarChart(Check1->isChecked()); });

    Command1 = new QPushButton("S", client);
    Command1->setObjectName("screenshotButton");
    Command1->setGeometry(TwipsRect(120, 6240, 495, 315));
    Command1->setToolTip("Save a screenshot of the window");
    connect(Command1, &QPushButton::clicked, this, &MainWindow::Command1Clicked);

    const QColor buttonFace = palette().color(QPalette::Button);
    Text4 = ReadOnlyBox(client, TwipsRect(720, 6240, 6735, 285));
    Text4->setObjectName("statusLine");
    Text4->setFrame(false);
    SetColours(Text4, buttonFace, QColor(128, 128, 128));
    Text2 = ReadOnlyBox(client, TwipsRect(7680, 6240, 975, 285));
    Text2->setObjectName("recordCounter");
    Text2->setFrame(false);
    Text2->setAlignment(Qt::AlignRight);
    SetColours(Text2, buttonFace, palette().color(QPalette::WindowText));

    HScroll1 = new QScrollBar(Qt::Horizontal, client);
    HScroll1->setObjectName("recordScrollBar");
    HScroll1->setGeometry(TwipsRect(8880, 6240, 1335, 375));
    HScroll1->setRange(1, 1);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    HScroll1->setTracking(false);              // the view follows the thumb once it is released
    HScroll1->setFocusPolicy(Qt::StrongFocus); // arrow keys step through the records
    HScroll1->setEnabled(false);
    connect(HScroll1, &QScrollBar::valueChanged, this, &MainWindow::HScroll1Changed);
}

void MainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("fileMenu");
    MenuFileOpen = file->addAction("&Open Kissfile", this, &MainWindow::MenuFileOpenClicked);
    MenuFileExit = file->addAction("E&xit", this, &MainWindow::MenuFileExitClicked);
    QMenu* tlm = menuBar()->addMenu("&TLM File");
    tlm->setObjectName("tlmFileMenu");
    WriteCSVFile = tlm->addAction("Write &CSV File", this, &MainWindow::WriteCSVFileClicked);
    WriteTLMFile = tlm->addAction("Write T&LM File", this, &MainWindow::WriteTLMFileClicked);
    MnuWriteHexFile = tlm->addAction("Write &HEX File (upload mission website)", this,
                                     &MainWindow::MnuWriteHexFileClicked);
    MnuInfo = menuBar()->addAction("&Info", this, &MainWindow::MnuInfoClicked);
    MenuFileOpen->setObjectName("openAction");
    MenuFileExit->setObjectName("exitAction");
    WriteCSVFile->setObjectName("writeCsvAction");
    WriteTLMFile->setObjectName("writeTlmAction");
    MnuWriteHexFile->setObjectName("writeHexAction");
    MnuInfo->setObjectName("infoAction");
}

void MainWindow::StartUp() {
    InitChannels(state_);
    separator_ = SystemDecimalSeparator();
    MSChart1->SetDecimalSeparator(separator_);
    config_.imagePath = seams_.programFolder.toStdString() + "/";
    ReadConfig(seams_.programFolder.toStdString() + "/conf.ini", config_);
    Command1->setVisible(config_.screenshotButtonShown);
}

void MainWindow::SetStatus(const std::string& text) {
    Text4->setText(QString::fromStdString(text));
}

void MainWindow::MenuFileExitClicked() {
    exitRequested_ = true;
    if (info_) {
        info_->close();
    }
    close();
    QApplication::quit();
}

void MainWindow::WriteCSVFileClicked() {
    SetStatus(tarvolin::WriteCSVFile(state_, separator_).status);
}

void MainWindow::WriteTLMFileClicked() {
    // The report shows what the record view shows.
    RecordTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = Text1[i]->text().toStdString();
    }
    SetStatus(tarvolin::WriteTLMFile(state_, texts).status);
}

void MainWindow::MnuWriteHexFileClicked() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(WriteHEXFile(state_).status);
    QApplication::restoreOverrideCursor();
}

InfoDialog* MainWindow::InfoWindow() const {
    return info_;
}

void MainWindow::MnuInfoClicked() {
    if (!info_) {
        info_ = new InfoDialog(this);
    }
    info_->show();
    info_->raise();
    info_->activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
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
    OpenChosenLogs(paths);
}

} // namespace tarvolin
