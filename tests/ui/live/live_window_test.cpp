// Live reception in the real main window (offscreen), from a KISS server in the test.
#include "app/http_test_server.h"
#include "core/channels.h"
#include "core/live_decoder.h"
#include "live/kiss_test_server.h"
#include "live/live_session.h"
#include "platform/clock.h"
#include "test_support.h"
#include "tools/sample_log.h"
#include "ui/find_part.h"
#include "ui/live/status_field.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QtTest>

#include <cstdlib>
#include <filesystem>

using namespace tarvolin;
using testing::Find;
using namespace std::chrono_literals;

namespace {

struct Recorder {
    std::optional<LiveSettings> nextSource;
    bool nextAnswer = true; // to a yes-or-no question
    QStringList yesNoQuestions;
    QStringList messages;
    QStringList logsToOpen;
    std::optional<ForwardingSettings> forwarding;
    QString limitsFile;
};

UiSeams SeamsFor(Recorder& recorder, const QString& folder) {
    UiSeams seams;
    seams.chooseLogs = [&recorder](QWidget*) {
        return LogChoice{LogChoiceKind::Chosen, recorder.logsToOpen};
    };
    seams.startDetached = [](const QString&, const QStringList&) { return false; };
    seams.showMessage = [&recorder](QWidget*, const QString& title, const QString& text,
                                    QMessageBox::Icon) {
        recorder.messages.push_back(title + "|" + text);
    };
    seams.openSettings = [folder] {
        return std::make_unique<QSettings>(folder + "/settings.ini", QSettings::IniFormat);
    };
    seams.chooseLiveSource = [&recorder](QWidget*, const LiveSettings&) {
        return recorder.nextSource;
    };
    seams.askYesNo = [&recorder](QWidget*, const QString&, const QString& text) {
        recorder.yesNoQuestions.push_back(text);
        return recorder.nextAnswer;
    };
    seams.chooseForwarding = [&recorder](QWidget*, const ForwardingSettings&, const QString&) {
        return recorder.forwarding;
    };
    seams.chooseLimitsFile = [&recorder](QWidget*, const QString&) { return recorder.limitsFile; };
    seams.forwardRetry = {1, 10ms, 10000ms};
    seams.liveForwardInterval = 50ms;
    seams.programFolder = folder;
    return seams;
}

// Record frames of a sample pass only, so that each frame has the same length.
samples::SampleLogOptions PassOptions(int frames) {
    samples::SampleLogOptions options;
    options.wodFrames = frames;
    options.stampFrames = false;
    options.beacons = false;
    return options;
}

// A sample pass whose record frames each follow a stamp frame, as a stamping peer sends them.
std::vector<std::uint8_t> StampedPass(int frames) {
    samples::SampleLogOptions options = PassOptions(frames);
    options.stampFrames = true;
    return samples::BuildSampleLog(options);
}

ForwardingSettings ForwardingTo(const std::string& url) {
    ForwardingSettings forwarding;
    forwarding.enabled = true;
    forwarding.url = QString::fromStdString(url);
    forwarding.callsign = "QR5TV/1";
    forwarding.latitude = "48.1N";
    forwarding.longitude = "11.6E";
    return forwarding;
}

} // namespace

class LiveWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<testing::TempDir> dir_;
    Recorder recorder_;
    std::unique_ptr<MainWindow> window_;

    QString Folder() const { return QString::fromStdString(dir_->Path()); }
    void StartLive(std::uint16_t port) {
        LiveSettings source;
        source.port = port;
        source.recordingFolder = Folder() + "/recordings";
        QDir().mkpath(source.recordingFolder);
        recorder_.nextSource = source;
        Trigger("receiveLiveAction");
    }
    // File > Forward Frames, switched on with a server in the test; the ledger in the test's
    // folder.
    ForwardingSettings SwitchForwardingOn(const testing::HttpTestServer& http) {
        ::setenv("XDG_STATE_HOME", dir_->Path().c_str(), 1);
        recorder_.forwarding = ForwardingTo(http.Url());
        Trigger("forwardFramesAction");
        return *recorder_.forwarding;
    }
    void Trigger(const char* action) const { Find<QAction>(window_.get(), action)->trigger(); }
    QString StatusText() const { return Find<QLineEdit>(window_.get(), "statusLine")->toolTip(); }
    QString Field(const char* name) const { return Find<StatusField>(window_.get(), name)->Text(); }
    bool StatusBarShown() const {
        return !Find<QWidget>(window_.get(), "liveStatusBar")->isHidden();
    }
    QString Counter() const { return Find<QLineEdit>(window_.get(), "recordCounter")->text(); }
    QString Label(const char* name) const { return Find<QLabel>(window_.get(), name)->text(); }
    QScrollBar* ScrollBar() const { return Find<QScrollBar>(window_.get(), "recordScrollBar"); }
    int RecordCount() const { return window_->State().records.RecordCount(); }
    // What the record view shows: the counter, the values, the time and the span.
    QStringList View() const {
        QStringList view{Counter(), Label("recordTimeLabel"), Label("timeSpanLabel"),
                         Label("callSignsLabel")};
        for (int i = 0; i < kChannelCount; ++i) {
            view.push_back(Find<QLineEdit>(window_.get(), QString("valueBox%1").arg(i))->text());
        }
        return view;
    }
    QString RecordingPath() const {
        for (const auto& entry : std::filesystem::directory_iterator(*dir_ / "recordings")) {
            return QString::fromStdString(entry.path().string());
        }
        return {};
    }

  private slots:
    void init() {
        dir_ = std::make_unique<testing::TempDir>();
        recorder_ = Recorder{};
        window_ = std::make_unique<MainWindow>(SeamsFor(recorder_, Folder()));
    }
    void cleanup() {
        window_.reset();
        ::unsetenv("XDG_STATE_HOME");
        dir_.reset();
    }

    // Frames arrive one by one, split inside frames; the view follows the newest record, and the
    // recorded log, opened after the window closed, shows what the live session showed.
    void recordsAppearAsFramesArriveAndTheRecordingOpensTheSame() {
        testing::KissTestServer server({{StampedPass(4), 50, 5ms, 0ms}});
        StartLive(server.Port());
        QVERIFY(Find<QAction>(window_.get(), "stopLiveAction")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(RecordCount(), 4 * 29, 10000);
        QTRY_COMPARE(Counter(), QString("#116 / 116"));
        QTRY_COMPARE(Field("countsField"), QString("116 records, 4 frames"));
        QVERIFY(Field("lastFrameField").startsWith("last frame "));
        QVERIFY(Field("lastFrameField").endsWith(" UTC"));
        QVERIFY(StatusBarShown());
        QVERIFY(Label("loadedLogsLabel").startsWith("live: 127.0.0.1:"));
        QVERIFY(!Label("timeSpanLabel").isEmpty());
        const QStringList liveView = View();
        const QString recording = RecordingPath();
        QVERIFY(QFileInfo(recording).fileName().startsWith("live-"));

        window_.reset(); // closing the window closes the recording whole
        window_ = std::make_unique<MainWindow>(SeamsFor(recorder_, Folder()));
        window_->OpenChosenLogs({recording});
        QTRY_VERIFY(!window_->Loading());
        ScrollBar()->setValue(ScrollBar()->maximum());
        QCOMPARE(View(), liveView);
    }

    // An alarm of a live session stands in the live status bar, by the channel's display name,
    // until it is acknowledged, and is listed with the session's messages.
    void aLiveAlarmStaysInSightUntilAcknowledged() {
        const std::string limits = "battery_voltage_v 1000 - - -\n";
        testing::WriteBytes(*dir_ / "team.limits", testing::Bytes(limits.begin(), limits.end()));
        recorder_.limitsFile = Folder() + "/team.limits";
        Trigger("limitsAction");
        testing::KissTestServer server({{StampedPass(2), 50, 5ms, 0ms}});
        StartLive(server.Port());
        QTRY_COMPARE_WITH_TIMEOUT(RecordCount(), 2 * 29, 10000);
        auto* alarm = Find<QPushButton>(window_.get(), "alarmField");
        QTRY_VERIFY(!alarm->isHidden());
        QVERIFY2(alarm->text().startsWith("Alarm: Battery Voltage below alarm 1000 V from "),
                 qPrintable(alarm->text()));
        QVERIFY(StatusText().startsWith("alarm: Battery Voltage below alarm"));
        alarm->setFocus();
        QTest::keyClick(alarm, Qt::Key_Space);
        QVERIFY(alarm->isHidden());
    }

    // A user who scrolled away stays where they are and is told of the newer records.
    void aViewScrolledAwayStaysAndCountsTheNewerRecords() {
        const auto log = samples::BuildSampleLog(PassOptions(3));
        testing::KissTestServer server({{log, log.size() / 3, 300ms, 0ms}});
        StartLive(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(RecordCount() >= 29, 10000);
        ScrollBar()->setValue(5);
        QTRY_COMPARE_WITH_TIMEOUT(RecordCount(), 87, 10000);
        QTRY_COMPARE(Counter(), QString("#5 / 87"));
        QTRY_COMPARE(Field("newerRecordsField"),
                     QString("82 newer records below (End shows them)"));
        ScrollBar()->setValue(87); // End: following again
        QVERIFY(Field("newerRecordsField").isEmpty());
    }

    // Opening logs while live asks first: no keeps the session, yes ends it and opens them.
    void openingLogsAsksToStopTheLiveSession() {
        testing::WriteBytes(*dir_ / "pass.kss", samples::BuildSampleLog(PassOptions(1)));
        const auto log = samples::BuildSampleLog(PassOptions(2));
        testing::KissTestServer server({{log, SIZE_MAX, 0ms, 0ms}});
        StartLive(server.Port());
        QTRY_COMPARE_WITH_TIMEOUT(RecordCount(), 58, 10000);
        recorder_.logsToOpen = {Folder() + "/pass.kss"};
        recorder_.nextAnswer = false;
        Trigger("openAction");
        QCOMPARE(recorder_.yesNoQuestions.size(), 1);
        QVERIFY(window_->CurrentLiveSession() != nullptr);
        QCOMPARE(RecordCount(), 58);

        recorder_.nextAnswer = true;
        Trigger("openAction");
        QVERIFY(window_->CurrentLiveSession() == nullptr);
        QVERIFY(!Find<QAction>(window_.get(), "stopLiveAction")->isEnabled());
        QTRY_VERIFY(!window_->Loading());
        QCOMPARE(RecordCount(), 29);
        QVERIFY(Label("loadedLogsLabel").startsWith("pass.kss"));
    }

    // With forwarding on, the frames that carry a reception time go out while the session runs.
    void aLiveSessionForwardsItsStampedFrames() {
        testing::HttpTestServer http;
        const ForwardingSettings forwarding = SwitchForwardingOn(http);
        testing::KissTestServer server({{StampedPass(3), SIZE_MAX, 0ms, 0ms}});
        StartLive(server.Port());
        QTRY_COMPARE_WITH_TIMEOUT(http.Bodies().size(), std::size_t{3}, 10000);
        QTRY_VERIFY(Field("forwardingField").startsWith("3 frames forwarded to " + forwarding.url));
    }

    // Frames the server has not taken yet are counted in the forwarding field.
    void framesWaitingForTheServerAreCounted() {
        testing::HttpTestServer http;
        http.SetAnswer(testing::HttpTestServer::Answer::None);
        SwitchForwardingOn(http);
        testing::KissTestServer server({{StampedPass(3), SIZE_MAX, 0ms, 0ms}});
        StartLive(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(Field("forwardingField").startsWith("3 frames to forward"), 10000);
    }

    // Forwarding switched off while receiving stops the sending at once.
    void forwardingSwitchedOffWhileLiveSendsNoMore() {
        testing::HttpTestServer http;
        ForwardingSettings forwarding = SwitchForwardingOn(http);
        const auto log = StampedPass(3);
        testing::KissTestServer server({{log, log.size() / 3, 400ms, 0ms}});
        StartLive(server.Port());
        QTRY_COMPARE_WITH_TIMEOUT(http.Bodies().size(), std::size_t{1}, 10000);
        forwarding.enabled = false;
        recorder_.forwarding = forwarding;
        Trigger("forwardFramesAction");
        QTRY_COMPARE_WITH_TIMEOUT(RecordCount(), 87, 10000);
        QTest::qWait(300); // several forwarding rounds
        QCOMPARE(http.Bodies().size(), std::size_t{1});
    }

    // A command's message stays in the status line while the frames' counts go on in their field.
    void aCommandsMessageOutlastsTheNextFrames() {
        const auto log = samples::BuildSampleLog(PassOptions(20));
        testing::KissTestServer server({{log, log.size() / 20, 100ms, 0ms}});
        StartLive(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(RecordCount() >= 29, 10000);
        Trigger("writeCsvAction");
        QVERIFY(StatusText().endsWith(" has been written"));
        const int records = RecordCount();
        QTRY_VERIFY(RecordCount() > records + 29);
        QVERIFY(StatusText().endsWith(" has been written"));
        QTRY_VERIFY(Field("countsField").startsWith(QString("%1 records, ").arg(RecordCount())));
    }

    // A port nobody listens on: the status line says why and when the next attempt comes. A
    // session that never got a frame leaves no recording behind, and never removes a file it
    // did not create.
    void aRefusedConnectionIsRetriedAndSaidSo() {
        std::uint16_t port = 0;
        {
            testing::KissTestServer closed({});
            port = closed.Port();
        }
        const QString folder = Folder() + "/recordings";
        QDir().mkpath(folder);
        // Empty logs of someone else's, with the names this minute's and the next minute's
        // recordings would have.
        QStringList others;
        for (const std::int64_t ms : {NowMs(), NowMs() + 60000}) {
            others.push_back(folder + "/" + QString::fromStdString(DefaultRecordingName(ms)));
            QFile(others.back()).open(QIODevice::WriteOnly);
        }
        const int narrowest = window_->minimumSizeHint().width();
        StartLive(port);
        QTRY_VERIFY_WITH_TIMEOUT(Field("linkField").startsWith("connection refused"), 10000);
        QVERIFY(Field("linkField").endsWith("; retrying in 1 s"));
        QCOMPARE(Field("countsField"), QString("0 records, 0 frames"));
        QCOMPARE(window_->minimumSizeHint().width(), narrowest); // a long field gives way
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3); // its own, until it ends
        Trigger("stopLiveAction");
        QCOMPARE(StatusText(), QString("live reception ended, 0 records, nothing recorded"));
        QVERIFY(!StatusBarShown());
        QCOMPARE(Label("loadedLogsLabel"), QString("live reception ended — 0 records"));
        QStringList left;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            left.push_back(folder + "/" + name);
        }
        QCOMPARE(left, others);
    }

    // Settings that name no peer are refused with the reason, and nothing starts.
    void aSourceWithoutHostIsRefused() {
        LiveSettings source;
        source.host = " ";
        recorder_.nextSource = source;
        Trigger("receiveLiveAction");
        QCOMPARE(recorder_.messages,
                 QStringList{"Receive Live|Name the host of the KISS server (e.g. 127.0.0.1)."});
        QVERIFY(window_->CurrentLiveSession() == nullptr);
    }
};

QTEST_MAIN(LiveWindowTest)
#include "live_window_test.moc"
