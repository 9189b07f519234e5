// The chart's time axis, fitted value axes, zooms and several channels, in the real main window
// on the offscreen platform.
#include "test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/channel_series.h"
#include "ui/chart/utc_time_ticker.h"
#include "ui/chart/value_fit.h"
#include "ui/find_part.h"
#include "ui/window/main_window.h"
#include "ui/window_test_support.h"

#include <QAction>
#include <QGroupBox>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtTest>

#include <cmath>

using namespace tarvolin;
using namespace tarvolin::testing;

namespace {

constexpr std::int64_t kFirstTime = 574000000; // 10.03.2018 12:26:40
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMinute = 60;

// Frames of plausible telemetry (voltage about 3.7 to 4.0 V), 29 one-minute samples each.
void WriteSampleLog(const std::string& path, int frames, std::int64_t firstTime) {
    samples::SampleLogOptions options;
    options.wodFrames = frames;
    options.firstSampleTime = firstTime;
    testing::WriteBytes(path, samples::BuildSampleLog(options));
}

} // namespace

class ChartModesTest : public WindowTest {
    Q_OBJECT

  private:
    ChartFileChoice chartFile_;

    ChannelChart* Chart() const { return Find<ChannelChart>(window_.get(), "chart"); }
    QString ChartCaption() const { return Find<QGroupBox>(window_.get(), "chartGroup")->title(); }
    // A window on this folder as the program would start it (its settings in the folder).
    void StartWindow() {
        UiSeams seams = SeamsFor(recorder_, Q(dir_->Path()));
        seams.chooseChartFile = [this](QWidget*, QSize) { return chartFile_; };
        window_ = std::make_unique<MainWindow>(seams);
    }
    // Two runs of records three days apart: 10.03.2018 12:26 to 14:21 and 13.03.
    void OpenTwoRuns() {
        WriteSampleLog(*dir_ / "early.kss", 4, kFirstTime);
        WriteSampleLog(*dir_ / "late.kss", 4, kFirstTime + 3 * kDay);
        Open({Path("early.kss"), Path("late.kss")});
        QCOMPARE(RecordCount(), 232);
    }
    void CtrlClick(int channel) {
        QTest::mouseClick(ChannelButton(channel), Qt::LeftButton, Qt::ControlModifier);
    }

  private slots:
    void init() {
        SetUp();
        chartFile_ = {};
        StartWindow();
    }
    void cleanup() { TearDown(); }

    // At first start the records stand in order; a choice of the time axis outlives the run.
    void recordOrderFirstAndTheTimeAxisIsRemembered() {
        QVERIFY(Find<QAction>(window_.get(), "recordOrderAction")->isChecked());
        QCOMPARE(Chart()->CurrentTimeAxis(), TimeAxis::RecordOrder);
        Trigger("timeAxisAction");
        QCOMPARE(Chart()->CurrentTimeAxis(), TimeAxis::Time);
        StartWindow();
        QVERIFY(Find<QAction>(window_.get(), "timeAxisAction")->isChecked());
        QCOMPARE(Chart()->CurrentTimeAxis(), TimeAxis::Time);
        Trigger("recordOrderAction");
        StartWindow();
        QCOMPARE(Chart()->CurrentTimeAxis(), TimeAxis::RecordOrder);
    }

    void timeAxisLeavesTheGapEmpty_data() {
        QTest::addColumn<bool>("bars");
        QTest::newRow("bars") << true;
        QTest::newRow("line") << false;
    }

