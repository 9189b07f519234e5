// Drives the real main window on the offscreen platform with the mission's archive: a range read
// into the table (cut at the table's limit, here a small one), and logs added to an archive.
#include "archive/archive_store.h"
#include "archive/log_import.h"
#include "live/kiss_test_server.h"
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
        // In time order: B.kss's frame first.
        QCOMPARE(window_->State().records.Slot(1).time, 574000000);
        QCOMPARE(StatusText(), Q(db + ": 58 records from 2018-03-10T12:26:40Z to "
                                      "2018-03-11T16:41:20Z; cut to the first 40 (the table "
                                      "holds at most 40): choose a shorter range for the rest"));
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

    void anArchiveThatCannotBeReadIsSaidWithWhy() {
        testing::WriteBytes(*dir_ / "notes.db", testing::Bytes(600, 'x'));
        OpenArchive({Path("notes.db"), ArchiveRange::Everything, {}, {}, {}});
        QVERIFY2(StatusText().startsWith(Path("notes.db") + ": "), qPrintable(StatusText()));
        QCOMPARE(RecordCount(), 0);
        const std::string server = "postgresql://team:s3cret@127.0.0.1:1/mission";
        OpenArchive({Q(server), ArchiveRange::Everything, {}, {}, {}});
        QVERIFY2(StatusText().contains("team:***@127.0.0.1:1/mission"), qPrintable(StatusText()));
        QVERIFY(!StatusText().contains("s3cret"));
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
