// Drives the real main window on the offscreen platform with the mission's archive: a range read
// into the table (cut at the table's limit, here a small one), and logs added to an archive.
#include "archive/archive_store.h"
#include "archive/log_import.h"
#include "live/kiss_test_server.h"
#include "ui/archive/archive_dialog.h"
#include "ui/window_test_support.h"

#include <QtTest>

using namespace tarvolin;
using namespace tarvolin::testing;

class WindowArchiveTest : public WindowTest {
    Q_OBJECT

  private:
    std::optional<ArchiveChoice> nextArchive_;
    std::optional<LiveSettings> nextLive_;
    QList<ArchivePurpose> asked_;

    // The window again, with a table of at most limit records for a range.
    void UseWindowWithLimit(std::int32_t limit) {
        UiSeams seams = SeamsFor(recorder_, Q(dir_->Path()));
        seams.archiveRecordLimit = limit;
        seams.chooseArchive = [this](QWidget*, const ArchiveChoice&, ArchivePurpose purpose) {
            asked_.push_back(purpose);
            return nextArchive_;
        };
        seams.chooseLiveSource = [this](QWidget*, const LiveSettings&) { return nextLive_; };
        window_.reset();
        window_ = std::make_unique<MainWindow>(seams);
    }
    // An archive made as the tool makes it, of the test's two logs: 58 records.
    std::string MakeArchive() {
        std::string db = *dir_ / "mission.db";
        std::string error;
        const auto store = tarvolin::OpenArchive(db, error);
        const LogImportResult result =
            ImportLogs(*store, {*dir_ / "a.kss", *dir_ / "B.kss"}, LogImportOptions{});
        [[maybe_unused]] const bool made = result.error.empty() && result.counts.samplesAdded == 58;
        return db;
    }
    void OpenArchive(const ArchiveChoice& choice) {
        nextArchive_ = choice;
        Trigger("openArchiveAction");
        QVERIFY(QTest::qWaitFor([this] { return !window_->Loading(); }, 60000));
    }
    void AddLogs(const ArchiveChoice& choice, const QStringList& logs) {
        nextArchive_ = choice;
        recorder_.nextChoice = {LogChoiceKind::Chosen, logs};
        QSignalSpy finished(window_.get(), &MainWindow::LoadFinished);
        Trigger("addLogsToArchiveAction");
        QVERIFY(finished.wait(60000));
    }

  private slots:
    void init() {
        asked_.clear();
        nextArchive_.reset();
        nextLive_.reset();
        SetUp();
        UseWindowWithLimit(40);
    }
    void cleanup() { TearDown(); }

    void aRangeIsShownWithHowManyRecordsItHeldAndWhetherItWasCut() {
        const std::string db = MakeArchive();
        OpenArchive({Q(db), ArchiveRange::Everything, {}, {}, {}});
        QCOMPARE(asked_, QList<ArchivePurpose>{ArchivePurpose::Open});
        QCOMPARE(RecordCount(), 40);
        QCOMPARE(Counter(), QString("#1 / 40"));
        // The newest records of the range, in time order: the last 11 of B.kss's frame, then
        // a.kss's.
        QCOMPARE(window_->State().records.Slot(1).time, 574000000 + 18 * 60);
        QCOMPARE(window_->State().records.Slot(40).time, 574101680);
        QCOMPARE(StatusText(),
                 Q(db + ": 58 records from 2018-03-10T12:26:40Z to 2018-03-11T16:41:20Z; the "
                        "newest 40 shown, the 18 older ones left out (the table holds at most "
                        "40): choose a shorter range for them"));
        QVERIFY(!Find<QAction>(window_.get(), "writeHexAction")->isEnabled());

        // A range of one frame's samples, given in UTC.
        const QDateTime from(QDate(2018, 3, 10), QTime(12, 0), Qt::UTC);
        OpenArchive({Q(db), ArchiveRange::Between, from, from.addSecs(3600), {}});
        QCOMPARE(Counter(), QString("#1 / 29"));
        QCOMPARE(StatusText(), Q(db + ": 29 records from 2018-03-10T12:00:00Z to "
                                      "2018-03-10T13:00:00Z"));
        // Logs again: the table holds as many as ever for them.
        Open({Path("a.kss")});
        QCOMPARE(window_->State().records.Capacity(), kMaxRecords);
        QCOMPARE(Counter(), QString("#1 / 29"));
        QVERIFY(Find<QAction>(window_.get(), "writeHexAction")->isEnabled());
    }

