// Drives the real main window on the offscreen platform: the record on view, its channels and
// chart, the keys and Go to that move through the records, the status line, Info and start-up.
#include "core/channels.h"
#include "core/kiss_writer.h"
#include "core/time_text.h"
#include "test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/common/qt_helpers.h"
#include "ui/find_part.h"
#include "ui/window/info_dialog.h"
#include "ui/window/main_window.h"
#include "ui/window/status_line.h"
#include "ui/window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace tarvolin;
using namespace tarvolin::testing;

namespace {

// Whether a line edit shows its whole text, neither end scrolled out of sight.
bool ShowsWholeText(QLineEdit* box) {
    box->grab(); // painting places the text as the box shows it
    const int middle = box->height() / 2;
    // Probes the box's vertical middle at both inner edges. Near the left, the cursor position
    // must be 0. Two pixels short of the right, it must equal the text length. A text scrolled
    // either way, or too long for the box, fails one of the two.
    return box->cursorPositionAt(QPoint(1, middle)) == 0 &&
           box->cursorPositionAt(QPoint(box->width() - 2, middle)) == box->text().size();
}

// Notes what note() says each time the watched widget paints.
class PaintRecorder : public QObject {
  public:
    // Parented to the watched widget, so the recorder is deleted with it and needs no owner in the
    // test.
    PaintRecorder(QWidget* watched, std::function<QString()> note)
        : QObject(watched), note_(std::move(note)) {
        watched->installEventFilter(this);
    }
    // note_() runs at the moment each paint arrives, so notes holds the window's state as painted,
    // in paint order.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            notes.push_back(note_());
        }
        // Returning false lets the paint go on to the widget, so the recorder never changes what
        // is drawn.
        return false;
    }
    QStringList notes;

  private:
    std::function<QString()> note_;
};

// A record frame received at kStampMs, then one whose reception time is unknown: records 1 to 29
// carry the time, records 30 to 58 do not.
void WriteStampedLog(const std::string& path) {
    // The second record frame's first time is 1740 seconds after the first, the same spacing
    // WriteFrames uses between frames.
    testing::WriteBytes(
        path, testing::Concat({KissFrame(samples::StampFrameContent(kStampMs)),
                               testing::WodFrame(1, 1000), testing::WodFrame(2, 1000 + 1740)}));
}

} // namespace

// Every test function, and every data row, gets a fresh window and folder through init and
// cleanup, which QtTest calls around each one.
class MainWindowTest : public WindowTest {
    Q_OBJECT

  private:
    QString ChartCaption() const { return Find<QGroupBox>(window_.get(), "chartGroup")->title(); }
    ChannelChart* Chart() const { return Find<ChannelChart>(window_.get(), "chart"); }

  private slots:
    // SetUp also writes a.kss and B.kss, one 29-record frame each, which most tests open.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // The record on view

    // Within each menu, and across the menu bar, every accelerator letter leads to one entry.
    void everyMenuHasDistinctAccelerators() {
        // Gives the lower-cased letter after the first '&', or a null QChar when there is none or
        // '&' ends the text. For example, "Save &As" gives 'a'.
        const auto letterOf = [](const QString& text) {
            const qsizetype at = text.indexOf('&');
            return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
        };
        // A std::function, so the lambda can call itself for submenus. Each call has its own
        // table, so one letter may recur in different menus but not within one.
        std::function<void(const QList<QAction*>&, const QString&)> walk =
            [&](const QList<QAction*>& actions, const QString& where) {
                QHash<QChar, QString> taken;
                for (QAction* action : actions) {
                    const QChar letter = letterOf(action->text());
                    if (!letter.isNull()) {
                        QVERIFY2(!taken.contains(letter),
                                 qPrintable(where + ": " + taken.value(letter) + " and " +
                                            action->text()));
                        taken.insert(letter, action->text());
                    }
                    if (action->menu() != nullptr) {
                        walk(action->menu()->actions(), where + " > " + action->text());
                    }
                }
            };
        // The top level starts with the menu bar's own actions, so the menu titles are checked
        // against each other too.
        walk(window_->menuBar()->actions(), "menu bar");
        QCOMPARE(Find<QAction>(window_.get(), "openAction")->shortcut(),
                 QKeySequence(QKeySequence::Open));
    }

