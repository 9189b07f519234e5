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
        QVERIFY2(StatusText().contains("2 runs of values beyond the limits, 1 of them an alarm"),
                 qPrintable(StatusText()));

        QCOMPARE(BoxColour(ValueBox(2)), QColor(200, 0, 0));
        QVERIFY2(ValueBox(2)->toolTip().startsWith("below alarm "),
                 qPrintable(ValueBox(2)->toolTip()));
        QCOMPARE(ValueBox(2)->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(BoxColour(ValueBox(8)), QColor(255, 191, 0));
        QCOMPARE(BoxColour(ValueBox(0)), QColor(Qt::white));
        QCOMPARE(ValueBox(0)->toolTip(), QString());

        ChannelButton(2)->click();
        auto* chart = Find<ChannelChart>(window_.get(), "chart");
        QCOMPARE(chart->LimitLineCount(), 2); // the line and its shading
        ChannelButton(0)->click();
        QCOMPARE(chart->LimitLineCount(), 0);

        Trigger("limitViolationsAction");
        LimitViolationsDialog* list = window_->CurrentLimitViolations();
        QVERIFY(list != nullptr);
        auto* table = Find<QTableWidget>(list, "limitViolationsTable");
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QString("Battery Voltage"));
        QCOMPARE(table->item(0, 4)->text(), QString::number(RecordCount()));
        ScrollBar()->setValue(ScrollBar()->maximum());
        QVERIFY(Counter() != firstCounter);
        emit table->cellClicked(1, 0);
        QCOMPARE(Counter(), firstCounter); // both runs start at the first record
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