    // "The last 7 days it holds" ends at the archive's newest sample and reaches back exactly
    // seven days: a sample seven days before it is left out, the one a minute later is not.
    void theLastSevenDaysReachBackExactlySevenDays() {
        UseWindowWithLimit(100);
        constexpr std::int64_t kStart = 574000000;
        constexpr std::int64_t kMinute = 60;
        constexpr std::int64_t kWeek = kMinute * 60 * 24 * 7;
        // The newest sample lies seven days after the 11th sample of the first log.
        const std::int64_t secondStart = kStart + 10 * kMinute + kWeek - 28 * kMinute;
        std::vector<std::string> logs;
        for (const auto& [name, start] :
             {std::pair{"first.kss", kStart}, {"second.kss", secondStart}}) {
            samples::SampleLogOptions options;
            options.wodFrames = 1;
            options.firstSampleTime = start;
            testing::WriteBytes(*dir_ / name, samples::BuildSampleLog(options));
            logs.push_back(*dir_ / name);
        }
        const std::string db = *dir_ / "week.db";
        std::string error;
        {
            const auto store = tarvolin::OpenArchive(db, error);
            QVERIFY2(store, error.c_str());
            QCOMPARE(ImportLogs(*store, logs, LogImportOptions{}).counts.samplesAdded, 58u);
        }
        OpenArchive({Q(db), ArchiveRange::LastWeek, {}, {}, {}});
        QCOMPARE(RecordCount(), 18 + 29);
        QCOMPARE(window_->State().records.Slot(1).time, kStart + 11 * kMinute);
    }

    void anArchiveThatCannotBeReadIsSaidWithWhyAndChangesNothing() {
        Open({Path("a.kss")});
        auto* scrollBar = Find<QScrollBar>(window_.get(), "recordScrollBar");
        scrollBar->setValue(5);
        const QString counter = Counter();
        const QString time = ValueBox(3)->text();
        testing::WriteBytes(*dir_ / "notes.db", testing::Bytes(600, 'x'));
        OpenArchive({Path("notes.db"), ArchiveRange::Everything, {}, {}, {}});
        QVERIFY2(StatusText().startsWith(Path("notes.db") + ": "), qPrintable(StatusText()));
        const std::string server = "postgresql://team:s3cret@127.0.0.1:1/mission";
        OpenArchive({Q(server), ArchiveRange::Everything, {}, {}, {}});
        QVERIFY2(StatusText().contains("team:***@127.0.0.1:1/mission"), qPrintable(StatusText()));
        QVERIFY(!StatusText().contains("s3cret"));
        // The logs' table, the record on view and the HEX export are as they were.
        QCOMPARE(RecordCount(), 29);
        QCOMPARE(window_->State().currentLogPath, *dir_ / "a.kss");
        QCOMPARE(Counter(), counter);
        QCOMPARE(ValueBox(3)->text(), time);
        QVERIFY(Find<QAction>(window_.get(), "writeHexAction")->isEnabled());
    }

