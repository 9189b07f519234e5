// Moving through the records in the real main window (offscreen): the scroll bar and its keys,
// the record on view after an Open, and View > Go to Record.
#include "core/kiss_writer.h"
#include "core/time_text.h"
#include "test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/common/checked_text_dialog.h"
#include "ui/find_part.h"
#include "ui/window/main_window.h"
#include "ui/window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

using namespace tarvolin;
using namespace tarvolin::testing;

class WindowNavigationTest : public WindowTest {
    Q_OBJECT

  private:
    QString ChartCaption() const { return Find<QGroupBox>(window_.get(), "chartGroup")->title(); }
    ChannelChart* Chart() const { return Find<ChannelChart>(window_.get(), "chart"); }

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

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
        QCOMPARE(LabelText("recordTimeLabel"), Q(RecordTimeText(1199 * 1740 + 1680)) + " UTC");
        QCOMPARE(Chart()->ChartPoints().size(), std::size_t{34800});
        QCOMPARE(ChartCaption(), QString("Battery Curr"));
    }

    // Every Open shows the first record, as at start, and the arrow keys step through the
    // records at once, whichever control had the keyboard before.
    void anOpenShowsTheFirstRecordReadyForTheKeys_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("count");
        QTest::newRow("a smaller load") << "a.kss" << 29;
        QTest::newRow("a larger load") << "c.kss" << 87 * 2;
    }

    void anOpenShowsTheFirstRecordReadyForTheKeys() {
        QFETCH(QString, log);
        QFETCH(int, count);
        WriteLog(*dir_ / "c.kss", {1000, 5000, 9000, 13000, 17000, 21000});
        Open({Path("a.kss"), Path("B.kss")});
        QVERIFY(ShowActive());
        ScrollBar()->setValue(40);
        ChannelButton(5)->setFocus();
        Open({Path(log.toStdString())});
        QCOMPARE(Counter(), QString("#1 / %1").arg(count));
        QCOMPARE(QApplication::focusWidget(), ScrollBar());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(Counter(), QString("#2 / %1").arg(count));
    }

    // The view follows the thumb while it is dragged, and its tool tip names the record's time.
    void theViewFollowsTheDraggedThumb() {
        Open({Path("a.kss"), Path("B.kss")});
        QVERIFY(ShowActive());
        ScrollBar()->setSliderDown(true);
        for (const int slot : {40, 12}) {
            ScrollBar()->setSliderPosition(slot);
            const QString time = Q(RecordTimeText(window_->State().records.Slot(slot).time));
            QCOMPARE(Counter(), QString("#%1 / 58").arg(slot));
            QCOMPARE(LabelText("recordTimeLabel"), time + " UTC");
            QTRY_COMPARE(QToolTip::text(), QString("#%1  %2 UTC").arg(slot).arg(time));
        }
        ScrollBar()->setSliderDown(false);
        QTRY_VERIFY(QToolTip::text().isEmpty());
        QCOMPARE(Counter(), QString("#12 / 58"));
    }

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
                 Q(RecordTimeText(window_->State().records.Slot(to).time)) + " UTC");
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

    void goToTakesRecordNumbersAndTimes_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QStringList>("answers");  // typed one after another; then Cancel
        QTest::addColumn<QStringList>("problems"); // what the question said of each wrong one
        QTest::addColumn<int>("to");
        // a.kss: 11.03.2018 16:13:20 to 16:41:20, records 1 to 29; B.kss: 10.03.2018 12:26:40
        // to 12:54:40, records 30 to 58; a minute apart.
        const QStringList none;
        const QString forms = "Type a record number (1 to 58)\nor a time in UTC: 10.03.2018 "
                              "12:26[:40],\n2018-03-10 12:26[:40] or 12:26[:40] on the day on "
                              "view.";
        QTest::newRow("record number") << 1 << QStringList{"30"} << none << 30;
        QTest::newRow("with blanks") << 1 << QStringList{" 7 "} << none << 7;
        QTest::newRow("beyond the last") << 1 << QStringList{"99999999999999999999"} << none << 58;
        QTest::newRow("zero") << 20 << QStringList{"0"} << none << 1;
        QTest::newRow("date and time") << 1 << QStringList{"10.03.2018 12:30:40"} << none << 34;
        QTest::newRow("nearest time") << 1 << QStringList{"11.03.2018 16:20:55"} << none << 9;
        QTest::newRow("equally near: the first")
            << 1 << QStringList{"10.03.2018 12:31:10"} << none << 34;
        QTest::newRow("before all") << 40 << QStringList{"01.01.2000 00:00:00"} << none << 30;
        QTest::newRow("date and time without seconds")
            << 1 << QStringList{"10.03.2018 12:31"} << none << 34;
        QTest::newRow("ISO, blank") << 1 << QStringList{"2018-03-10 12:30:40"} << none << 34;
        QTest::newRow("ISO, T and Z") << 1 << QStringList{"2018-03-10T12:30:40Z"} << none << 34;
        QTest::newRow("ISO without seconds") << 1 << QStringList{"2018-03-11 16:20"} << none << 8;
        QTest::newRow("time on the day on view") << 40 << QStringList{"12:40:40"} << none << 44;
        QTest::newRow("time without seconds") << 40 << QStringList{"12:40"} << none << 43;
        QTest::newRow("time on another day on view") << 2 << QStringList{"16:40:40"} << none << 28;
        QTest::newRow("not a time, then a number")
            << 5 << QStringList{"yesterday", "30"} << QStringList{forms} << 30;
        QTest::newRow("no such dates, then cancel")
            << 5 << QStringList{"31.02.2018 10:00:00", "2018-02-30 10:00"}
            << QStringList{"There is no day 31.02.2018.", "There is no day 2018-02-30."} << 5;
        QTest::newRow("no such times, then cancel")
            << 5 << QStringList{"24:00:00", "10.03.2018 12:60", "2018-03-10T23:59:60Z"}
            << QStringList{"24:00:00 is no time of day (00:00 to 23:59:59).",
                           "12:60 is no time of day (00:00 to 23:59:59).",
                           "23:59:60 is no time of day (00:00 to 23:59:59)."}
            << 5;
        QTest::newRow("half a form")
            << 5 << QStringList{"10.03.2018", "2018-03-10 12"} << QStringList{forms, forms} << 5;
    }

    void goToTakesRecordNumbersAndTimes() {
        QFETCH(int, from);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, problems);
        QFETCH(int, to);
        Open({Path("a.kss"), Path("B.kss")});
        ScrollBar()->setValue(from);
        recorder_.answers = answers;
        Trigger("goToAction");
        QCOMPARE(recorder_.questions,
                 QStringList{"Go to Record|" +
                             Q(RecordTimeText(window_->State().records.Slot(from).time))});
        QCOMPARE(recorder_.problems, problems);
        QCOMPARE(Counter(), QString("#%1 / 58").arg(to));
        QCOMPARE(StatusText(), Path("B.kss")); // nothing of Go to is left in the status line
    }

    void goToWithoutRecordsSaysSo() {
        Trigger("goToAction");
        QCOMPARE(StatusText(), QString("no records to go to"));
        QVERIFY(recorder_.questions.isEmpty());
    }

    // The question stays open while its answer is wrong, and says why.
    void goToQuestionStaysOpenUntilTheAnswerWillDo() {
        int checked = 0;
        CheckedTextDialog dialog(nullptr, "Go to Record", "Go to:", "yesterday",
                                 [&checked](const QString& answer) {
                                     ++checked;
                                     return answer == "30" ? QString() : "not \"" + answer + "\"";
                                 });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(dialog.Line(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.ProblemLabel()->text(), QString("not \"yesterday\""));
        QVERIFY(dialog.ProblemLabel()->isVisible());
        QTest::keyClicks(dialog.Line(), "30"); // typed over the selected answer
        QVERIFY(!dialog.ProblemLabel()->isVisible());
        QTest::keyClick(dialog.Line(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Answer(), QString("30"));
        QCOMPARE(checked, 2);
    }

    // A zoomed chart moves to show the record Go to chose; one that shows it stays.
    void goToBringsTheRecordIntoAZoomedChart() {
        WriteFrames(*dir_ / "c.kss", 10); // 290 records in time order
        Open({Path("c.kss")});
        Chart()->xAxis->setRange(0.5, 20.5);
        recorder_.answers = {"150"};
        Trigger("goToAction");
        QCOMPARE(Chart()->CursorKey(), std::optional<double>(150));
        QCOMPARE(Chart()->xAxis->range(), QCPRange(140, 160)); // in the middle
        recorder_.answers = {"285"}; // near the end: the view keeps to the data
        Trigger("goToAction");
        QCOMPARE(Chart()->xAxis->range(), QCPRange(270.5, 290.5));
        recorder_.answers = {"280"};
        Trigger("goToAction");
        QCOMPARE(Chart()->xAxis->range(), QCPRange(270.5, 290.5));
    }

    void goToIsAViewCommandOnCtrlG() {
        auto* action = Find<QAction>(window_.get(), "goToAction");
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        auto* menu = Find<QMenu>(window_.get(), "viewMenu");
        QCOMPARE(menu->title(), QString("&View"));
        QVERIFY(menu->actions().contains(action));
        QVERIFY(action->text().contains('&'));
    }
};

QTEST_MAIN(WindowNavigationTest)
#include "window_navigation_test.moc"