    void oneLogShowsTheFirstRecordAndTheBatteryCurrent() {
        // a.kss holds one frame from WriteLog: 29 records, sequence 1, mode 1.
        Open({Path("a.kss")});
        QCOMPARE(Counter(), QString("#1 / 29"));
        QCOMPARE(StatusText(), Path("a.kss"));
        // Channel 3 is the one chosen before any click.
        QVERIFY(ChannelButton(3)->isChecked());
        QCOMPARE(ChartCaption(), QString("Battery Curr"));
        QCOMPARE(LabelText("callSignsLabel"), QString("TRV1   -> CQ    "));
        QCOMPARE(ValueBox(0)->text(), QString("1"));
        // Mode byte 1 shows as "NORM". The next tests show 0 as "SAFE" and 2 as the plain number
        // "2".
        QCOMPARE(ValueBox(1)->text(), QString("NORM"));
    }

    void emptyTableShowsEmptyBoxesAndAnHonestCounter() {
        // A log whose only frame yields no record, as the counter below confirms.
        testing::WriteBytes(*dir_ / "beacons.kss", testing::Hex("C0 00 41 C0"));
        Open({Path("beacons.kss")});
        QCOMPARE(Counter(), QString("#0 / 0"));
        QCOMPARE(LabelText("recordTimeLabel"), QString());
        QCOMPARE(ValueBox(3)->text(), QString());
        // With no records the caption carries the unit, unlike the "Battery Curr" of a loaded
        // table in the test above.
        QCOMPARE(ChartCaption(), QString("Battery Curr (mA)"));
        ChannelButton(2)->click();
        QCOMPARE(ChartCaption(), QString("Battery Voltage (V)"));
        QVERIFY(Chart()->ChartPoints().empty());
    }

    void modeTextsNeverKeepAnEarlierRecordsText() {
        // Three logs of 29 records each, with the modes 0, 1 and 2. Opened in this order, they
        // fill slots 1 to 29, 30 to 58 and 59 to 87.
        WriteLog(*dir_ / "m0.kss", {1000}, 0);
        WriteLog(*dir_ / "m1.kss", {3000}, 1);
        WriteLog(*dir_ / "m2.kss", {5000}, 2);
        Open({Path("m0.kss"), Path("m1.kss"), Path("m2.kss")});
        // Slot 59 is the first record of m2, whose mode has no name and shows as "2". Going back
        // to slot 2 checks that "SAFE" replaces it whole.
        const std::pair<int, const char*> cases[] = {
            {1, "SAFE"}, {30, "NORM"}, {59, "2"}, {2, "SAFE"}};
        for (const auto& [slot, text] : cases) {
            // The scroll bar's value is the 1-based record number shown in the counter.
            ScrollBar()->setValue(slot);
            const QString shown = ValueBox(1)->text();
            QVERIFY2(shown == text,
                     qPrintable(QString("record %1 shows the mode \"%2\", not \"%3\"")
                                    .arg(slot)
                                    .arg(shown, text)));
        }
    }

    void callSignsShowWhatCannotBePrinted() {
        testing::Bytes content = testing::WodContent(1, 1000, testing::kExampleSample);
        // The expected "...1" shows that each of the three changed bytes, the first three of the
        // first call sign, becomes a dot, while its fourth character "1" stays.
        content[8] = 0x02;  // a control character
        content[9] = 0xFF;  // beyond ASCII
        content[10] = 0xFE; // DEL
        testing::WriteBytes(*dir_ / "odd.kss", KissFrame(content));
        Open({Path("odd.kss")});
        QCOMPARE(LabelText("callSignsLabel"), QString("...1   -> CQ    "));
    }

