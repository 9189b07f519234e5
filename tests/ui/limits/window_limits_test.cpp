// Drives the real main window on the offscreen platform: a limits file chosen, the value boxes
// and the chart that show it, the list of runs beyond the limits, and a file that changes.
#include "test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/find_part.h"
#include "ui/limits/limit_violations_dialog.h"
#include "ui/window/main_window.h"
#include "ui/window_test_support.h"

#include <QAction>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>

using namespace tarvolin;
using namespace tarvolin::testing;

class WindowLimitsTest : public WindowTest {
    Q_OBJECT

  private:
    void WriteLimits(const std::string& text) {
        testing::WriteBytes(*dir_ / "team.limits", testing::Bytes(text.begin(), text.end()));
    }
    // The lowest and highest value of a channel in the table.
    std::pair<double, double> Span(int channel) const {
        double low = 1e9, high = -1e9;
        const RecordTable& records = window_->State().records;
        for (std::int32_t slot = 1; slot <= records.RecordCount(); ++slot) {
            const double value = *records.Slot(slot).values[static_cast<std::size_t>(channel)];
            low = std::min(low, value);
            high = std::max(high, value);
        }
        return {low, high};
    }

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void boxesChartAndListShowWhatIsBeyondTheLimits() {
        Open({Path("a.kss"), Path("B.kss")});
        const QString firstCounter = Counter();
        // Every battery voltage below its alarm limit, every battery temperature above its
        // warning limit.
        const std::string limits = "battery_voltage_v " + std::to_string(Span(2).second + 1) +
                                   " - - -\n" + "battery_temp_c - - " +
                                   std::to_string(Span(8).first - 1) + " -\n";
        WriteLimits(limits);
        recorder_.nextLimitsFile = Path("team.limits");
        Trigger("limitsAction");
        // Each log's pass is a run of its own: a day lies between them.
        QVERIFY2(StatusText().contains("4 runs of values beyond the limits, 2 of them alarms"),
                 qPrintable(StatusText()));

        QCOMPARE(BoxColour(ValueBox(2)), QColor(200, 0, 0));
        QVERIFY2(ValueBox(2)->toolTip().startsWith("below alarm "),
                 qPrintable(ValueBox(2)->toolTip()));
        QCOMPARE(ValueBox(2)->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(BoxColour(ValueBox(8)), QColor(255, 191, 0));
        QCOMPARE(BoxColour(ValueBox(0)), QColor(Qt::white));
        QCOMPARE(ValueBox(0)->toolTip(), QString());

        ChannelButton(2)->click();
        // The chosen channel's box keeps its limit's colour under the highlight.
        QCOMPARE(BoxColour(ValueBox(2)), QColor(200, 0, 0));
        ChannelButton(8)->click();
        QCOMPARE(BoxColour(ValueBox(8)), QColor(255, 191, 0));
        ChannelButton(2)->click();
        auto* chart = Find<ChannelChart>(window_.get(), "chart");
        QCOMPARE(chart->LimitLineCount(), 2); // the line and its shading
        ChannelButton(0)->click();
        QCOMPARE(chart->LimitLineCount(), 0);

        Trigger("limitViolationsAction");
        LimitViolationsDialog* list = window_->CurrentLimitViolations();
        QVERIFY(list != nullptr);
        auto* table = Find<QTableWidget>(list, "limitViolationsTable");
        QCOMPARE(table->rowCount(), 4);
        // In time order: B.kss's pass (read second, received first), then a.kss's.
        QCOMPARE(table->item(0, 0)->text(), QString("Battery Voltage"));
        QCOMPARE(table->item(0, 4)->text(), QString("29"));
        QCOMPARE(table->item(0, 0)->background().color(), QColor(200, 0, 0));
        QCOMPARE(table->item(1, 0)->background().color(), QColor(255, 191, 0));
        ScrollBar()->setValue(ScrollBar()->maximum());
        QVERIFY(Counter() != firstCounter);
        // A click on a.kss's battery temperature run: its first record, the channel charted
        // and the chart zoomed to the run's 29 records.
        emit table->cellClicked(3, 0);
        QCOMPARE(Counter(), firstCounter);
        QCOMPARE(chart->Channels(), std::vector<int>{8});
        QVERIFY(chart->xAxis->range().size() < chart->ChartPoints().size());
        // The arrow keys choose runs too: up to a.kss's battery voltage run.
        table->setFocus();
        table->setCurrentCell(3, 0);
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(chart->Channels(), std::vector<int>{2});
        QCOMPARE(Counter(), firstCounter);
        // Sorted by channel the other way round.
        table->sortItems(0, Qt::DescendingOrder);
        QCOMPARE(table->item(0, 0)->text(), QString("Battery Temp"));
        QCOMPARE(table->item(3, 0)->text(), QString("Battery Voltage"));
    }

    void aBadFileKeepsTheLimitsInUseAndAChangedFileIsReadAgain() {
        Open({Path("a.kss")});
        WriteLimits("battery_voltage_v " + std::to_string(Span(2).second + 1) + " - - -\n");
        recorder_.nextLimitsFile = Path("team.limits");
        Trigger("limitsAction");
        QCOMPARE(BoxColour(ValueBox(2)), QColor(200, 0, 0));

        WriteLimits("battery_voltage_v 3,3 - - -\n");
        QTRY_VERIFY2(StatusText().contains("team.limits:1: the low alarm \"3,3\" is not a number"),
                     qPrintable(StatusText()));
        QVERIFY(StatusText().endsWith("the limits in use stay as they were"));
        QCOMPARE(BoxColour(ValueBox(2)), QColor(200, 0, 0));

        // A file that gives no limit is no limits file either.
        WriteLimits("# none for now\n");
        QTRY_VERIFY2(StatusText().contains("team.limits: holds no limits"),
                     qPrintable(StatusText()));
        QCOMPARE(BoxColour(ValueBox(2)), QColor(200, 0, 0));

        WriteLimits("battery_voltage_v - - - 1000\n");
        QTRY_COMPARE(BoxColour(ValueBox(2)), QColor(Qt::white));

        // Remembered for the next start.
        MainWindow next(SeamsFor(recorder_, Q(dir_->Path())));
        QSettings settings(Path("settings.ini"), QSettings::IniFormat);
        QCOMPARE(settings.value("limits/file").toString(), Path("team.limits"));
    }
};

QTEST_MAIN(WindowLimitsTest)
#include "window_limits_test.moc"