    // Along the time the three days between the runs take their room and nothing is drawn
    // there: no line joins the runs.
    void timeAxisLeavesTheGapEmpty() {
        QFETCH(bool, bars);
        OpenTwoRuns();
        Trigger("timeAxisAction");
        if (!bars) {
            BarsCheckBox()->click();
        }
        QVERIFY(ShowActive());
        ChannelChart* chart = Chart();
        chart->replot();
        const QImage picture = chart->grab().toImage();
        const QRect plot = chart->axisRect()->rect();
        const auto pixel = [&](double time) {
            return static_cast<int>(chart->xAxis->coordToPixel(time));
        };
        const double lastOfEarly = static_cast<double>(kFirstTime) + 115 * 60;
        // The runs are drawn...
        int drawnColumns = 0;
        for (int x = pixel(static_cast<double>(kFirstTime)); x <= pixel(lastOfEarly); ++x) {
            for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
                if (picture.pixelColor(x, y) == ChartPlots::ColourOf(0)) {
                    ++drawnColumns;
                    break;
                }
            }
        }
        QVERIFY(drawnColumns > 0);
        // ...and the gap is empty, but for the grid and the cursor (at the first record).
        QStringList drawn;
        for (int x = pixel(lastOfEarly) + 3;
             x < pixel(static_cast<double>(kFirstTime + 3 * kDay)) - 2; ++x) {
            for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
                const QColor colour = picture.pixelColor(x, y);
                if (std::abs(colour.red() - 40) + std::abs(colour.green() - 90) +
                        std::abs(colour.blue() - 160) <
                    120) {
                    drawn.push_back(QString("%1,%2").arg(x).arg(y));
                    break;
                }
            }
        }
        QVERIFY2(drawn.isEmpty(), qPrintable(drawn.mid(0, 5).join(' ')));
        QCOMPARE(chart->CursorKey(), std::optional<double>(static_cast<double>(kFirstTime)));
    }

    // Week steps stand at midnight UTC on Mondays, whatever day the view begins on.
    void weekTicksFallOnMondays() {
        struct Ticker : UtcTimeTicker {
            using UtcTimeTicker::createTickVector;
        } ticker;
        for (const std::int64_t start : {kFirstTime, kFirstTime + kDay, kFirstTime + 4 * kDay}) {
            const QVector<double> ticks = ticker.createTickVector(
                7.0 * kDay,
                QCPRange(static_cast<double>(start), static_cast<double>(start + 60 * kDay)));
            QVERIFY(ticks.size() >= 8);
            for (const double tick : ticks) {
                const QDateTime utc = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)
                                          .addSecs(static_cast<qint64>(tick));
                QCOMPARE(utc.date().dayOfWeek(), 1);
                QCOMPARE(utc.time(), QTime(0, 0));
            }
        }
    }

    void timeTicksAreRoundAndDated_data() {
        QTest::addColumn<double>("from"); // seconds after the first record; -1: everything
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("axisLabel");
        QTest::addColumn<double>("step");     // every tick a multiple of it
        QTest::addColumn<QString>("pattern"); // of every label
        QTest::addColumn<QString>("date");    // in a label; empty: none needed
        const QString date = R"(\d\d\.\d\d\.2018)";
        QTest::newRow("everything: days")
            << -1.0 << -1.0 << "UTC" << double(kDay) << "^" + date + "$"
            << "";
        QTest::newRow("across midnight: times, dated")
            << 11.0 * 3600 << 13.0 * 3600 << "UTC" << 1800.0 << R"(^\d\d:\d\d(\n)" + date + ")?$"
            << "00:00\n11.03.2018";
        QTest::newRow("one hour: times, the date on the axis")
            << 600.0 << 4200.0 << "UTC, 10.03.2018" << 300.0 << R"(^\d\d:\d\d$)"
            << "";
    }

    void timeTicksAreRoundAndDated() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, axisLabel);
        QFETCH(double, step);
        QFETCH(QString, pattern);
        QFETCH(QString, date);
        OpenTwoRuns();
        Trigger("timeAxisAction");
        ChannelChart* chart = Chart();
        if (from >= 0) {
            chart->xAxis->setRange(static_cast<double>(kFirstTime) + from,
                                   static_cast<double>(kFirstTime) + to);
        }
        const QStringList labels = chart->VisibleTickLabels();
        const QString all = labels.join(' ');
        QCOMPARE(chart->xAxis->label(), axisLabel);
        QVERIFY2(labels.size() >= 2, qPrintable(all));
        for (const double tick : chart->xAxis->tickVector()) {
            QVERIFY2(std::fmod(tick, step) == 0, qPrintable(QString::number(tick) + ": " + all));
        }
        for (const QString& label : labels) {
            QVERIFY2(QRegularExpression(pattern).match(label).hasMatch(), qPrintable(all));
        }
        QVERIFY2(date.isEmpty() || labels.contains(date), qPrintable(all));
    }

    // Battery voltage of about 3.7 to 4.0 V fills its plot in either mode, and the axis fits
    // again as the view moves; zero is taken in only when it is near.
    void valueAxisFitsTheValuesInView() {
        OpenTwoRuns();
        ChannelButton(2)->click();
        for (const bool time : {false, true}) {
            Trigger(time ? "timeAxisAction" : "recordOrderAction");
            ChannelChart* chart = Chart();
            chart->ResetView();
            const auto& values = chart->ChartPoints();
            const auto [low, high] = std::minmax_element(
                values.begin(), values.end(),
                [](const ChartPoint& a, const ChartPoint& b) { return a.value < b.value; });
            const QCPRange range = chart->yAxis->range();
            QVERIFY2(low->value > 3 && high->value < 4.5, "the log's voltages");
            QVERIFY2(range.lower > low->value - 0.1 && range.lower < low->value &&
                         range.upper > high->value && range.upper < high->value + 0.1,
                     qPrintable(QString("%1 to %2").arg(range.lower).arg(range.upper)));
            // The first 20 records alone.
            const double firstKey = time ? static_cast<double>(kFirstTime) : 1.0;
            const double spacing = time ? 60 : 1;
            chart->xAxis->setRange(firstKey - spacing / 2, firstKey + 19.5 * spacing);
            double viewLow = 1e9, viewHigh = -1e9;
            for (std::size_t i = 0; i < 20; ++i) {
                viewLow = std::min(viewLow, values[i].value);
                viewHigh = std::max(viewHigh, values[i].value);
            }
            QCOMPARE(chart->yAxis->range(), FittedValueRange(viewLow, viewHigh));
        }
        const struct {
            double low, high, lower, upper;
        } cases[] = {
            {3.7, 4.0, 3.685, 4.015}, // far from zero: the values' span and 5 %
            {1, 3, 0, 3.15},          // zero within the span: taken in
            {-3, -1, -3.15, 0},       // the same below zero
            {-2000, 400, -2120, 520}, // across zero
            {20, 20, 19, 21},         // one value
        };
        for (const auto& c : cases) {
            const QCPRange range = FittedValueRange(c.low, c.high);
            QVERIFY2(std::abs(range.lower - c.lower) < 1e-9 &&
                         std::abs(range.upper - c.upper) < 1e-9,
                     qPrintable(QString("%1..%2 gives %3..%4")
                                    .arg(c.low)
                                    .arg(c.high)
                                    .arg(range.lower)
                                    .arg(range.upper)));
        }
    }

    void resettingTheViewKeepsTheRecordOnView_data() {
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("home");
        QTest::newRow("double-click, records in order") << false << false;
        QTest::newRow("double-click, time") << true << false;
        QTest::newRow("Home, records in order") << false << true;
        QTest::newRow("Home, time") << true << true;
    }

    void resettingTheViewKeepsTheRecordOnView() {
        QFETCH(bool, time);
        QFETCH(bool, home);
        OpenTwoRuns();
        if (time) {
            Trigger("timeAxisAction");
        }
        QVERIFY(ShowActive());
        ChannelChart* chart = Chart();
        const QCPRange whole = chart->xAxis->range();
        ScrollBar()->setValue(100);
        const std::optional<double> cursor = chart->CursorKey();
        // Zoomed into the first run and the value axis zoomed too.
        chart->xAxis->setRange(whole.lower, whole.lower + (whole.upper - whole.lower) / 100);
        chart->replot();
        const QPoint at = chart->axisRect()->rect().center();
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        if (home) {
            QTest::mouseClick(chart, Qt::LeftButton, {}, at); // a click gives the chart the keys
            ScrollBar()->setValue(100);
            QTest::keyClick(chart, Qt::Key_Home);
        } else {
            // As a double-click comes: press, release, double-click, release.
            QTest::mousePress(chart, Qt::LeftButton, {}, at);
            QTest::mouseRelease(chart, Qt::LeftButton, {}, at);
            QMouseEvent twice(QEvent::MouseButtonDblClick, at, chart->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(chart, &twice);
            QTest::mouseRelease(chart, Qt::LeftButton, {}, at);
        }
        QCOMPARE(Counter(), QString("#100 / 232"));
        QCOMPARE(chart->CursorKey(), cursor);
        QCOMPARE(chart->xAxis->range(), whole);
        chart->replot();
        // The value axis fits everything again.
        double low = 1e9, high = -1e9;
        for (const ChartPoint& point : chart->ChartPoints()) {
            low = std::min(low, point.value);
            high = std::max(high, point.value);
        }
        QCOMPARE(chart->yAxis->range(), FittedValueRange(low, high));
    }

    // Ctrl+click adds channels as plots stacked on one time axis, each with its own fitted
    // value axis and unit, one cursor through all; Ctrl+click again takes one away, a plain click
    // shows one channel. Overlay and X–Y lay the same channels out otherwise.
    void ctrlClickStacksChannelsWithOneCursor() {
        OpenTwoRuns();
        Trigger("timeAxisAction");
        QVERIFY(ShowActive());
        ChannelButton(2)->click();
        CtrlClick(3);
        CtrlClick(8);
        ChannelChart* chart = Chart();
        QCOMPARE(chart->Channels(), (std::vector<int>{2, 3, 8}));
        QCOMPARE(ChartCaption(), QString("Battery Voltage, Battery Curr, Battery Temp"));
        QList<QColor> highlighted = HighlightedAt(2);
        highlighted[3] = highlighted[8] = highlighted[2];
        QCOMPARE(BoxColours(), highlighted);
        QVERIFY(ChannelButton(2)->isChecked());

        const auto& plots = chart->Plots();
        QCOMPARE(plots.Rects().size(), std::size_t{3});
        QStringList labels;
        for (const ChannelPlot& plot : plots.Plots()) {
            labels.push_back(plot.valueAxis->label());
        }
        QCOMPARE(labels,
                 (QStringList{"Battery Voltage (V)", "Battery Curr (mA)", "Battery Temp (C)"}));
        QVERIFY(plots.Plots()[0].valueAxis->range().lower > 3); // each fitted to its values
        QVERIFY(plots.Plots()[1].valueAxis->range().lower < -100);

        // One zoom for all, one cursor through all, a click in any plot picks a record.
        chart->xAxis->setRange(static_cast<double>(kFirstTime),
                               static_cast<double>(kFirstTime) + 3600);
        ScrollBar()->setValue(20);
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(plots.Rects()[i]->axis(QCPAxis::atBottom)->range(), chart->xAxis->range());
            QVERIFY(plots.Cursors()[i]->visible());
            QCOMPARE(plots.Cursors()[i]->point1->key(),
                     static_cast<double>(kFirstTime + 19 * kMinute));
        }
        chart->replot();
        const QCPAxisRect* lowest = plots.Rects()[2];
        const QPoint inLowest(static_cast<int>(std::lround(lowest->axis(QCPAxis::atBottom)
                                                               ->coordToPixel(static_cast<double>(
                                                                   kFirstTime + 30 * kMinute)))),
                              lowest->rect().center().y());
        QTest::mouseClick(chart, Qt::LeftButton, {}, inLowest);
        QCOMPARE(Counter(), QString("#31 / 232"));

        CtrlClick(3);
        QCOMPARE(chart->Channels(), (std::vector<int>{2, 8}));
        QCOMPARE(chart->xAxis->range().lower, static_cast<double>(kFirstTime)); // zoom kept
        Trigger("overlayAction");
        QCOMPARE(plots.Rects().size(), std::size_t{1});
        QVERIFY(plots.Plots()[0].valueAxis != plots.Plots()[1].valueAxis); // V and °C
        QCOMPARE(plots.Plots()[1].valueAxis->axisType(), QCPAxis::atRight);
        Trigger("xyAction");
        QVERIFY(plots.XyGraph() != nullptr);
        chart->replot(); // the axes' titles as drawn
        QCOMPARE(chart->xAxis->label(), QString("Battery Voltage (V)"));
        QCOMPARE(chart->yAxis->label(), QString("Battery Temp (C)"));
        QCOMPARE(ChartCaption(), QString("Battery Temp against Battery Voltage"));
        Trigger("xyAction"); // off again: overlaid as before, at the zoom before
        QCOMPARE(plots.Rects().size(), std::size_t{1});
        QVERIFY(Find<QAction>(window_.get(), "overlayAction")->isChecked());
        QCOMPARE(chart->xAxis->range().lower, static_cast<double>(kFirstTime));
        Trigger("overlayAction"); // off: stacked, the zoom kept
        QCOMPARE(plots.Rects().size(), std::size_t{2});
        QCOMPARE(chart->xAxis->range().lower, static_cast<double>(kFirstTime));

        ChannelButton(5)->click(); // a plain click keeps the zoom too
        QCOMPARE(chart->Channels(), std::vector<int>{5});
        QCOMPARE(plots.Rects().size(), std::size_t{1});
        QCOMPARE(chart->xAxis->range().lower, static_cast<double>(kFirstTime));
        QCOMPARE(BoxColours(), HighlightedAt(5));
    }

    // The chart is a tab stop that zooms and moves by the keys; a channel's name takes + to join
    // the stack.
    void theKeyboardZoomsMovesAndStacks() {
        OpenTwoRuns(); // 232 records in record order
        QVERIFY(ShowActive());
        ChannelChart* chart = Chart();
        ChannelButton(kChannelCount - 1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chart));
        const QCPRange whole = chart->xAxis->range();
        QTest::keyClick(chart, Qt::Key_Plus);
        QCOMPARE(chart->xAxis->range().size(), whole.size() / 2);
        const double lower = chart->xAxis->range().lower;
        QTest::keyClick(chart, Qt::Key_Right);
        QCOMPARE(chart->xAxis->range().lower, lower + whole.size() / 8);
        for (int i = 0; i < 20; ++i) { // never narrower than two records
            QTest::keyClick(chart, Qt::Key_Plus);
        }
        QCOMPARE(chart->xAxis->range().size(), 2.0);
        QTest::keyClick(chart, Qt::Key_Minus);
        QCOMPARE(chart->xAxis->range().size(), 4.0);
        QTest::keyClick(chart, Qt::Key_Home);
        QCOMPARE(chart->xAxis->range(), whole);
        QTest::keyClick(chart, Qt::Key_Down); // the records still step
        QCOMPARE(Counter(), QString("#2 / 232"));

        ChannelButton(2)->click();
        ChannelButton(8)->setFocus();
        QTest::keyClick(ChannelButton(8), Qt::Key_Plus);
        QCOMPARE(chart->Channels(), (std::vector<int>{2, 8}));
        QTest::keyClick(ChannelButton(8), Qt::Key_Plus);
        QCOMPARE(chart->Channels(), std::vector<int>{2});
    }

    // The channels, the axis and the zoom stay through an Open; the zoom goes only when the new
    // data does not reach it.
    void choicesSurviveAnOpen() {
        OpenTwoRuns();
        Trigger("timeAxisAction");
        ChannelButton(2)->click();
        CtrlClick(8);
        ChannelChart* chart = Chart();
        const QCPRange zoom(static_cast<double>(kFirstTime) + 600,
                            static_cast<double>(kFirstTime) + 3000);
        chart->xAxis->setRange(zoom);
        Open({Path("early.kss")});
        QCOMPARE(chart->Channels(), (std::vector<int>{2, 8}));
        QCOMPARE(chart->CurrentTimeAxis(), TimeAxis::Time);
        QCOMPARE(chart->xAxis->range(), zoom);
        QVERIFY(ChannelButton(2)->isChecked());

        WriteSampleLog(*dir_ / "later.kss", 2, kFirstTime + 30 * kDay);
        Open({Path("later.kss")});
        QCOMPARE(chart->Channels(), (std::vector<int>{2, 8}));
        QCOMPARE(chart->xAxis->range(),
                 QCPRange(static_cast<double>(kFirstTime + 30 * kDay) - 30,
                          static_cast<double>(kFirstTime + 30 * kDay + 57 * kMinute) + 30));
    }

    // Save Chart writes the stacked plots as shown, titled, with their units and a dated axis.
    void savedChartHasTitleUnitsAndDates() {
        OpenTwoRuns();
        Trigger("timeAxisAction");
        ChannelButton(2)->click();
        CtrlClick(3);
        for (const char* name : {"chart.png", "chart.svg"}) {
            chartFile_ = {Path(name), QSize(1000, 600)};
            Trigger("saveChartAction");
            QCOMPARE(StatusText(), chartFile_.path + " saved");
        }
        QCOMPARE(QImage(Path("chart.png"), "PNG").size(), QSize(1000, 600));
        QVERIFY(QSvgRenderer(Path("chart.svg")).isValid());
        const std::string drawing = testing::ReadText(*dir_ / "chart.svg");
        for (const char* text : {"Battery Voltage, Battery Curr", "Battery Voltage (V)",
                                 "Battery Curr (mA)", "UTC", "11.03.2018"}) {
            QVERIFY2(drawing.find(text) != std::string::npos, text);
        }
        QCOMPARE(Chart()->plotLayout()->rowCount(), 3); // the title is gone from the window
    }
};

QTEST_MAIN(ChartModesTest)
#include "chart_modes_test.moc"