    void receptionTimeShowsForTheRecordOnView_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("text");
        // Slots 1 and 29 are the first and last records of the stamped frame. Slot 30 begins the
        // frame without a stamp.
        QTest::newRow("stamped frame, first") << 1 << "received 05.09.2024 06:24:24 UTC";
        QTest::newRow("stamped frame, last") << 29 << "received 05.09.2024 06:24:24 UTC";
        QTest::newRow("frame without a stamp") << 30 << "reception time unknown";
    }

    void receptionTimeShowsForTheRecordOnView() {
        QFETCH(int, slot);
        QFETCH(QString, text);
        // Before any log is opened, the label is empty.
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
        // The label's text must fit its contents rect in both width and height, so no part of the
        // time is cut off.
        QVERIFY(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width());
        QVERIFY(metrics.height() <= label->contentsRect().height());
        auto* client = Find<QWidget>(window_.get(), "clientArea");
        // Maps a widget into the client area's coordinates, so controls of different containers
        // can be compared.
        const auto place = [client](const QWidget* widget) {
            return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
        };
        QVERIFY(client->rect().contains(place(label)));
        // Clear of every control in the window...
        for (const char* area : {"clientArea", "recordGroup", "chartGroup"}) {
            for (QWidget* other : Find<QWidget>(window_.get(), area)
                                      ->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Unnamed widgets, the group boxes themselves and hidden controls are left out.
                // The group boxes contain the label's area by design.
                if (other == label || other->objectName().isEmpty() ||
                    other->objectName().endsWith("Group") || !other->isVisibleTo(window_.get())) {
                    continue;
                }
                QVERIFY2(!place(label).intersects(place(other)), qPrintable(other->objectName()));
            }
        }
        // ...and of the chart's caption, whichever channel it names.
        auto* chartGroup = Find<QGroupBox>(window_.get(), "chartGroup");
        // Every channel's title is tried, since the caption's length, and so where it ends,
        // changes with the channel.
        for (int channel = 0; channel < kChannelCount; ++channel) {
            ChannelButton(channel)->click();
            // The caption's end is estimated as a fixed offset plus the title's width with four
            // spaces of margin. It must lie left of the label.
            const int captionEnd =
                Px(120) + chartGroup->fontMetrics().horizontalAdvance(chartGroup->title() + "    ");
            QVERIFY2(captionEnd < label->x(), qPrintable(chartGroup->title()));
        }
    }

    // Channels and the chart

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
        // Only the chosen channel's box turns pale yellow. All the others stay white.
        QCOMPARE(BoxColours(), HighlightedAt(channel));
    }

    void barOrLineIsKeptAcrossChannelsAndLoads() {
        Open({Path("a.kss")});
        // Bars are the default style.
        QVERIFY(Chart()->IsBarChart());
        BarsCheckBox()->click();
        QVERIFY(!Chart()->IsBarChart());
        // A channel change and a second load both come between the click and the check, and
        // neither resets the style.
        ChannelButton(6)->click();
        Open({Path("B.kss")});
        QVERIFY(!Chart()->IsBarChart());
        BarsCheckBox()->click();
        QVERIFY(Chart()->IsBarChart());
    }

    void labelStep_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("step");
        // The rows pin the step of 1 up to 59 points and of 2 from 60, then two larger counts.
        const std::pair<int, int> steps[] = {{29, 1}, {40, 1},  {41, 1},  {58, 1},      {59, 1},
                                             {60, 2}, {100, 2}, {140, 4}, {50000, 1250}};
        for (const auto& [points, step] : steps) {
            QTest::addRow("%d points", points) << points << step;
        }
    }

    void labelStep() {
        QFETCH(int, points);
        QFETCH(int, step);
        // LabelStep is static, so this test uses no window.
        QCOMPARE(ChannelChart::LabelStep(static_cast<std::size_t>(points)), step);
    }

    void chartLabelsEverySecondOf87Points() {
        // Three frames of 29 records give 87 points. With a step of 2, the labels fall on records
        // 1, 3, ..., 87: 44 labels.
        WriteLog(*dir_ / "c.kss", {100000, 200000, 300000}); // 87 records: every second labelled
        Open({Path("c.kss")});
        const QStringList labels = Chart()->VisibleTickLabels();
        QCOMPARE(labels.size(), 44);
        // 100000 seconds is one day and 13600 seconds, or 03:46:40. Two records later, 120 seconds
        // on, comes 03:48:40, so records lie 60 seconds apart.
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
        // The earliest point belongs to the log's second frame, so the chart has reordered the
        // table.
        QCOMPARE(points.front().time, 99999960 - 1680);
        // The span ends at the first frame's last record, 100000020 + 1680.
        QCOMPARE(LabelText("timeSpanLabel"), "time span: " + Q(RecordTimeText(99999960 - 1680)) +
                                                 " -> " + Q(RecordTimeText(100000020 + 1680)));
        QCOMPARE(LabelText("recordTimeLabel"),
                 Q(RecordTimeText(100000020)) + " UTC"); // the view keeps table order
    }

    void chartPointsOfEqualTimesKeepTableOrder() {
        // Two stations' logs of the same pass: every time twice, the first log's record first.
        WriteLog(*dir_ / "p1.kss", {1000}, 0);
        WriteLog(*dir_ / "p2.kss", {1000}, 1);
        // Opened as p2 then p1, so the records of p2 take slots 1 to 29 and those of p1 take 30 to
        // 58.
        Open({Path("p2.kss"), Path("p1.kss")});
        const auto& points = Chart()->ChartPoints();
        QCOMPARE(points.size(), std::size_t{58});
        int equalPairs = 0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            QVERIFY(points[i].time <= points[i + 1].time);
            if (points[i].time == points[i + 1].time) {
                ++equalPairs;
                // Among equal times, the record with the lower slot, the earlier in the table,
                // must come first.
                QVERIFY2(points[i].slot < points[i + 1].slot, qPrintable(QString::number(i)));
            }
        }
        // Each of the 29 times appears exactly twice.
        QCOMPARE(equalPairs, 29);
    }

    void theChartIsDrawn() {
        Open({Path("a.kss"), Path("B.kss")});
        // The chart is grabbed only after the window is exposed, so it has been laid out and
        // painted at its real size.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        const QImage chart = Chart()->grab().toImage();
        int barPixels = 0;
        for (int y = 0; y < chart.height(); ++y) {
            for (int x = 0; x < chart.width(); ++x) {
                // Only pixels of exactly the bar colour are counted. Anti-aliased edges do not
                // count.
                barPixels += chart.pixelColor(x, y) == QColor(40, 90, 160) ? 1 : 0;
            }
        }
        QVERIFY2(barPixels > 2000, qPrintable(QString::number(barPixels)));
    }

    // Value boxes and the counter

    void valuesShowWholeWithTheirSign_data() {
        QTest::addColumn<int>("currentByte");
        QTest::addColumn<int>("fipexByte");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fipex");
        // The current rows fit a scale of 7500/255 per byte from -2500: byte 19 gives -2500 +
        // 19·29.41 = -1941.18. The second channel's rows fit 25 per byte, so 255 gives 6375.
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
        // WriteFrames gives every record this sample, so any slot shows these values.
        WriteFrames(*dir_ / "v.kss", 1, 1000, sample);
        Open({Path("v.kss")});
        ScrollBar()->setValue(2);
        // The decimal separator follows the locale, so a comma is turned into a point before
        // comparing.
        QCOMPARE(ValueBox(3)->text().replace(',', '.'), current);
        QCOMPARE(ValueBox(4)->text().replace(',', '.'), fipex);
        // Every box is checked, not only the two changed ones, since the widest values may push
        // any box's text out of sight.
        for (int channel = 0; channel < kChannelCount; ++channel) {
            QVERIFY2(ShowsWholeText(ValueBox(channel)),
                     qPrintable(QString("box %1 hides part of \"%2\"")
                                    .arg(channel)
                                    .arg(ValueBox(channel)->text())));
        }
    }

    void counterShowsWholeWithAFullTable() {
        // 1725 frames of 29 records give 50025 records, of which 50000 are stored, so the counter
        // reaches its longest text.
        WriteFrames(*dir_ / "full.kss", 1725); // 50025 records, 50000 stored
        Open({Path("full.kss")});
        QLineEdit* counter = Find<QLineEdit>(window_.get(), "recordCounter");
        for (const int slot : {10, 9999, 50000}) {
            ScrollBar()->setValue(slot);
            QCOMPARE(Counter(), QString("#%1 / 50000").arg(slot));
            QVERIFY2(ShowsWholeText(counter), qPrintable(Counter()));
        }
        // The status line must end left of the counter, so the two never overlap.
        QVERIFY(StatusLineBox()->geometry().right() < counter->geometry().left());
        // A range of the archive fills a table of a million records.
        counter->setText("#999999 / 1000000");
        QVERIFY2(ShowsWholeText(counter), qPrintable(Counter()));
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
        // A deep folder makes the full message too long for the box, so the shown text must be
        // shortened.
        std::string folder = dir_->Path();
        for (const char* part : {"telemetry-of-the-tarvolin-satellite",
                                 "received-at-the-northern"
                                 "-ground-station",
                                 "march-2018-whole-orbit-data"}) {
            folder += std::string("/") + part;
        }
        std::filesystem::create_directories(folder);
        const QString log = Q(folder) + "/pass-03-10.kss";
        // For "open missing" no log is written, so reading it fails with the system's reason.
        if (command != "open missing") {
            WriteLog(log.toStdString(), {1000});
        }
        Open({log});
        if (command == "csv") {
            Trigger("writeCsvAction");
        }
        // The tooltip keeps the whole message, while the box may show a shortened one.
        const QString whole = Q(folder) + "/" + name + ending;
        QCOMPARE(StatusText(), whole);
        const QString shown = StatusLineBox()->text();
        QVERIFY2(shown.endsWith("/" + name + ending), qPrintable(shown));
        // The box keeps the start of the folder and its end with the file name and reason, and
        // puts an ellipsis in place of the middle.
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
        // FitStatusText is called directly, with no window, on the application font.
        const QString fitted = FitStatusText(text, path, metrics, width);
        QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
        if (metrics.horizontalAdvance(text) <= width) {
            // A text that fits comes back unchanged.
            QCOMPARE(fitted, text);
            return;
        }
        QVERIFY(fitted.contains(QChar(0x2026)));
        // What follows the path stays whole as long as it takes at most half the width.
        const QString reason = text.mid(text.indexOf(path) + path.size());
        if (!path.isEmpty() && metrics.horizontalAdvance(reason) <= width / 2) {
            QVERIFY2(fitted.endsWith(reason), qPrintable(fitted));
            // Only the path's first two characters are required, however narrow the width.
            QVERIFY2(fitted.startsWith(path.left(2)), qPrintable(fitted));
        }
    }

    // View > Messages has every message of the session with its time, in order, also one given
    // while it is open; the status line only the latest.
    void messagesListTheSessionsMessagesWithTheirTimes() {
        WriteLog(dir_->Path() + "/pass.kss", {1000});
        // missing.kss was never written, so the first message is its failure.
        Open({Path("missing.kss")});
        Open({Path("pass.kss")});
        Trigger("messagesAction");
        // The list is taken while the dialog is open, before the CSV is written, so the last line
        // checks a message added while it shows.
        auto* list = Find<QPlainTextEdit>(window_->CurrentMessagesDialog(), "messagesList");
        Trigger("writeCsvAction");
        const QStringList lines = list->toPlainText().split('\n');
        // The log being read, then what became of it.
        const QStringList said{Path("missing.kss"),
                               Path("missing.kss") +
                                   " could not be read: No such file or directory",
                               Path("pass.kss"), Path("pass.csv") + " has been written"};
        QCOMPARE(lines.size(), said.size());
        // The time prefix "dd.dd.dddd hh:mm:ss UTC" plus two spaces is 25 characters, hence
        // mid(25) below.
        const QRegularExpression stamp("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d UTC  ");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(stamp.match(lines[i]).hasMatch(), qPrintable(lines[i]));
            QCOMPARE(lines[i].mid(25), said[i]);
        }
        // The status line holds only the latest of the four messages.
        QCOMPARE(StatusText(), said.back());
    }

    // Info

    void infoIsOneWindowBroughtToTheFront() {
        Trigger("infoAction");
        InfoDialog* first = window_->CurrentInfoDialog();
        QVERIFY(first);
        // A second Info gives back the same dialog, not a new one.
        Trigger("infoAction");
        QCOMPARE(window_->CurrentInfoDialog(), first);
        QCOMPARE(Find<QLabel>(first, "versionLabel")->text(),
                 QString("Version 0.2    (16 March 2018)"));
        QCOMPARE(Find<QLabel>(first, "disclaimerLabel")->text().size(), 485);
        // The disclaimer is written wholly in capitals.
        QCOMPARE(Find<QLabel>(first, "disclaimerLabel")->text(),
                 Find<QLabel>(first, "disclaimerLabel")->text().toUpper());
        // Licence lines that fit a program distributed under the GPL-3, its own code ISC.
        QVERIFY(!Find<QLabel>(first, "copyrightLabel")->text().contains("rights reserved"));
        QVERIFY(Find<QLabel>(first, "copyrightLabel")->text().contains("ISC licence"));
        QVERIFY(Find<QLabel>(first, "licenceLabel")
                    ->text()
                    .contains("distributed under the terms of the GPL-3"));
        QVERIFY(first->rect().contains(Find<QLabel>(first, "licenceLabel")->geometry()));
        QVERIFY(!first->isModal());
        first->close();
        // QTRY_VERIFY processes events while polling, since the pointer may be cleared only after
        // the close has been handled.
        QTRY_VERIFY(!window_->CurrentInfoDialog());
        Trigger("infoAction");
        // Once the first dialog is gone, Info makes a new one.
        QVERIFY(window_->CurrentInfoDialog());
    }

    void exitClosesTheInfoWindowToo() {
        window_->show();
        Trigger("infoAction");
        // A QPointer becomes null when the dialog is deleted, which the check after Exit waits
        // for.
        QPointer<InfoDialog> info = window_->CurrentInfoDialog();
        QVERIFY(info && info->isVisible());
        Trigger("exitAction");
        QTRY_VERIFY(!info);
        QVERIFY(!window_->isVisible());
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
        // The caption's drawn text, plus one space, must end before the address begins. This is a
        // tighter check than the geometry test after it.
        QVERIFY2(textEnd + metrics.horizontalAdvance(' ') <= addressLabel->x(),
                 qPrintable(QString("text ends at %1, the address starts at %2")
                                .arg(textEnd)
                                .arg(addressLabel->x())));
        QVERIFY(captionLabel->geometry().right() < addressLabel->x());
    }

    // Start-up

    void logsNamedAtStartWaitUntilTheWindowIsOnScreen() {
        // Each paint of the status line records its message, plus "reading" while a load runs or
        // the counter otherwise.
        PaintRecorder status(StatusLineBox(), [this] {
            return StatusText() + "|" + (window_->Loading() ? QString("reading") : Counter());
        });
        window_->OpenLogsWhenShown({Path("a.kss")});
        // Pending events run here, so a load started without waiting for the window would already
        // show.
        QCoreApplication::processEvents();
        QVERIFY(!window_->Loading()); // nothing is read before the window is shown
        QCOMPARE(RecordCount(), 0);
        window_->show();
        QTRY_VERIFY(!window_->Loading() && RecordCount() == 29);
        // Some paint must have shown the log's path while reading, so the message is on screen
        // before the load ends.
        QVERIFY2(status.notes.contains(Path("a.kss") + "|reading"),
                 qPrintable(status.notes.join(", ")));
    }
};

// QTEST_MAIN supplies main and the application. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