    // A server's password has a field of its own that never shows it, also when it was typed
    // into the address; the choice holds it, encoded as an address must.
    void theArchiveDialogNeverShowsAPassword() {
        ArchiveDialog dialog({"postgresql://team:s3cret@127.0.0.1:5432/mission",
                              ArchiveRange::Everything,
                              {},
                              {},
                              {}},
                             ArchivePurpose::Open);
        auto* location = Find<QLineEdit>(&dialog, "archiveLocationEdit");
        auto* password = Find<QLineEdit>(&dialog, "archivePasswordEdit");
        QCOMPARE(location->text(), QString("postgresql://team@127.0.0.1:5432/mission"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->text(), QString("s3cret"));
        password->setText("Ab#cd?ef");
        QCOMPARE(dialog.Choice().location,
                 QString("postgresql://team:Ab%23cd%3Fef@127.0.0.1:5432/mission"));
        location->setText("postgresql://ops:typed@db.example/mission");
        emit location->editingFinished();
        QCOMPARE(location->text(), QString("postgresql://ops@db.example/mission"));
        QCOMPARE(password->text(), QString("typed"));
        // A file has no password.
        location->setText("mission.db");
        password->clear();
        QCOMPARE(dialog.Choice().location, QString("mission.db"));
    }

    void logsAreAddedWithProgressAndAReport() {
        const ArchiveChoice archive{Path("new.db"), ArchiveRange::Everything, {}, {}, "dl1abc"};
        AddLogs(archive, {Path("a.kss"), Path("B.kss")});
        QCOMPARE(asked_, QList<ArchivePurpose>{ArchivePurpose::AddLogs});
        QCOMPARE(StatusText(), QString("archive: 58 samples added, 0 already there, 0 conflicts; "
                                       "2 frames added; 2 receptions"));
        AddLogs(archive, {Path("a.kss")});
        QVERIFY2(StatusText().startsWith("archive: 0 samples added"), qPrintable(StatusText()));
        QVERIFY2(StatusText().contains("; 0 frames added"), qPrintable(StatusText()));
        // The window's table is not the archive's: it stays as it was.
        QCOMPARE(RecordCount(), 0);
        OpenArchive({Path("new.db"), ArchiveRange::Everything, {}, {}, {}});
        QCOMPARE(Counter(), QString("#1 / 40"));

        nextArchive_ = ArchiveChoice{Path("new.db"), ArchiveRange::Everything, {}, {}, "no call"};
        Trigger("addLogsToArchiveAction");
        QVERIFY2(StatusText().contains("call sign"), qPrintable(StatusText()));
    }

    // The server's library reads a "#" or "?" before the "@" as part of the password: such an
    // address is not remembered either, nor is any part of its password written.
    void anAddressWithAPasswordIsNotRemembered() {
        const QString addresses[] = {
            "postgresql://station:Ab#cd?ef@db.example.org/tarvolin",
            "postgresql://station:?Ab#cd@db.example.org/tarvolin",
            "postgresql://db.example.org/tarvolin?user=station&password=Ab%23cd",
        };
        for (const QString& address : addresses) {
            const QString path = Path("remembered.ini");
            QFile::remove(path);
            {
                QSettings store(path, QSettings::IniFormat);
                LiveSettings live;
                live.archive = address;
                WriteLiveSettings(store, live);
                WriteArchiveChoice(store, {address, ArchiveRange::Everything, {}, {}, {}});
            }
            const QSettings store(path, QSettings::IniFormat);
            QVERIFY2(ReadLiveSettings(store).archive.isEmpty(), qPrintable(address));
            QVERIFY2(ReadArchiveChoice(store).location.isEmpty(), qPrintable(address));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("Ab"), qPrintable(address));
        }
    }

    void aLiveSessionAddsItsFramesToTheArchiveToo() {
        samples::SampleLogOptions pass;
        pass.wodFrames = 4;
        testing::KissTestServer server({{samples::BuildSampleLog(pass), 100}});
        LiveSettings live;
        live.port = server.Port();
        live.toArchive = true;
        live.archive = Path("live.db");
        nextLive_ = live;
        Trigger("receiveLiveAction");
        QVERIFY(QTest::qWaitFor([this] { return RecordCount() == 116; }, 30000));
        Trigger("stopLiveAction");
        QVERIFY2(StatusText().contains("; archive: 116 samples added, 0 already there"),
                 qPrintable(StatusText()));
        // Remembered for the next session.
        QVERIFY(ReadLiveSettings(QSettings(Path("settings.ini"), QSettings::IniFormat)).toArchive);
        OpenArchive({Path("live.db"), ArchiveRange::Everything, {}, {}, {}});
        QVERIFY2(StatusText().contains("live.db: 116 records from"), qPrintable(StatusText()));
    }
};

QTEST_MAIN(WindowArchiveTest)
#include "window_archive_test.moc"
