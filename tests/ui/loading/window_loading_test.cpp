// Drives the real main window on the offscreen platform: how logs are chosen, dropped, read,
// cancelled and merged, what a load holds and says, and input that is not a log.
#include "core/kiss_writer.h"
#include "test_support.h"
#include "ui/find_part.h"
#include "ui/window/default_seams.h"
#include "ui/window/main_window.h"
#include "ui/window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace tarvolin;
using namespace tarvolin::testing;

class WindowLoadingTest : public WindowTest {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void twoLogsAreReadInSortedOrderIntoOneTable() {
        Open({Path("B.kss"), Path("a.kss")});
        QCOMPARE(Counter(), QString("#1 / 58"));
        QCOMPARE(StatusText(), Path("B.kss"));
        QCOMPARE(LabelText("recordTimeLabel"),
                 QString("11.03.2018 16:13:20 UTC")); // a.kss came first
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

    // Dropped logs are copies, never moved: a file manager that honoured a move would delete the
    // user's log.
    void droppedFilesOpenAsOneChoiceAndAreCopies_data() {
        QTest::addColumn<int>("offered"); // Qt::DropActions
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("taken");
        QTest::newRow("copy") << int(Qt::CopyAction) << int(Qt::NoModifier) << true;
        QTest::newRow("copy or move, move proposed")
            << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::ShiftModifier) << true;
        QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::NoModifier) << false;
        QTest::newRow("link only") << int(Qt::LinkAction) << int(Qt::NoModifier) << false;
    }

    void droppedFilesOpenAsOneChoiceAndAreCopies() {
        QFETCH(int, offered);
        QFETCH(int, modifiers);
        QFETCH(bool, taken);
        const auto actions = Qt::DropActions(offered);
        const auto keys = Qt::KeyboardModifiers(modifiers);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Path("B.kss")), QUrl::fromLocalFile(Path("a.kss"))});
        QDragEnterEvent enter(QPoint(10, 10), actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(window_.get(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDropEvent drop(QPointF(10, 10), actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(window_.get(), &drop);
        QCOMPARE(drop.isAccepted(), taken);
        if (!taken) {
            QVERIFY(!window_->Loading());
            QCOMPARE(RecordCount(), 0);
            return;
        }
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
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
                               << "{dir}/empty.kss: no frames found";
        QTest::newRow("one FEND") << "fend.kss" << QByteArray(1, '\xC0') << "#0 / 0"
                                  << "{dir}/fend.kss";
        QTest::newRow("random megabyte") << "noise.kss" << noise << "#0 / 0"
                                         << "{dir}/noise.kss: no frames found";
        QTest::newRow("picture") << "p.png" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                 << "#0 / 0"
                                 << "{dir}/p.png: no frames found";
        QTest::newRow("text, not of a text log")
            << "frames.txt" << QByteArray("2024-09-05T06:24:24 00A1\n") << "#0 / 0"
            << "{dir}/frames.txt: no frames found: it is text, but its first line is neither a "
               "frame line (YYYY-MM-DD HH:MM:SS|HEX) nor a HEX line (C0 .. C0), so it was read as "
               "a KISS log";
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

    void logsWithoutFramesAreNamedTogether() {
        testing::WriteBytes(*dir_ / "empty.kss", {});
        testing::WriteBytes(*dir_ / "text.kss", testing::Bytes(4000, 'x'));
        Open({Path("a.kss"), Path("empty.kss"), Path("text.kss")});
        QCOMPARE(RecordCount(), 29);
        QCOMPARE(StatusText(), QString("no frames found in 2 logs: empty.kss, text.kss"));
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

    void droppedRecordsAreSaidForEachLog_data() {
        QTest::addColumn<QStringList>("logs"); // name:frames, read in the order of their names
        QTest::addColumn<QString>("status");   // {dir} stands for the folder
        QTest::newRow("the log before the last")
            << QStringList{"one:690", "three:690", "two:690", "zz-empty:0"}
            << "{dir}/two.kss: 10030 records dropped, the table holds at most 50000; "
               "{dir}/zz-empty.kss: no frames found";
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
            // The table on view stays as it was read: the choice applies from the next Open.
            QCOMPARE(StatusText(), merge ? QString("duplicates are merged from the next Open on")
                                         : QString("duplicates are kept from the next Open on"));
            const MainWindow next(SeamsFor(recorder_, Q(dir_->Path())));
            QCOMPARE(Find<QAction>(&next, "mergeDuplicatesAction")->isChecked(), merge);
        }
    }
};

QTEST_MAIN(WindowLoadingTest)
#include "window_loading_test.moc"
