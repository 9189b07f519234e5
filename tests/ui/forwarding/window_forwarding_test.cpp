// Drives the real main window on the offscreen platform: frames forwarded to a server as logs
// are read, what the status line says of it, and the dialog and settings of forwarding.
#include "app/http_test_server.h"
#include "core/kiss_writer.h"
#include "live/forward_ledger.h"
#include "live/sids_request.h"
#include "platform/file_lock.h"
#include "test_support.h"
#include "ui/find_part.h"
#include "ui/forwarding/forward_dialog.h"
#include "ui/settings/forwarding_settings.h"
#include "ui/window/main_window.h"
#include "ui/window_test_support.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTcpServer>
#include <QtTest>

#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace tarvolin;
using namespace tarvolin::testing;

namespace {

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

} // namespace

class WindowForwardingTest : public WindowTest {
    Q_OBJECT

  private:
    void ChooseForwarding(const std::optional<ForwardingSettings>& settings) {
        recorder_.nextForwarding = settings;
        Trigger("forwardFramesAction");
    }

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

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
        QVERIFY(std::filesystem::exists(ForwardLedger::ForServer(server.Url())->Path()));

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

    // Another program forwards to the same server: the window waits for it, without blocking,
    // says for whom, and sends once it is done.
    void framesWaitWhileAnotherProgramForwardsToTheSameServer() {
        testing::HttpTestServer server;
        ChooseForwarding(ForwardingTo(server.Url()));
        WriteTwoStampedFrames(*dir_ / "pass.kss");
        const std::string ledger = ForwardLedger::ForServer(server.Url())->Path();
        std::filesystem::create_directories(std::filesystem::path(ledger).parent_path());
        FileLock other;
        QCOMPARE(other.TryLock(ledger + ".lock", "tarvolin-decode"), FileLock::Outcome::Taken);
        recorder_.nextChoice = {LogChoiceKind::Chosen, {Path("pass.kss")}};
        Trigger("openAction");
        const QString waiting = QString("forwarding to %1: 2 frames wait until tarvolin-decode "
                                        "(process %2) has finished forwarding to the same server")
                                    .arg(Q(server.Url()))
                                    .arg(::getpid());
        QTRY_COMPARE(StatusText(), waiting);
        QVERIFY(server.Requests().empty());
        other.Unlock();
        WaitUntilLoadedAndForwarded(window_.get());
        QCOMPARE(server.Bodies().size(), std::size_t{2});
        QCOMPARE(StatusText(), "2 frames forwarded to " + Q(server.Url()));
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

    // A settings file edited by hand is held to the dialog's rules: nothing goes out with a
    // station value the dialog would refuse, and the window says why.
    void valuesFromTheSettingsFileAreCheckedBeforeUse() {
        testing::HttpTestServer server;
        {
            QSettings file(Q(*dir_ / "settings.ini"), QSettings::IniFormat);
            ForwardingSettings settings = ForwardingTo(server.Url());
            settings.latitude = "91N";
            WriteForwardingSettings(file, settings);
        }
        WriteTwoStampedFrames(*dir_ / "pass.kss");
        MainWindow other(SeamsFor(recorder_, Q(dir_->Path())));
        QTest::qWait(50); // the password comes from the keychain
        const QString said = Find<QLineEdit>(&other, "statusLine")->toolTip();
        QVERIFY2(said.startsWith("Nothing is forwarded: the forwarding settings are not usable "
                                 "(the latitude needs"),
                 qPrintable(said));
        other.OpenChosenLogs({Path("pass.kss")});
        WaitUntilLoadedAndForwarded(&other);
        QCOMPARE(server.Bodies().size(), std::size_t{0});
        const QString status = Find<QLineEdit>(&other, "statusLine")->toolTip();
        QVERIFY2(status.contains("2 frames could not be forwarded") &&
                     status.contains("not usable (the latitude needs"),
                 qPrintable(status));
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

QTEST_MAIN(WindowForwardingTest)
#include "window_forwarding_test.moc"
