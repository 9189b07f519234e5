// Drives the real main window on the offscreen platform.
#include "app/http_test_server.h"
#include "core/channels.h"
#include "core/kiss_writer.h"
#include "core/mission_time.h"
#include "core/time_text.h"
#include "live/sids_request.h"
#include "test_support.h"
#include "ui/channel_chart.h"
#include "ui/find_part.h"
#include "ui/forward_dialog.h"
#include "ui/info_dialog.h"
#include "ui/main_window.h"
#include "ui/memory_secret_store.h"
#include "ui/qt_helpers.h"
#include "ui/status_line.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tarvolin;
using testing::Find;

namespace {

// The keychain of a test: one store that every window of the test reaches, as the system's
// keychain outlives a run of the program.
class SharedKeychain : public SecretStore {
  public:
    explicit SharedKeychain(std::shared_ptr<MemorySecretStore> store) : store_(std::move(store)) {}
    void Read(const QString& key, Answered answered) override {
        store_->Read(key, std::move(answered));
    }
    void Write(const QString& key, const QString& secret, Answered answered) override {
        store_->Write(key, secret, std::move(answered));
    }
    void Remove(const QString& key, Answered answered) override {
        store_->Remove(key, std::move(answered));
    }

  private:
    std::shared_ptr<MemorySecretStore> store_;
};

struct Recorder {
    std::shared_ptr<MemorySecretStore> keychain = std::make_shared<MemorySecretStore>();
    LogChoice nextChoice;
    int dialogs = 0;
    QStringList messages; // "title|text"
    QStringList launches; // "program arguments..."
    bool converterStarts = true;
    std::optional<QString> nextAnswer; // what the user types when asked, empty for Cancel
    QStringList questions;             // "title|proposed text"
    std::optional<ForwardingSettings> nextForwarding; // empty for Cancel
    QList<ForwardingSettings> forwardingOffered;      // the settings each dialog started from
};

UiSeams SeamsFor(Recorder& recorder, const QString& programFolder) {
    UiSeams seams;
    seams.chooseLogs = [&recorder](QWidget*) {
        ++recorder.dialogs;
        return recorder.nextChoice;
    };
    seams.startDetached = [&recorder](const QString& program, const QStringList& arguments) {
        recorder.launches.push_back(program + " " + arguments.join(' '));
        return recorder.converterStarts;
    };
    seams.showMessage = [&recorder](QWidget*, const QString& title, const QString& text,
                                    QMessageBox::Icon) {
        recorder.messages.push_back(title + "|" + text);
    };
    seams.askText = [&recorder](QWidget*, const QString& title, const QString&,
                                const QString& text) {
        recorder.questions.push_back(title + "|" + text);
        return recorder.nextAnswer;
    };
    seams.openSettings = [programFolder] {
        return std::make_unique<QSettings>(programFolder + "/settings.ini", QSettings::IniFormat);
    };
    seams.chooseForwarding = [&recorder](QWidget*, const ForwardingSettings& current,
                                         const QString&) {
        recorder.forwardingOffered.push_back(current);
        return recorder.nextForwarding;
    };
    seams.openSecretStore = [keychain = recorder.keychain] {
        return std::make_unique<SharedKeychain>(keychain);
    };
    seams.forwardRetry = {2, std::chrono::milliseconds(10), std::chrono::milliseconds(10000)};
    seams.programFolder = programFolder;
    return seams;
}

// A log of whole-orbit-data frames, one per first-sample time, all samples with this mode.
void WriteLog(const std::string& path, std::initializer_list<std::uint32_t> times,
              std::uint8_t mode = 1) {
    testing::Bytes log;
    int sequence = 1;
    for (const std::uint32_t time : times) {
        samples::WodSample sample = testing::kExampleSample;
        sample.mode = mode;
        AppendKissFrame(log, testing::WodContent(sequence++, time, sample));
    }
    testing::WriteBytes(path, log);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QColor BoxColour(const QLineEdit* box) {
    return box->palette().color(QPalette::Base);
}

// The value boxes' colours while the channel's box is highlighted.
QList<QColor> HighlightedAt(int channel) {
    QList<QColor> colours(kChannelCount, QColor(Qt::white));
    colours[channel] = QColor(255, 255, 192);
    return colours;
}

// Whether a line edit shows its whole text, neither end scrolled out of sight.
bool ShowsWholeText(QLineEdit* box) {
    box->grab(); // painting places the text as the box shows it
    const int middle = box->height() / 2;
    return box->cursorPositionAt(QPoint(1, middle)) == 0 &&
           box->cursorPositionAt(QPoint(box->width() - 2, middle)) == box->text().size();
}

// Notes what note() says each time the watched widget paints.
class PaintRecorder : public QObject {
  public:
    PaintRecorder(QWidget* watched, std::function<QString()> note)
        : QObject(watched), note_(std::move(note)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            notes.push_back(note_());
        }
        return false;
    }
    QStringList notes;

  private:
    std::function<QString()> note_;
};

// A log of whole-orbit-data frames of the given sample, 29 records each.
void WriteFrames(const std::string& path, int frames, std::uint32_t firstTime = 1000,
                 const samples::WodSample& sample = testing::kExampleSample) {
    testing::Bytes log;
    for (int frame = 0; frame < frames; ++frame) {
        AppendKissFrame(log, testing::WodContent(frame, firstTime + frame * 1740u, sample));
    }
    testing::WriteBytes(path, log);
}

// 2024-09-05 06:24:24.123 UTC
constexpr std::uint64_t kStampMs = 1725517464123;

// A record frame received at kStampMs, then one whose reception time is unknown: records 1 to 29
// carry the time, records 30 to 58 do not.
void WriteStampedLog(const std::string& path) {
    testing::WriteBytes(
        path, testing::Concat({KissFrame(samples::StampFrameContent(kStampMs)),
                               testing::WodFrame(1, 1000), testing::WodFrame(2, 1000 + 1740)}));
}

// Two record frames with reception times and one without: two frames to forward.
void WriteTwoStampedFrames(const std::string& path) {
    testing::WriteBytes(
        path, testing::Concat(
                  {KissFrame(samples::StampFrameContent(kStampMs)), testing::WodFrame(1, 1000),
                   KissFrame(samples::StampFrameContent(kStampMs + 5000)),
                   testing::WodFrame(2, 1000 + 1740), testing::WodFrame(3, 1000 + 2 * 1740)}));
}

ForwardingSettings ForwardingTo(const std::string& url) {
    ForwardingSettings settings;
    settings.enabled = true;
    settings.url = QString::fromStdString(url);
    settings.callsign = "QR5TV/1";
    settings.latitude = "48.1N";
    settings.longitude = "11.6E";
    return settings;
}

// A record frame, 1.5 MiB outside any frame, another record frame: the reading reports its
// progress after the first 1 MiB piece, between the two frames.
void WriteLogWithAGap(const std::string& path) {
    testing::Bytes log = testing::WodFrame(1, 1000);
    log.insert(log.end(), 3 << 19, 'A');
    log.push_back(0xC0);
    const testing::Bytes last = testing::WodFrame(2, 5000);
    log.insert(log.end(), last.begin(), last.end());
    testing::WriteBytes(path, log);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<testing::TempDir> dir_;
    Recorder recorder_;
    std::unique_ptr<MainWindow> window_;

    void Open(const QStringList& paths) {
        recorder_.nextChoice = {LogChoiceKind::Chosen, paths};
        Trigger("openAction");
        WaitUntilLoadedAndForwarded(window_.get());
    }
    // Logs are read off the window's thread and frames forwarded while the window goes on.
    static void WaitUntilLoadedAndForwarded(MainWindow* window) {
        auto* stopForwarding = Find<QAction>(window, "stopForwardingAction");
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] { return !window->Loading() && !stopForwarding->isEnabled(); }, 60000);
    }
    QString Path(const std::string& name) const { return Q(*dir_ / name); }

    void ChooseForwarding(const std::optional<ForwardingSettings>& settings) {
        recorder_.nextForwarding = settings;
        Trigger("forwardFramesAction");
    }
    void Trigger(const char* action) const { Find<QAction>(window_.get(), action)->trigger(); }
    // The whole message of the status line (it may show a shortened form).
    QString StatusText() const { return Find<QLineEdit>(window_.get(), "statusLine")->toolTip(); }
    QLineEdit* StatusLineBox() const { return Find<QLineEdit>(window_.get(), "statusLine"); }
    QString Counter() const { return Find<QLineEdit>(window_.get(), "recordCounter")->text(); }
    QString LabelText(const char* label) const {
        return Find<QLabel>(window_.get(), label)->text();
    }
    QString ChartCaption() const { return Find<QGroupBox>(window_.get(), "chartGroup")->title(); }
    QLineEdit* ValueBox(int channel) const {
        return Find<QLineEdit>(window_.get(), QString("valueBox%1").arg(channel));
    }
    QRadioButton* ChannelButton(int channel) const {
        return Find<QRadioButton>(window_.get(), QString("channelButton%1").arg(channel));
    }
    ChannelChart* Chart() const { return Find<ChannelChart>(window_.get(), "chart"); }
    QScrollBar* ScrollBar() const { return Find<QScrollBar>(window_.get(), "recordScrollBar"); }
    QProgressBar* ProgressBar() const {
        return Find<QProgressBar>(window_.get(), "loadProgressBar");
    }
    int RecordCount() const { return window_->State().records.RecordCount(); }
    [[nodiscard]] bool ShowActive() const {
        window_->show();
        window_->activateWindow();
        return QTest::qWaitForWindowActive(window_.get());
    }
    QCheckBox* BarsCheckBox() const { return Find<QCheckBox>(window_.get(), "barsCheckBox"); }
    QPushButton* ScreenshotButton() const {
        return Find<QPushButton>(window_.get(), "screenshotButton");
    }
    QList<QColor> BoxColours() const {
        QList<QColor> colours;
        for (int i = 0; i < kChannelCount; ++i) {
            colours.push_back(BoxColour(ValueBox(i)));
        }
        return colours;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<testing::TempDir>();
        recorder_ = Recorder{};
        window_ = std::make_unique<MainWindow>(SeamsFor(recorder_, Q(dir_->Path())));
        WriteLog(*dir_ / "a.kss", {574100000});
        WriteLog(*dir_ / "B.kss", {574000000});
        ::setenv("XDG_STATE_HOME", dir_->Path().c_str(), 1); // the record of frames forwarded
    }
    void cleanup() {
        window_.reset();
        ::unsetenv("XDG_STATE_HOME");
        dir_.reset();
    }

    void oneLogShowsTheFirstRecordAndTheBatteryCurrent() {
        Open({Path("a.kss")});
        QCOMPARE(Counter(), QString("#1 / 29"));
        QCOMPARE(StatusText(), Path("a.kss"));
        QVERIFY(ChannelButton(3)->isChecked());
        QCOMPARE(ChartCaption(), QString("Battery Curr"));
        QCOMPARE(LabelText("callSignsLabel"), QString("TRV1   -> CQ    "));
        QCOMPARE(ValueBox(0)->text(), QString("1"));
        QCOMPARE(ValueBox(1)->text(), QString("NORM"));
    }

    void twoLogsAreReadInSortedOrderIntoOneTable() {
        Open({Path("B.kss"), Path("a.kss")});
        QCOMPARE(Counter(), QString("#1 / 58"));
        QCOMPARE(StatusText(), Path("B.kss"));
        QCOMPARE(LabelText("recordTimeLabel"), QString("11.03.2018 16:13:20")); // a.kss came first
        QCOMPARE(LabelText("timeSpanLabel"),
                 QString("time span: 10.03.2018 12:26:40 -> 11.03.2018 16:41:20"));
        QCOMPARE(BoxColours(), HighlightedAt(3));
    }

    void cancelChangesNothing() {
        recorder_.nextChoice = {LogChoiceKind::Cancelled, {}};
        Trigger("openAction");
        QCOMPARE(window_->State().records.RecordCount(), 0);
        QVERIFY(window_->State().currentLogPath.empty());
        Open({Path("a.kss")});
        const QString counter = Counter();
        recorder_.nextChoice = {LogChoiceKind::Cancelled, {}};
        Trigger("openAction");
        QCOMPARE(window_->State().records.RecordCount(), 29);
        QCOMPARE(window_->State().frameLines.Size(), std::size_t{1});
        QCOMPARE(Counter(), counter);
        QCOMPARE(ValueBox(3)->text().isEmpty(), false);
    }

    void tooManyNamesShowTheMessageAndReadNothing() {
        Open({Path("a.kss")});
        recorder_.nextChoice = {LogChoiceKind::TooMany, {}};
        Trigger("openAction");
        QCOMPARE(recorder_.messages,
                 QStringList{QString::fromUtf8("Tarvolin Telemetry Decoder|Es wurden zu viele "
                                               "Dateien ausgewählt!")});
        QCOMPARE(window_->State().records.RecordCount(), 29);
        QCOMPARE(window_->State().frameLines.Size(), std::size_t{1});
    }

    void dialogChoiceOverTheNameLimitIsTooMany() {
        const QString folder = "/logs";
        QStringList fits;
        QStringList tooMany;
        // Folder and NUL (6), 157 names of 12 characters and a NUL (2041), the final NUL: 2048.
        for (int i = 0; i < 157; ++i) {
            fits.push_back(folder + QString("/pass%1.kss").arg(1000 + i, 4, 10, QChar('0')));
        }
        tooMany = fits;
        tooMany.push_back(folder + "/pass9999.kss"); // 2061
        QCOMPARE(ChoiceFromDialog(fits).kind, LogChoiceKind::Chosen);
        QCOMPARE(ChoiceFromDialog(tooMany).kind, LogChoiceKind::TooMany);
        QCOMPARE(ChoiceFromDialog({}).kind, LogChoiceKind::Cancelled);
        QCOMPARE(ChoiceFromDialog({"/" + QString(2046, 'x')}).kind, LogChoiceKind::Chosen); // 2048
        QCOMPARE(ChoiceFromDialog({"/" + QString(2047, 'x')}).kind, LogChoiceKind::TooMany);
    }

    void aLogGoneBeforeItsTurnStopsTheLoadAndSaysWhy() {
        Open({Path("a.kss"), Path("ab-gone.kss"), Path("B.kss")});
        QCOMPARE(window_->State().records.RecordCount(), 29);
        QCOMPARE(StatusText(),
                 Path("ab-gone.kss") + " could not be read: No such file or directory");
    }

    void channelSelectionSetsCaptionAndHighlight_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("caption");
        QTest::newRow("battery voltage") << 2 << "Battery Voltage";
        QTest::newRow("sequence") << 0 << "Sequence";
        QTest::newRow("mode") << 1 << "Mode";
    }

    void channelSelectionSetsCaptionAndHighlight() {
        QFETCH(int, channel);
        QFETCH(QString, caption);
        Open({Path("a.kss")}); // the battery current is chosen first
        ChannelButton(channel)->click();
        QCOMPARE(ChartCaption(), caption);
        QCOMPARE(Chart()->LegendText(), caption);
        QCOMPARE(BoxColours(), HighlightedAt(channel));
    }

    void emptyTableShowsEmptyBoxesAndAnHonestCounter() {
        testing::WriteBytes(*dir_ / "beacons.kss", testing::Hex("C0 00 41 C0"));
        Open({Path("beacons.kss")});
        QCOMPARE(Counter(), QString("#0 / 0"));
        QCOMPARE(LabelText("recordTimeLabel"), QString());
        QCOMPARE(ValueBox(3)->text(), QString());
        QCOMPARE(ChartCaption(), QString("Battery Curr (mA)"));
        ChannelButton(2)->click();
        QCOMPARE(ChartCaption(), QString("Battery Voltage (V)"));
        QVERIFY(Chart()->ChartPoints().empty());
    }

    void modeTextsNeverKeepAnEarlierRecordsText() {
        WriteLog(*dir_ / "m0.kss", {1000}, 0);
        WriteLog(*dir_ / "m1.kss", {3000}, 1);
        WriteLog(*dir_ / "m2.kss", {5000}, 2);
        Open({Path("m0.kss"), Path("m1.kss"), Path("m2.kss")});
        const std::pair<int, const char*> cases[] = {
            {1, "SAFE"}, {30, "NORM"}, {59, "2"}, {2, "SAFE"}};
        for (const auto& [slot, text] : cases) {
            ScrollBar()->setValue(slot);
            const QString shown = ValueBox(1)->text();
            QVERIFY2(shown == text,
                     qPrintable(QString("record %1 shows the mode \"%2\", not \"%3\"")
                                    .arg(slot)
                                    .arg(shown, text)));
        }
    }

    void barOrLineIsKeptAcrossChannelsAndLoads() {
        Open({Path("a.kss")});
        QVERIFY(Chart()->IsBarChart());
        BarsCheckBox()->click();
        QVERIFY(!Chart()->IsBarChart());
        ChannelButton(6)->click();
        Open({Path("B.kss")});
        QVERIFY(!Chart()->IsBarChart());
        BarsCheckBox()->click();
        QVERIFY(Chart()->IsBarChart());
    }

    void labelStep_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("step");
        const std::pair<int, int> steps[] = {{29, 1}, {40, 1},  {41, 1},  {58, 1},      {59, 1},
                                             {60, 2}, {100, 2}, {140, 4}, {50000, 1250}};
        for (const auto& [points, step] : steps) {
            QTest::addRow("%d points", points) << points << step;
        }
    }

    void labelStep() {
        QFETCH(int, points);
        QFETCH(int, step);
        QCOMPARE(ChannelChart::LabelStep(static_cast<std::size_t>(points)), step);
    }

    void chartLabelsEverySecondOf87Points() {
        WriteLog(*dir_ / "c.kss", {100000, 200000, 300000}); // 87 records: every second labelled
        Open({Path("c.kss")});
        const QStringList labels = Chart()->VisibleTickLabels();
        QCOMPARE(labels.size(), 44);
        QCOMPARE(labels.front(), QString("03:46:40"));
        QCOMPARE(labels.at(1), QString("03:48:40"));
    }

    void chartRunsInNumericTimeOrder() {
        // Times of eight and nine digits: text order would put 99999960 after 100000020.
        WriteLog(*dir_ / "c.kss", {100000020, 99999960 - 1680});
        Open({Path("c.kss")});
        const auto& points = Chart()->ChartPoints();
        QCOMPARE(points.size(), std::size_t{58});
        QVERIFY(std::is_sorted(
            points.begin(), points.end(),
            [](const ChartPoint& a, const ChartPoint& b) { return a.time < b.time; }));
        QCOMPARE(points.front().time, 99999960 - 1680);
        QCOMPARE(LabelText("timeSpanLabel"), "time span: " + Q(RecordTimeText(99999960 - 1680)) +
                                                 " -> " + Q(RecordTimeText(100000020 + 1680)));
        QCOMPARE(LabelText("recordTimeLabel"),
                 Q(RecordTimeText(100000020))); // the view keeps table order
    }

    void chartPointsOfEqualTimesKeepTableOrder() {
        // Two stations' logs of the same pass: every time twice, the first log's record first.
        WriteLog(*dir_ / "p1.kss", {1000}, 0);
        WriteLog(*dir_ / "p2.kss", {1000}, 1);
        Open({Path("p2.kss"), Path("p1.kss")});
        const auto& points = Chart()->ChartPoints();
        QCOMPARE(points.size(), std::size_t{58});
        int equalPairs = 0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            QVERIFY(points[i].time <= points[i + 1].time);
            if (points[i].time == points[i + 1].time) {
                ++equalPairs;
                QVERIFY2(points[i].slot < points[i + 1].slot, qPrintable(QString::number(i)));
            }
        }
        QCOMPARE(equalPairs, 29);
    }

    void everyRecordIsReachableBeyond32767() {
        testing::Bytes log;
        for (int frame = 0; frame < 1200; ++frame) {
            AppendKissFrame(log,
                            testing::WodContent(frame, static_cast<std::uint32_t>(frame) * 1740,
                                                testing::kExampleSample));
        }
        testing::WriteBytes(*dir_ / "big.kss", log);
        Open({Path("big.kss")});
        QCOMPARE(ScrollBar()->maximum(), 34800);
        ScrollBar()->setValue(34800);
        QCOMPARE(Counter(), QString("#34800 / 34800"));
        QCOMPARE(LabelText("recordTimeLabel"), Q(RecordTimeText(1199 * 1740 + 1680)));
        QCOMPARE(Chart()->ChartPoints().size(), std::size_t{34800});
        QCOMPARE(ChartCaption(), QString("Battery Curr"));
    }

    void aSmallerLoadPullsTheViewDown() {
        WriteLog(*dir_ / "c.kss", {1000, 5000, 9000});
        Open({Path("c.kss")});
        ScrollBar()->setValue(80);
        Open({Path("a.kss")});
        QCOMPARE(Counter(), QString("#29 / 29"));
    }

    void exportsFromTheMenuReportInTheStatusLine() {
        Trigger("writeCsvAction");
        QCOMPARE(StatusText(), QString("no input file"));
        Trigger("writeTlmAction");
        QCOMPARE(StatusText(), QString("no input file"));
        Trigger("writeHexAction");
        QCOMPARE(StatusText(), QString("no input file"));
        QVERIFY(!std::filesystem::exists(*dir_ / "a.csv"));

        Open({Path("a.kss")});
        Trigger("writeCsvAction");
        QCOMPARE(StatusText(), Path("a.csv") + " has been written");
        Trigger("writeHexAction");
        QCOMPARE(StatusText(), Path("a.hex") + " has been written");
        ScrollBar()->setValue(2);
        Trigger("writeTlmAction");
        QCOMPARE(StatusText(), Path("a.tlm") + " has been written");
        const std::string report = testing::ReadText(*dir_ / "a.tlm");
        QVERIFY(report.find("Mode                NORM    ") != std::string::npos);
        QVERIFY(report.find(ValueBox(3)->text().toStdString()) != std::string::npos);

        std::filesystem::remove(*dir_ / "a.csv"); // a folder in its place cannot be replaced
        std::filesystem::create_directory(*dir_ / "a.csv");
        Trigger("writeCsvAction");
        QVERIFY(StatusText().startsWith(Path("a.csv") + " could not be written: "));
    }

    void screenshotWritesTheBitmapAndStartsTheConverter() {
        ScreenshotButton()->click();
        QCOMPARE(StatusText(), QString("no input file"));
        Open({Path("a.kss")});
        ScreenshotButton()->click();
        const QString bitmap = Q(window_->ImagePath()) + "a.bmp";
        QCOMPARE(StatusText(), Q(window_->ImagePath()) + "a.png converted and saved");
        QCOMPARE(recorder_.launches,
                 QStringList{"nconvert -out png -transpcolor 240 240 240 -colors 256 -quiet -D " +
                             bitmap});
        QImage picture(bitmap, "BMP");
        QCOMPARE(picture.size(), window_->centralWidget()->size());
        // The controls left out of the picture are back.
        QVERIFY(!BarsCheckBox()->isHidden());
        QVERIFY(!ScreenshotButton()->isHidden());

        recorder_.converterStarts = false;
        ScreenshotButton()->click();
        QCOMPARE(recorder_.messages, QStringList{"Error|nconvert.exe not found"});
        QCOMPARE(StatusText(), bitmap + " saved");
        QVERIFY(QFile::exists(bitmap));
    }

    void screenshotLeavesOutTheCheckBoxAndTheButton() {
        Open({Path("a.kss")});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        ScreenshotButton()->click();
        QVERIFY(BarsCheckBox()->isVisible());
        QVERIFY(ScreenshotButton()->isVisible());
        QImage picture(Q(window_->ImagePath()) + "a.bmp", "BMP");
        QVERIFY(!picture.isNull());
        const QImage withControls =
            window_->centralWidget()->grab().toImage().convertToFormat(picture.format());
        const QRect button = ScreenshotButton()->geometry();
        QVERIFY(picture.copy(button) != withControls.copy(button));
    }

    void screenshotWithAStandInConverterOnThePath() {
        const std::string bin = *dir_ / "bin";
        std::filesystem::create_directory(bin);
        {
            std::ofstream script(bin + "/nconvert");
            script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << *dir_ / "args.txt"
                   << "\"\n";
        }
        std::filesystem::permissions(bin + "/nconvert", std::filesystem::perms::owner_all);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin));
        UiSeams seams = DefaultSeams();
        seams.programFolder = Path("shots dir");
        std::filesystem::create_directory(*dir_ / "shots dir");
        MainWindow real(seams);
        real.OpenChosenLogs({Path("a.kss")});
        WaitUntilLoadedAndForwarded(&real);
        Find<QPushButton>(&real, "screenshotButton")->click();
        qputenv("PATH", oldPath);
        const std::string bitmap = *dir_ / "shots dir/a.bmp";
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(*dir_ / "args.txt") &&
                                     testing::ReadText(*dir_ / "args.txt").find(".bmp\n") !=
                                         std::string::npos,
                                 20000);
        QCOMPARE(Q(testing::ReadText(*dir_ / "args.txt")),
                 "-out\npng\n-transpcolor\n240\n240\n240\n-colors\n256\n-quiet\n-D\n" + Q(bitmap) +
                     "\n");
    }

    void confIniSetsTheScreenshotFolderAndButton() {
        std::ofstream(*dir_ / "conf.ini")
            << "# settings\nimage_path = " << dir_->Path() << "/Shots/\nSCREENSHOT=no\n";
        MainWindow configured(SeamsFor(recorder_, Path("")));
        QCOMPARE(Q(configured.ImagePath()), Path("Shots/"));
        auto* hiddenButton = Find<QPushButton>(&configured, "screenshotButton");
        QVERIFY(hiddenButton->isHidden());
        std::filesystem::create_directory(*dir_ / "Shots");
        configured.OpenChosenLogs({Path("a.kss")});
        WaitUntilLoadedAndForwarded(&configured);
        hiddenButton->click(); // a screenshot leaves the hidden button hidden
        QCOMPARE(Q(configured.State().currentLogPath), Path("a.kss"));
        QVERIFY(QFile::exists(Path("Shots/a.bmp")));
        QVERIFY(hiddenButton->isHidden());
        QCOMPARE(Q(window_->ImagePath()), Q(dir_->Path() + "/")); // made before conf.ini existed
        QVERIFY(!ScreenshotButton()->isHidden());
    }

    void infoIsOneWindowBroughtToTheFront() {
        Trigger("infoAction");
        InfoDialog* first = window_->CurrentInfoDialog();
        QVERIFY(first);
        Trigger("infoAction");
        QCOMPARE(window_->CurrentInfoDialog(), first);
        QCOMPARE(Find<QLabel>(first, "versionLabel")->text(),
                 QString("Version 0.2    (16 March 2018)"));
        QCOMPARE(Find<QLabel>(first, "disclaimerLabel")->text().size(), 485);
        QCOMPARE(Find<QLabel>(first, "disclaimerLabel")->text(),
                 Find<QLabel>(first, "disclaimerLabel")->text().toUpper());
        QVERIFY(!first->isModal());
        first->close();
        QTRY_VERIFY(!window_->CurrentInfoDialog());
        Trigger("infoAction");
        QVERIFY(window_->CurrentInfoDialog());
    }

    void commandsThatReadTheTableWaitWhileLogsAreRead() {
        WriteLogWithAGap(*dir_ / "a-big.kss");
        QStringList enabledWhileReading;
        QObject::connect(ProgressBar(), &QProgressBar::valueChanged, window_.get(), [&] {
            for (const char* name : {"openAction", "writeCsvAction", "writeTlmAction",
                                     "writeHexAction", "goToAction", "receiveLiveAction"}) {
                if (Find<QAction>(window_.get(), name)->isEnabled()) {
                    enabledWhileReading.push_back(name);
                }
            }
            if (ScreenshotButton()->isEnabled()) {
                enabledWhileReading.push_back("screenshotButton");
            }
            Trigger("openAction"); // disabled: no second dialog
        });
        Open({Path("a-big.kss"), Path("B.kss")});
        QCOMPARE(enabledWhileReading, QStringList{});
        QCOMPARE(recorder_.dialogs, 1);
        QCOMPARE(RecordCount(), 58 + 29);
        QVERIFY(Find<QAction>(window_.get(), "writeCsvAction")->isEnabled());
        QVERIFY(ScreenshotButton()->isEnabled());
        QCOMPARE(StatusText(), Path("B.kss"));
    }

    void droppedFilesOpenAsOneChoice() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Path("B.kss")), QUrl::fromLocalFile(Path("a.kss"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        WaitUntilLoadedAndForwarded(window_.get());
        QCOMPARE(Counter(), QString("#1 / 58"));
        QCOMPARE(window_->State().currentLogPath, *dir_ / "B.kss");
    }

    void filesDroppedWhileLogsAreReadAreRefused() {
        WriteLog(*dir_ / "c.kss", {100000, 200000, 300000});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Path("c.kss"))});
        bool dropSent = false;
        bool dropRefused = false;
        QObject::connect(ProgressBar(), &QProgressBar::valueChanged, window_.get(), [&] {
            if (dropSent) {
                return;
            }
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(window_.get(), &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            dropSent = true;
            dropRefused = !enter.isAccepted();
            if (!dropRefused) { // a drop reaches the window only after an accepted enter
                QApplication::sendEvent(window_.get(), &drop);
            }
        });
        Open({Path("a.kss"), Path("B.kss")});
        QVERIFY(dropSent);
        QVERIFY(dropRefused);
        QCOMPARE(window_->State().records.RecordCount(), 58);
        QCOMPARE(window_->State().frameLines.Size(), std::size_t{2});
        QCOMPARE(window_->State().currentLogPath, *dir_ / "B.kss");
        QCOMPARE(Counter(), QString("#1 / 58"));
        QCOMPARE(StatusText(), Path("B.kss"));
    }

    void exitClosesTheInfoWindowToo() {
        window_->show();
        Trigger("infoAction");
        QPointer<InfoDialog> info = window_->CurrentInfoDialog();
        QVERIFY(info && info->isVisible());
        Trigger("exitAction");
        QTRY_VERIFY(!info);
        QVERIFY(!window_->isVisible());
    }

    void badInputNeverFailsTheWindow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("counter"); // "-": whatever the bytes give
        QTest::addColumn<QString>("status");  // {dir} stands for the folder
        QByteArray noise(1 << 20, '\0');
        for (int i = 0; i < noise.size(); ++i) {
            noise[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        QTest::newRow("empty") << "empty.kss" << QByteArray() << "#0 / 0"
                               << "{dir}/empty.kss";
        QTest::newRow("one FEND") << "fend.kss" << QByteArray(1, '\xC0') << "#0 / 0"
                                  << "{dir}/fend.kss";
        QTest::newRow("random megabyte") << "noise.kss" << noise << "-"
                                         << "{dir}/noise.kss";
        QTest::newRow("picture") << "p.png" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                 << "#0 / 0"
                                 << "{dir}/p.png";
        QTest::newRow("folder")
            << "folder.kss" << QByteArray("folder") << ""
            << "{dir}/folder.kss could not be read: it is a folder, not a log file";
    }

    void badInputNeverFailsTheWindow() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, counter);
        QFETCH(QString, status);
        const std::string path = *dir_ / name.toStdString();
        if (bytes == "folder") {
            std::filesystem::create_directory(path);
        } else {
            std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
        }
        Open({Q(path)});
        if (counter != "-") {
            QCOMPARE(Counter(), counter);
        }
        QCOMPARE(StatusText(), QString(status).replace("{dir}", Path("").chopped(1)));
        ChannelButton(2)->click();
        Trigger("writeCsvAction");
        ScreenshotButton()->click();
    }

    void recordsBeyondTheLimitAreReported() {
        for (const char* name : {"one.kss", "two.kss", "three.kss"}) {
            testing::Bytes log;
            for (int frame = 0; frame < 690; ++frame) { // 20010 records in each log
                AppendKissFrame(log, testing::WodContent(frame, 1000, testing::kExampleSample));
            }
            testing::WriteBytes(*dir_ / name, log);
        }
        Open({Path("one.kss"), Path("two.kss"), Path("three.kss")});
        QCOMPARE(Counter(), QString("#1 / 50000"));
        QCOMPARE(StatusText(),
                 Path("two.kss") + ": 10030 records dropped, the table holds at most 50000");
    }

    void exportsWhoseFolderIsGoneSayWhy() {
        const std::string folder = *dir_ / "logs";
        std::filesystem::create_directory(folder);
        WriteLog(folder + "/pass.kss", {1000});
        Open({Q(folder + "/pass.kss")});
        std::filesystem::remove_all(folder);
        Trigger("writeCsvAction");
        QCOMPARE(StatusText(), Q(folder + "/pass.csv could not be written: cannot create a "
                                          "file in its folder (No such file or directory)"));
        testing::WriteBytes(folder, {}); // a regular file now stands where the folder was
        Trigger("writeHexAction");
        QCOMPARE(StatusText(), Q(folder + "/pass.hex could not be written: cannot create a "
                                          "file in its folder (Not a directory)"));
    }

    void callSignsShowWhatCannotBePrinted() {
        testing::Bytes content = testing::WodContent(1, 1000, testing::kExampleSample);
        content[8] = 0x02;  // a control character
        content[9] = 0xFF;  // beyond ASCII
        content[10] = 0xFE; // DEL
        testing::WriteBytes(*dir_ / "odd.kss", KissFrame(content));
        Open({Path("odd.kss")});
        QCOMPARE(LabelText("callSignsLabel"), QString("...1   -> CQ    "));
    }

    void infoCaptionsStandClearOfTheirAddresses_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("address");
        QTest::newRow("homepage") << "homepageCaption"
                                  << "homepageLabel";
        QTest::newRow("e-mail") << "emailCaption"
                                << "emailLabel";
    }

    void infoCaptionsStandClearOfTheirAddresses() {
        QFETCH(QString, caption);
        QFETCH(QString, address);
        Trigger("infoAction");
        InfoDialog* info = window_->CurrentInfoDialog();
        const QLabel* captionLabel = Find<QLabel>(info, caption);
        const QLabel* addressLabel = Find<QLabel>(info, address);
        const QFontMetrics metrics = captionLabel->fontMetrics();
        const int textEnd = captionLabel->x() + metrics.horizontalAdvance(captionLabel->text());
        QVERIFY2(textEnd + metrics.horizontalAdvance(' ') <= addressLabel->x(),
                 qPrintable(QString("text ends at %1, the address starts at %2")
                                .arg(textEnd)
                                .arg(addressLabel->x())));
        QVERIFY(captionLabel->geometry().right() < addressLabel->x());
    }

    // Keyboard

    void keysStepThroughTheRecords_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("Right: next") << int(Qt::Key_Right) << 10 << 11;
        QTest::newRow("Left: previous") << int(Qt::Key_Left) << 10 << 9;
        QTest::newRow("Down: next") << int(Qt::Key_Down) << 10 << 11;
        QTest::newRow("Up: previous") << int(Qt::Key_Up) << 10 << 9;
        QTest::newRow("Right at the end") << int(Qt::Key_Right) << 58 << 58;
        QTest::newRow("Left at the start") << int(Qt::Key_Left) << 1 << 1;
        QTest::newRow("Page Down: a frame on") << int(Qt::Key_PageDown) << 10 << 39;
        QTest::newRow("Page Up: a frame back") << int(Qt::Key_PageUp) << 40 << 11;
        QTest::newRow("Page Down near the end") << int(Qt::Key_PageDown) << 50 << 58;
        QTest::newRow("Page Up near the start") << int(Qt::Key_PageUp) << 10 << 1;
        QTest::newRow("Home") << int(Qt::Key_Home) << 30 << 1;
        QTest::newRow("End") << int(Qt::Key_End) << 10 << 58;
    }

    void keysStepThroughTheRecords() {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        Open({Path("a.kss"), Path("B.kss")});
        ScrollBar()->setValue(from);
        QTest::keyClick(ScrollBar(), static_cast<Qt::Key>(key));
        QCOMPARE(Counter(), QString("#%1 / 58").arg(to));
        QCOMPARE(LabelText("recordTimeLabel"),
                 Q(RecordTimeText(window_->State().records.Slot(to).time)));
    }

    void tabFollowsReadingOrder() {
        Open({Path("a.kss"), Path("B.kss")});
        QVERIFY(ShowActive());
        ChannelButton(3)->setFocus(Qt::TabFocusReason);
        QList<QWidget*> chain{QApplication::focusWidget()};
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == chain.front()) {
                break;
            }
            chain.push_back(QApplication::focusWidget());
        }
        QStringList names;
        for (const QWidget* widget : chain) {
            names.push_back(widget->objectName());
        }
        QVERIFY2(names.contains("recordScrollBar") && names.contains("screenshotButton"),
                 qPrintable(names.join(", ")));
        for (qsizetype i = 1; i < chain.size(); ++i) {
            const QPoint before = chain[i - 1]->mapTo(window_.get(), QPoint(0, 0));
            const QPoint after = chain[i]->mapTo(window_.get(), QPoint(0, 0));
            QVERIFY2(before.y() < after.y() || (before.y() == after.y() && before.x() < after.x()),
                     qPrintable(names.join(", ")));
        }
    }

    void focusedScrollBarShowsAFocusFrame() {
        Open({Path("a.kss")});
        QVERIFY(ShowActive());
        ChannelButton(3)->setFocus();
        const QImage unfocused = ScrollBar()->grab().toImage();
        ScrollBar()->setFocus(Qt::TabFocusReason);
        QVERIFY(ScrollBar()->hasFocus());
        QVERIFY(ScrollBar()->grab().toImage() != unfocused);
    }

    // Value boxes and the counter

    void valuesShowWholeWithTheirSign_data() {
        QTest::addColumn<int>("currentByte");
        QTest::addColumn<int>("fipexByte");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fipex");
        QTest::newRow("most negative current") << 0 << 255 << "-2500.00"
                                               << "6375.00";
        QTest::newRow("a discharge current") << 19 << 0 << "-1941.18"
                                             << "0.00";
        QTest::newRow("largest current") << 255 << 1 << "5000.00"
                                         << "25.00";
    }

    void valuesShowWholeWithTheirSign() {
        QFETCH(int, currentByte);
        QFETCH(int, fipexByte);
        QFETCH(QString, current);
        QFETCH(QString, fipex);
        samples::WodSample sample = testing::kExampleSample;
        sample.current = static_cast<std::uint8_t>(currentByte);
        sample.fipex3v3 = static_cast<std::uint8_t>(fipexByte);
        WriteFrames(*dir_ / "v.kss", 1, 1000, sample);
        Open({Path("v.kss")});
        ScrollBar()->setValue(2);
        QCOMPARE(ValueBox(3)->text().replace(',', '.'), current);
        QCOMPARE(ValueBox(4)->text().replace(',', '.'), fipex);
        for (int channel = 0; channel < kChannelCount; ++channel) {
            QVERIFY2(ShowsWholeText(ValueBox(channel)),
                     qPrintable(QString("box %1 hides part of \"%2\"")
                                    .arg(channel)
                                    .arg(ValueBox(channel)->text())));
        }
    }

    void counterShowsWholeWithAFullTable() {
        WriteFrames(*dir_ / "full.kss", 1725); // 50025 records, 50000 stored
        Open({Path("full.kss")});
        QLineEdit* counter = Find<QLineEdit>(window_.get(), "recordCounter");
        for (const int slot : {10, 9999, 50000}) {
            ScrollBar()->setValue(slot);
            QCOMPARE(Counter(), QString("#%1 / 50000").arg(slot));
            QVERIFY2(ShowsWholeText(counter), qPrintable(Counter()));
        }
        QVERIFY(StatusLineBox()->geometry().right() < counter->geometry().left());
    }

    // Status line

    void statusLineKeepsTheFileNameAndTheReason_data() {
        QTest::addColumn<QString>("command"); // "open", "open missing" or "csv"
        QTest::addColumn<QString>("name");    // the file the message names
        QTest::addColumn<QString>("ending");  // what follows its name
        QTest::newRow("log being read") << "open"
                                        << "pass-03-10.kss"
                                        << "";
        QTest::newRow("log that cannot be read") << "open missing"
                                                 << "pass-03-10.kss"
                                                 << " could not be read: No such file or directory";
        QTest::newRow("export written") << "csv"
                                        << "pass-03-10.csv"
                                        << " has been written";
    }

    void statusLineKeepsTheFileNameAndTheReason() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, ending);
        std::string folder = dir_->Path();
        for (const char* part : {"telemetry-of-the-tarvolin-satellite",
                                 "received-at-the-northern"
                                 "-ground-station",
                                 "march-2018-whole-orbit-data"}) {
            folder += std::string("/") + part;
        }
        std::filesystem::create_directories(folder);
        const QString log = Q(folder) + "/pass-03-10.kss";
        if (command != "open missing") {
            WriteLog(log.toStdString(), {1000});
        }
        Open({log});
        if (command == "csv") {
            Trigger("writeCsvAction");
        }
        const QString whole = Q(folder) + "/" + name + ending;
        QCOMPARE(StatusText(), whole);
        const QString shown = StatusLineBox()->text();
        QVERIFY2(shown.endsWith("/" + name + ending), qPrintable(shown));
        QVERIFY2(shown.startsWith(whole.left(4)) && shown.contains(QChar(0x2026)),
                 qPrintable(shown)); // the folder loses its middle
        QVERIFY2(ShowsWholeText(StatusLineBox()), qPrintable(shown));
    }

    void statusTextFitsItsWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        const QString path = "/data/telemetry/received-at-the-northern-ground-station/pass.kss";
        QTest::newRow("short enough") << "/data/pass.kss has been written"
                                      << "/data/pass.kss" << 400;
        QTest::newRow("long folder") << path + " could not be read: it is a folder" << path << 300;
        QTest::newRow("name and reason alone too long")
            << path + " could not be read: it is a folder" << path << 180;
        QTest::newRow("reason alone too long")
            << path + " could not be read: " + QString(80, 'x') << path << 200;
        QTest::newRow("no path") << QString("no input file ") + QString(100, 'y') << "" << 150;
    }

    void statusTextFitsItsWidth() {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(int, width);
        const QFontMetrics metrics(QApplication::font());
        const QString fitted = FitStatusText(text, path, metrics, width);
        QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
        if (metrics.horizontalAdvance(text) <= width) {
            QCOMPARE(fitted, text);
            return;
        }
        QVERIFY(fitted.contains(QChar(0x2026)));
        // What follows the path stays whole as long as it takes at most half the width.
        const QString reason = text.mid(text.indexOf(path) + path.size());
        if (!path.isEmpty() && metrics.horizontalAdvance(reason) <= width / 2) {
            QVERIFY2(fitted.endsWith(reason), qPrintable(fitted));
            QVERIFY2(fitted.startsWith(path.left(2)), qPrintable(fitted));
        }
    }

    // Start-up

    void logsNamedAtStartWaitUntilTheWindowIsOnScreen() {
        PaintRecorder status(StatusLineBox(), [this] {
            return StatusText() + "|" + (window_->Loading() ? QString("reading") : Counter());
        });
        window_->OpenLogsWhenShown({Path("a.kss")});
        QCoreApplication::processEvents();
        QVERIFY(!window_->Loading()); // nothing is read before the window is shown
        QCOMPARE(RecordCount(), 0);
        window_->show();
        QTRY_VERIFY(!window_->Loading() && RecordCount() == 29);
        QVERIFY2(status.notes.contains(Path("a.kss") + "|reading"),
                 qPrintable(status.notes.join(", ")));
    }

    // Loads: what they hold, their progress and how they stop

    void droppedRecordsAreSaidForEachLog_data() {
        QTest::addColumn<QStringList>("logs"); // name:frames, read in the order of their names
        QTest::addColumn<QString>("status");   // {dir} stands for the folder
        QTest::newRow("the log before the last")
            << QStringList{"one:690", "three:690", "two:690", "zz-beacons:0"}
            << "{dir}/two.kss: 10030 records dropped, the table holds at most 50000";
        QTest::newRow("two logs")
            << QStringList{"one:690", "three:690", "two:690", "u:10"}
            << "10320 records dropped, the table holds at most 50000: two.kss 10030, u.kss 290";
    }

    void droppedRecordsAreSaidForEachLog() {
        QFETCH(QStringList, logs);
        QFETCH(QString, status);
        QStringList paths;
        for (const QString& log : logs) {
            const QString name = log.section(':', 0, 0) + ".kss";
            WriteFrames(*dir_ / name.toStdString(), log.section(':', 1).toInt());
            paths.push_back(Path(name.toStdString()));
        }
        Open(paths);
        QCOMPARE(RecordCount(), 50000);
        QCOMPARE(StatusText(), QString(status).replace("{dir}", Q(dir_->Path())));
    }

    void whatIsLoadedStaysInView() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        Open({Path("B.kss"), Path("a.kss")});
        QCOMPARE(LabelText("loadedLogsLabel"),
                 QString::fromUtf8("a.kss + 1 more \u2014 58 records"));
        const auto* loaded = Find<QLabel>(window_.get(), "loadedLogsLabel");
        QVERIFY(loaded->isVisible());
        QVERIFY2(loaded->fontMetrics().horizontalAdvance(loaded->text()) <=
                     loaded->contentsRect().width(),
                 qPrintable(QString::number(loaded->contentsRect().width())));
        QVERIFY(!LabelText("timeSpanLabel").isEmpty());
        QVERIFY(!LabelText("callSignsLabel").isEmpty());
        testing::WriteBytes(*dir_ / "beacons.kss", testing::Hex("C0 00 41 C0"));
        Open({Path("beacons.kss")});
        QCOMPARE(LabelText("loadedLogsLabel"), QString::fromUtf8("beacons.kss \u2014 0 records"));
        QCOMPARE(LabelText("timeSpanLabel"), QString()); // not the span of the earlier load
        QCOMPARE(LabelText("callSignsLabel"), QString());
    }

    void progressShowsWhileLogsAreRead() {
        WriteFrames(*dir_ / "c.kss", 100);
        struct Seen {
            int value;
            bool shown;
            QString text;
        };
        QList<Seen> seen;
        QObject::connect(ProgressBar(), &QProgressBar::valueChanged, window_.get(), [&](int value) {
            seen.push_back(
                {value, ProgressBar()->isVisibleTo(window_.get()), ProgressBar()->text()});
        });
        Open({Path("c.kss"), Path("a.kss")});
        QVERIFY(!seen.isEmpty());
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](const Seen& s) { return s.shown; }));
        QVERIFY(std::is_sorted(seen.begin(), seen.end(),
                               [](const Seen& a, const Seen& b) { return a.value < b.value; }));
        QCOMPARE(seen.back().value, ProgressBar()->maximum());
        QVERIFY2(seen.front().text.startsWith("1 of 2"), qPrintable(seen.front().text));
        QVERIFY2(seen.back().text.startsWith("2 of 2"), qPrintable(seen.back().text));
        QVERIFY(!ProgressBar()->isVisibleTo(window_.get()));
        QVERIFY(ScrollBar()->isVisibleTo(window_.get()));
        QVERIFY(Find<QLineEdit>(window_.get(), "recordCounter")->isVisibleTo(window_.get()));
    }

    void cancelStopsOnceTheLogInHandIsRead_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }

    void cancelStopsOnceTheLogInHandIsRead() {
        QFETCH(bool, escape);
        WriteLog(*dir_ / "c.kss", {100000});
        QVERIFY(ShowActive());
        bool cancelled = false;
        QObject::connect(ProgressBar(), &QProgressBar::valueChanged, window_.get(), [&](int value) {
            if (value > 0 && !cancelled) { // a.kss is being read
                cancelled = true;
                if (escape) {
                    QTest::keyClick(window_.get(), Qt::Key_Escape);
                } else {
                    Find<QPushButton>(window_.get(), "cancelLoadButton")->click();
                }
            }
        });
        Open({Path("a.kss"), Path("B.kss"), Path("c.kss")});
        QCOMPARE(RecordCount(), 29);
        QCOMPARE(StatusText(),
                 Path("a.kss") + ": reading cancelled after this log, 1 of 3 logs read");
        QCOMPARE(LabelText("loadedLogsLabel"), QString::fromUtf8("a.kss \u2014 29 records"));
        Open({Path("B.kss")}); // the next load is not cancelled
        QCOMPARE(RecordCount(), 29);
        QCOMPARE(StatusText(), Path("B.kss"));
    }

    void exitWhileALogIsReadStopsAtOnce() {
        WriteLogWithAGap(*dir_ / "a-big.kss");
        window_->show();
        QObject::connect(ProgressBar(), &QProgressBar::valueChanged, window_.get(),
                         [this](int value) {
                             if (value > 0) {
                                 Trigger("exitAction");
                             }
                         });
        Open({Path("B.kss"), Path("a-big.kss")});
        QVERIFY(!window_->Loading());
        QVERIFY(RecordCount() <= 58); // B.kss, after a-big.kss, is not read
        QVERIFY(!window_->isVisible());
    }

    // Go to a record

    void goToShowsTheNearestRecord_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("to");
        // a.kss: 11.03.2018 16:13:20 to 16:41:20, records 1 to 29; B.kss: 10.03.2018 12:26:40
        // to 12:54:40, records 30 to 58; a minute apart.
        QTest::newRow("record number") << 1 << "30" << 30;
        QTest::newRow("with blanks") << 1 << " 7 " << 7;
        QTest::newRow("beyond the last") << 1 << "99999999999999999999" << 58;
        QTest::newRow("zero") << 20 << "0" << 1;
        QTest::newRow("exact time") << 1 << "10.03.2018 12:30:40" << 34;
        QTest::newRow("nearest time") << 1 << "11.03.2018 16:20:55" << 9;
        QTest::newRow("equally near: the first") << 1 << "10.03.2018 12:31:10" << 34;
        QTest::newRow("before all") << 40 << "01.01.2000 00:00:00" << 30;
        QTest::newRow("time on the day on view") << 40 << "12:40:40" << 44;
        QTest::newRow("time on another day on view") << 2 << "16:40:40" << 28;
    }

    void goToShowsTheNearestRecord() {
        QFETCH(int, from);
        QFETCH(QString, answer);
        QFETCH(int, to);
        Open({Path("a.kss"), Path("B.kss")});
        ScrollBar()->setValue(from);
        recorder_.nextAnswer = answer;
        Trigger("goToAction");
        QCOMPARE(recorder_.questions,
                 QStringList{"Go to Record|" +
                             Q(RecordTimeText(window_->State().records.Slot(from).time))});
        QCOMPARE(Counter(), QString("#%1 / 58").arg(to));
    }

    void goToLeavesTheViewAloneWhenItCannot_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("cancelled") << std::optional<QString>() << "{a}";
        QTest::newRow("not a time") << std::optional<QString>("yesterday")
                                    << "\"yesterday\" is neither a record number nor a time like "
                                       "10.03.2018 12:26:40";
        QTest::newRow("no such date") << std::optional<QString>("31.02.2018 10:00:00")
                                      << "\"31.02.2018 10:00:00\" is neither a record number nor "
                                         "a time like 10.03.2018 12:26:40";
        QTest::newRow("no such time") << std::optional<QString>("24:00:00")
                                      << "\"24:00:00\" is neither a record number nor a time like "
                                         "10.03.2018 12:26:40";
    }

    void goToLeavesTheViewAloneWhenItCannot() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, status);
        Trigger("goToAction");
        QCOMPARE(StatusText(), QString("no records to go to"));
        QVERIFY(recorder_.questions.isEmpty());
        Open({Path("a.kss")});
        ScrollBar()->setValue(5);
        recorder_.nextAnswer = answer;
        Trigger("goToAction");
        QCOMPARE(Counter(), QString("#5 / 29"));
        QCOMPARE(StatusText(), QString(status).replace("{a}", Path("a.kss")));
    }

    void goToIsAViewCommandOnCtrlG() {
        auto* action = Find<QAction>(window_.get(), "goToAction");
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        auto* menu = Find<QMenu>(window_.get(), "viewMenu");
        QCOMPARE(menu->title(), QString("&View"));
        QVERIFY(menu->actions().contains(action));
        QVERIFY(action->text().contains('&'));
    }

    void theChartIsDrawn() {
        Open({Path("a.kss"), Path("B.kss")});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        const QImage chart = Chart()->grab().toImage();
        int barPixels = 0;
        for (int y = 0; y < chart.height(); ++y) {
            for (int x = 0; x < chart.width(); ++x) {
                barPixels += chart.pixelColor(x, y) == QColor(40, 90, 160) ? 1 : 0;
            }
        }
        QVERIFY2(barPixels > 2000, qPrintable(QString::number(barPixels)));
    }
    void receptionTimeShowsForTheRecordOnView_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("text");
        QTest::newRow("stamped frame, first") << 1 << "received 05.09.2024 06:24:24 UTC";
        QTest::newRow("stamped frame, last") << 29 << "received 05.09.2024 06:24:24 UTC";
        QTest::newRow("frame without a stamp") << 30 << "reception time unknown";
    }

    void receptionTimeShowsForTheRecordOnView() {
        QFETCH(int, slot);
        QFETCH(QString, text);
        QCOMPARE(LabelText("receptionTimeLabel"), QString());
        WriteStampedLog(*dir_ / "stamped.kss");
        Open({Path("stamped.kss")});
        ScrollBar()->setValue(slot);
        QCOMPARE(LabelText("receptionTimeLabel"), text);
        // An empty table shows no time of an earlier load.
        testing::WriteBytes(*dir_ / "beacons.kss", testing::Hex("C0 00 41 C0"));
        Open({Path("beacons.kss")});
        QCOMPARE(Counter(), QString("#0 / 0"));
        QCOMPARE(LabelText("receptionTimeLabel"), QString());
    }

    void receptionTimeFitsAndStandsClear() {
        WriteStampedLog(*dir_ / "stamped.kss");
        Open({Path("stamped.kss")});
        auto* label = Find<QLabel>(window_.get(), "receptionTimeLabel");
        QVERIFY(label->isVisibleTo(window_.get()));
        const QFontMetrics metrics = label->fontMetrics();
        QVERIFY(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width());
        QVERIFY(metrics.height() <= label->contentsRect().height());
        auto* client = Find<QWidget>(window_.get(), "clientArea");
        const auto place = [client](const QWidget* widget) {
            return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
        };
        QVERIFY(client->rect().contains(place(label)));
        // Clear of every control in the window...
        for (const char* area : {"clientArea", "recordGroup", "chartGroup"}) {
            for (QWidget* other : Find<QWidget>(window_.get(), area)
                                      ->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == label || other->objectName().isEmpty() ||
                    other->objectName().endsWith("Group") || !other->isVisibleTo(window_.get())) {
                    continue;
                }
                QVERIFY2(!place(label).intersects(place(other)), qPrintable(other->objectName()));
            }
        }
        // ...and of the chart's caption, whichever channel it names.
        auto* chartGroup = Find<QGroupBox>(window_.get(), "chartGroup");
        for (int channel = 0; channel < kChannelCount; ++channel) {
            ChannelButton(channel)->click();
            const int captionEnd =
                Px(120) + chartGroup->fontMetrics().horizontalAdvance(chartGroup->title() + "    ");
            QVERIFY2(captionEnd < label->x(), qPrintable(chartGroup->title()));
        }
    }

    void mergeDuplicatesLeavesOutWhatOtherLogsHold_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<std::uint8_t>("otherMode"); // of the second log's samples
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("status"); // {dir} stands for the folder
        QTest::newRow("off") << false << std::uint8_t{1} << 58 << "{dir}/b.kss";
        QTest::newRow("on, the same frame twice")
            << true << std::uint8_t{1} << 29 << "29 duplicate records and 1 frame left out";
        QTest::newRow("on, other values at the same times")
            << true << std::uint8_t{0} << 58
            << "0 duplicate records and 0 frames left out; "
               "29 records share a time with other values (kept)";
    }

    void mergeDuplicatesLeavesOutWhatOtherLogsHold() {
        QFETCH(bool, merge);
        QFETCH(std::uint8_t, otherMode);
        QFETCH(int, records);
        QFETCH(QString, status);
        WriteLog(*dir_ / "a.kss", {574000000});
        WriteLog(*dir_ / "b.kss", {574000000}, otherMode);
        auto* action = Find<QAction>(window_.get(), "mergeDuplicatesAction");
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked()); // off unless chosen
        action->setChecked(merge);
        Open({Path("a.kss"), Path("b.kss")});
        QCOMPARE(RecordCount(), records);
        QCOMPARE(StatusText(), QString(status).replace("{dir}", Q(dir_->Path())));
    }

    void mergeDuplicatesIsRememberedAcrossRuns() {
        auto* fileMenu = Find<QMenu>(window_.get(), "fileMenu");
        auto* action = Find<QAction>(window_.get(), "mergeDuplicatesAction");
        QVERIFY(fileMenu->actions().contains(action));
        QCOMPARE(action->text(), QString("&Merge duplicates"));
        for (const bool merge : {true, false}) {
            action->trigger(); // as a click in the menu does
            QCOMPARE(action->isChecked(), merge);
            const MainWindow next(SeamsFor(recorder_, Q(dir_->Path())));
            QCOMPARE(Find<QAction>(&next, "mergeDuplicatesAction")->isChecked(), merge);
        }
    }
    void forwardedFramesReachTheServerOnce() {
        testing::HttpTestServer server;
        ChooseForwarding(ForwardingTo(server.Url()));
        WriteTwoStampedFrames(*dir_ / "pass.kss");
        Open({Path("pass.kss")});
        QCOMPARE(RecordCount(), 87);
        const auto bodies = server.Bodies();
        QCOMPARE(bodies.size(), std::size_t{2});
        QVERIFY2(
            bodies[0].starts_with("noradID=99999&source=QR5TV%2F1&timestamp=2024-09-05T06%3A24%"
                                  "3A24.123Z&frame="),
            bodies[0].c_str());
        QVERIFY2(bodies[1].find("timestamp=2024-09-05T06%3A24%3A29.123Z") != std::string::npos,
                 bodies[1].c_str());
        QCOMPARE(StatusText(), "2 frames forwarded to " + Q(server.Url()));
        QVERIFY(std::filesystem::exists(*dir_ / "tarvolin/forwarded-frames"));

        Open({Path("pass.kss")});
        QCOMPARE(server.Bodies().size(), std::size_t{2}); // nothing sent twice
        QCOMPARE(StatusText(), "0 frames forwarded to " + Q(server.Url()) + " (2 sent before)");
    }

    // A second window, or the tool, sent the frames meanwhile: this window does not send them.
    void framesAnotherRunSentAreNotSentAgain() {
        testing::HttpTestServer server;
        ChooseForwarding(ForwardingTo(server.Url())); // this window reads the ledger now
        WriteTwoStampedFrames(*dir_ / "pass.kss");
        {
            MainWindow other(SeamsFor(recorder_, Q(dir_->Path())));
            QTest::qWait(50); // its settings come from the keychain
            other.OpenChosenLogs({Path("pass.kss")});
            WaitUntilLoadedAndForwarded(&other);
        }
        QCOMPARE(server.Bodies().size(), std::size_t{2});
        Open({Path("pass.kss")});
        QCOMPARE(server.Bodies().size(), std::size_t{2});
        QCOMPARE(StatusText(), "0 frames forwarded to " + Q(server.Url()) + " (2 sent before)");
    }

    void anotherServerChosenWhileFramesWaitSaysWhatWasDropped() {
        QTcpServer silent; // takes connections, never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ChooseForwarding(
            ForwardingTo("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/telemetry"));
        WriteTwoStampedFrames(*dir_ / "pass.kss");
        recorder_.nextChoice = {LogChoiceKind::Chosen, {Path("pass.kss")}};
        Trigger("openAction");
        QTRY_VERIFY(!window_->Loading());
        QVERIFY(Find<QAction>(window_.get(), "stopForwardingAction")->isEnabled());
        QVERIFY2(StatusText().endsWith("2 frames waiting"), qPrintable(StatusText()));
        testing::HttpTestServer other;
        ChooseForwarding(ForwardingTo(other.Url()));
        QCOMPARE(StatusText(), QString("2 frames not forwarded: they are sent when their log is "
                                       "opened again with forwarding on"));
        QVERIFY(!Find<QAction>(window_.get(), "stopForwardingAction")->isEnabled());
    }

    // Closing the window ends the load: nothing of it is forwarded, and a later Open runs whole.
    void closingDuringALoadForwardsNothingAndALaterOpenRunsWhole() {
        testing::HttpTestServer server;
        ChooseForwarding(ForwardingTo(server.Url()));
        WriteTwoStampedFrames(*dir_ / "pass.kss");
        WriteLogWithAGap(*dir_ / "z-big.kss");
        window_->show();
        bool closed = false;
        QObject::connect(ProgressBar(), &QProgressBar::valueChanged, window_.get(), [&](int value) {
            if (value > 0 && !closed) {
                closed = true;
                window_->close();
            }
        });
        recorder_.nextChoice = {LogChoiceKind::Chosen, {Path("pass.kss"), Path("z-big.kss")}};
        Trigger("openAction");
        QTRY_VERIFY(closed && !window_->Loading());
        QTest::qWait(100); // a report of the ended load would come now
        QCOMPARE(server.Bodies().size(), std::size_t{0});
        window_->show();
        Open({Path("a.kss"), Path("B.kss")});
        QCOMPARE(Counter(), QString("#1 / 58"));
    }

    void forwardingSaysWhatCameOfIt_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("answer");       // the server's HTTP status
        QTest::addColumn<QString>("userInfo"); // put into the address
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("status"); // {url} as shown, {dir} the folder
        QTest::newRow("off") << false << 200 << "" << QStringList{"pass.kss"} << 0
                             << "{dir}/pass.kss";
        QTest::newRow("the server fails")
            << true << 500 << "" << QStringList{"pass.kss"} << 0
            << "2 frames could not be forwarded to {url}: the server answered HTTP 500; they "
               "are sent with the next load";
        QTest::newRow("a password in the address")
            << true << 200 << "me:secret@" << QStringList{"pass.kss"} << 2
            << "2 frames forwarded to {url}";
        QTest::newRow("no reception times")
            << true << 200 << "" << QStringList{"a.kss"} << 0
            << "no frames with a reception time to forward to {url}";
        QTest::newRow("after the load's own message")
            << true << 200 << "" << QStringList{"pass.kss", "pass2-gone.kss"} << 2
            << "{dir}/pass2-gone.kss could not be read: No such file or directory; 2 frames "
               "forwarded to {url}";
    }

    void forwardingSaysWhatCameOfIt() {
        QFETCH(bool, enabled);
        QFETCH(int, answer);
        QFETCH(QString, userInfo);
        QFETCH(QStringList, logs);
        QFETCH(int, sent);
        QFETCH(QString, status);
        testing::HttpTestServer server(answer);
        std::string url = server.Url();
        url.insert(url.find("//") + 2, userInfo.toStdString());
        ForwardingSettings settings = ForwardingTo(url);
        settings.enabled = enabled;
        ChooseForwarding(settings);
        WriteTwoStampedFrames(*dir_ / "pass.kss");
        QStringList paths;
        for (const QString& log : logs) {
            paths.push_back(Path(log.toStdString()));
        }
        Open(paths);
        QCOMPARE(server.Bodies().size(), static_cast<std::size_t>(sent));
        QCOMPARE(StatusText(),
                 status.replace("{url}", Q(UrlForDisplay(url))).replace("{dir}", Q(dir_->Path())));
        QVERIFY(!StatusText().contains("secret"));
        QVERIFY(!StatusLineBox()->text().contains("secret"));
    }

    void forwardFramesChoicesAreCheckedAndRemembered() {
        auto* action = Find<QAction>(window_.get(), "forwardFramesAction");
        QVERIFY(Find<QMenu>(window_.get(), "fileMenu")->actions().contains(action));
        QCOMPARE(action->text(), QString("&Forward Frames…"));
        ChooseForwarding(std::nullopt); // Cancel
        QCOMPARE(recorder_.forwardingOffered.size(), 1);
        QVERIFY(recorder_.forwardingOffered[0] == ForwardingSettings{}); // off, NORAD ID 99999
        QCOMPARE(recorder_.forwardingOffered[0].noradId, QString("99999"));

        const ForwardingSettings chosen = ForwardingTo("https://me:secret@server.example/t");
        ChooseForwarding(chosen);
        ForwardingSettings refused = chosen;
        refused.url = "ftp://server.example/t";
        ChooseForwarding(refused);
        QCOMPARE(recorder_.messages.size(), 1);
        QVERIFY2(recorder_.messages[0].contains("http:// or https://"),
                 qPrintable(recorder_.messages[0]));

        QTest::qWait(50); // the keychain confirms what it keeps
        MainWindow next(SeamsFor(recorder_, Q(dir_->Path())));
        recorder_.nextForwarding = std::nullopt;
        QTest::qWait(50); // the password comes from the keychain
        Find<QAction>(&next, "forwardFramesAction")->trigger();
        QVERIFY(recorder_.forwardingOffered.back() == chosen); // the refused one was not taken
        QVERIFY(testing::ReadText(*dir_ / "settings.ini").find("secret") == std::string::npos);
    }

    void forwardDialogKeepsThePasswordOutOfSight() {
        ForwardDialog dialog(ForwardingTo("https://me:secret@server.example/t"));
        auto* address = Find<QLineEdit>(&dialog, "forwardUrlEdit");
        auto* password = Find<QLineEdit>(&dialog, "forwardPasswordEdit");
        QCOMPARE(address->text(), QString("https://me@server.example/t"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.Settings() == ForwardingTo("https://me:secret@server.example/t"));

        address->setText("ftp://me@server.example/t");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(
            Find<QLabel>(&dialog, "forwardProblemLabel")->text().contains("http:// or https://"));
        address->setText("http://me@server.example:8080/t");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Settings().url, QString("http://me:secret@server.example:8080/t"));
    }

    void forwardingSettingsThatCannotBeUsed_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem"); // a part of it; empty when the settings can be used
        QTest::newRow("good") << "callsign"
                              << "QR5TV"
                              << "";
        QTest::newRow("other scheme") << "url"
                                      << "file:///etc/passwd"
                                      << "http:// or https://";
        QTest::newRow("no host") << "url"
                                 << "https://"
                                 << "http:// or https://";
        QTest::newRow("no callsign") << "callsign"
                                     << " "
                                     << "callsign";
        QTest::newRow("no hemisphere") << "latitude"
                                       << "48.1"
                                       << "latitude";
        QTest::newRow("beyond the pole") << "latitude"
                                         << "91N"
                                         << "latitude";
        QTest::newRow("latitude as longitude") << "longitude"
                                               << "11.6N"
                                               << "longitude";
        QTest::newRow("western longitude") << "longitude"
                                           << "122.4W"
                                           << "";
        QTest::newRow("NORAD ID not a number") << "noradId"
                                               << "4300a"
                                               << "NORAD ID";
        QTest::newRow("off") << "enabled"
                             << "false"
                             << "";
    }

    void forwardingSettingsThatCannotBeUsed() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        ForwardingSettings settings = ForwardingTo("https://server.example/t");
        QString* fields[] = {&settings.url, &settings.callsign, &settings.latitude,
                             &settings.longitude, &settings.noradId};
        const QStringList names{"url", "callsign", "latitude", "longitude", "noradId"};
        if (field == "enabled") {
            settings.enabled = false;
            settings.url = "nonsense";
        } else {
            *fields[names.indexOf(field)] = value;
        }
        const QString found = ForwardingProblem(settings);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(problem), qPrintable(found));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
