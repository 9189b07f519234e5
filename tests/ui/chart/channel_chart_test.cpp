// Drives the channel chart inside the real main window on the offscreen platform.
#include "core/kiss_writer.h"
#include "core/mission_time.h"
#include "core/time_text.h"
#include "test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/channel_series.h"
#include "ui/find_part.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <filesystem>

using namespace tarvolin;
using testing::Find;

namespace {

const QColor kSeriesColour(40, 90, 160);

// The battery-current bytes of the two small logs: -2470.59 mA and 441.18 mA.
constexpr std::uint8_t kLowCurrent = 1;
constexpr std::uint8_t kHighCurrent = 100;

// A log of one whole-orbit-data frame whose 29 samples all carry this battery current.
void WriteFrameLog(const std::string& path, std::uint32_t time, std::uint8_t current) {
    samples::WodSample sample = testing::kExampleSample;
    sample.current = current;
    testing::WriteBytes(path, KissFrame(testing::WodContent(1, time, sample)));
}

// How far a colour lies from the series colour: 0 for the colour itself, 475 for white.
int DistanceFromSeries(QColor colour) {
    return std::abs(colour.red() - kSeriesColour.red()) +
           std::abs(colour.green() - kSeriesColour.green()) +
           std::abs(colour.blue() - kSeriesColour.blue());
}

bool NearSeriesColour(QColor colour) {
    return DistanceFromSeries(colour) < 100;
}

} // namespace

class ChannelChartTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<testing::TempDir> dir_;
    std::unique_ptr<MainWindow> window_;
    ChartFileChoice chartFile_;
    QList<QSize> offeredSizes_;

    QString Path(const std::string& name) const { return QString::fromStdString(*dir_ / name); }
    ChannelChart* Chart() const { return Find<ChannelChart>(window_.get(), "chart"); }
    QString Counter() const { return Find<QLineEdit>(window_.get(), "recordCounter")->text(); }
    // The whole message: the line itself may shorten a long path.
    QString StatusText() const { return Find<QLineEdit>(window_.get(), "statusLine")->toolTip(); }

    // Logs are read off the window's thread: the commands return before the table is full.
    void OpenLogs(const QStringList& paths) {
        window_->OpenChosenLogs(paths);
        QVERIFY(QTest::qWaitFor([this] { return !window_->Loading(); }, 60000));
    }

    // Two logs read in table order late, then early: slots 1-29 are keys 30-58 of the chart and
    // slots 30-58 keys 1-29. The early half carries the low current, the late half the high.
    void OpenTwoFrames() {
        OpenLogs({Path("1-late.kss"), Path("2-early.kss")});
        QCOMPARE(Counter(), QString("#1 / 58"));
    }
    void OpenFullTable() {
        samples::SampleLogOptions options;
        options.wodFrames = 1725; // 50,025 records: the table fills
        options.firstSampleTime = 100000000;
        const std::string path = *dir_ / "full.kss";
        testing::WriteBytes(path, samples::BuildSampleLog(options));
        OpenLogs({QString::fromStdString(path)});
        QCOMPARE(Counter(), QString("#1 / 50000"));
    }
    QPoint PixelOf(double key) const {
        return {static_cast<int>(std::floor(Chart()->xAxis->coordToPixel(key))),
                Chart()->axisRect()->rect().center().y()};
    }

  private slots:
    void init() {
        dir_ = std::make_unique<testing::TempDir>();
        chartFile_ = {};
        offeredSizes_.clear();
        UiSeams seams;
        seams.chooseLogs = [](QWidget*) { return LogChoice{}; };
        seams.startDetached = [](const QString&, const QStringList&) { return true; };
        seams.showMessage = [](QWidget*, const QString&, const QString&, QMessageBox::Icon) {};
        seams.chooseChartFile = [this](QWidget*, QSize chartSize) {
            offeredSizes_.push_back(chartSize);
            return chartFile_;
        };
        seams.programFolder = QString::fromStdString(dir_->Path());
        window_ = std::make_unique<MainWindow>(seams);
        WriteFrameLog(*dir_ / "1-late.kss", 574100000, kHighCurrent);
        WriteFrameLog(*dir_ / "2-early.kss", 574000000, kLowCurrent);
    }
    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void emptyChartShowsNoScaleAndNoNamelessEntry_data() {
        QTest::addColumn<QByteArray>("log"); // empty: no log read yet
        QTest::addColumn<QString>("legend");
        QTest::newRow("before any log") << QByteArray() << QString();
        QTest::newRow("log without records")
            << QByteArray("\xC0\x00\x41\xC0", 4) << QString("Battery Curr");
    }

    void emptyChartShowsNoScaleAndNoNamelessEntry() {
        QFETCH(QByteArray, log);
        QFETCH(QString, legend);
        if (!log.isEmpty()) {
            OpenTwoFrames(); // a chart with data first: nothing of it may stay
            testing::WriteBytes(*dir_ / "beacons.kss", {log.begin(), log.end()});
            OpenLogs({Path("beacons.kss")});
        }
        ChannelChart* chart = Chart();
        chart->replot();
        QStringList entries;
        for (int i = 0; chart->legend->visible() && i < chart->legend->itemCount(); ++i) {
            entries.push_back(
                qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i))->plottable()->name());
        }
        QCOMPARE(entries, legend.isEmpty() ? QStringList() : QStringList{legend});
        for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) {
            const bool labelled = axis->visible() && axis->tickLabels();
            QVERIFY2(!labelled || axis->tickVectorLabels().isEmpty(),
                     qPrintable(axis->tickVectorLabels().join(' ')));
        }
        QCOMPARE(chart->StatisticsText(), QString());
        QVERIFY(!chart->CursorKey());
    }

    void plotShowsEveryPointAtEveryZoom_data() {
        QTest::addColumn<bool>("bars");
        QTest::addColumn<int>("inView");
        QTest::addColumn<bool>("smoothed"); // a smoothed line may spread a point a pixel wide
        for (const bool bars : {true, false}) {
            for (const int inView : {50000, 2000, 600, 100}) {
                QTest::addRow("%s, %d points", bars ? "bars" : "line", inView)
                    << bars << inView << (!bars && inView < ChannelSeries::kMostPointsOfAWideLine);
            }
        }
    }

    // Looks at painted pixels: at 50,000 records and zoomed in, every point's pixel column shows
    // the series colour where the point lies (for bars halfway between the zero line and the
    // value, for the line at the value; where the line is smoothed, at least half tinted within a
    // pixel of it), and the legend's swatch is a box for bars and a thin
    // line for the line.
    void plotShowsEveryPointAtEveryZoom() {
        QFETCH(bool, bars);
        QFETCH(int, inView);
        QFETCH(bool, smoothed);
        OpenFullTable();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        if (!bars) {
            Find<QCheckBox>(window_.get(), "barsCheckBox")->click();
        }
        ChannelChart* chart = Chart();
        const double middle = 25000;
        chart->xAxis->setRange(middle - inView / 2.0, middle + inView / 2.0);
        chart->replot();
        const QImage picture = chart->grab().toImage();

        const int slack = smoothed ? 1 : 0;
        const auto drawnAt = [&](int x, int y) {
            for (int dx = -slack; dx <= slack; ++dx) {
                for (int dy = bars ? 0 : -1 - slack; dy <= (bars ? 0 : 1 + slack); ++dy) {
                    if (DistanceFromSeries(picture.pixelColor(x + dx, y + dy)) <
                        (smoothed ? 240 : 100)) {
                        return true;
                    }
                }
            }
            return false;
        };
        const QRect plot = chart->axisRect()->rect();
        const int cursorX =
            static_cast<int>(std::floor(chart->xAxis->coordToPixel(*chart->CursorKey())));
        const double zeroRow = chart->yAxis->coordToPixel(0);
        QStringList missing;
        for (int key = static_cast<int>(middle - inView / 2.0) + 1; key < middle + inView / 2.0;
             ++key) {
            const double value = chart->ChartPoints()[static_cast<std::size_t>(key - 1)].value;
            const int x = static_cast<int>(std::floor(chart->xAxis->coordToPixel(key)));
            const double valueRow = chart->yAxis->coordToPixel(value);
            if (x <= plot.left() + chart->yAxis->tickLengthIn() || x >= plot.right() ||
                std::abs(x - cursorX) <= 1 || (bars && std::abs(valueRow - zeroRow) < 3)) {
                continue; // under the ticks or the cursor, or a bar too short to look into
            }
            const int y = static_cast<int>(std::lround(bars ? (valueRow + zeroRow) / 2 : valueRow));
            if (!drawnAt(x, y) && missing.size() < 5) {
                missing.push_back(
                    QString("point %1 (%2) at %3,%4").arg(key).arg(value).arg(x).arg(y));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join("; ")));

        const QRect legendItem = chart->legend->item(0)->outerRect();
        int swatchRows = 0;
        for (int y = legendItem.top(); y <= legendItem.bottom(); ++y) {
            bool coloured = false;
            for (int x = legendItem.left(); x <= legendItem.right() && !coloured; ++x) {
                coloured = NearSeriesColour(picture.pixelColor(x, y));
            }
            swatchRows += coloured ? 1 : 0;
        }
        if (bars) {
            QVERIFY2(swatchRows >= 6, qPrintable(QString::number(swatchRows)));
        } else {
            QVERIFY2(swatchRows >= 1 && swatchRows <= 3, qPrintable(QString::number(swatchRows)));
        }
    }

    void cursorMarksTheRecordOnView_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("channel"); // chosen after the slot, -1: none
        QTest::addColumn<double>("key");
        QTest::newRow("first in the table, later in time") << 1 << -1 << 30.0;
        QTest::newRow("last of the first log") << 29 << -1 << 58.0;
        QTest::newRow("first of the second log, earliest") << 30 << -1 << 1.0;
        QTest::newRow("last in the table") << 58 << -1 << 29.0;
        QTest::newRow("kept through a channel change") << 30 << 2 << 1.0;
    }

    void cursorMarksTheRecordOnView() {
        QFETCH(int, slot);
        QFETCH(int, channel);
        QFETCH(double, key);
        OpenTwoFrames();
        Find<QScrollBar>(window_.get(), "recordScrollBar")->setValue(slot);
        if (channel >= 0) {
            Find<QAbstractButton>(window_.get(), QString("channelButton%1").arg(channel))->click();
        }
        QCOMPARE(Chart()->CursorKey(), std::optional<double>(key));
        const ChartPoint& point = Chart()->ChartPoints()[static_cast<std::size_t>(key) - 1];
        QCOMPARE(point.time, window_->State().records.Slot(slot).time);
    }

    void clickingAPointShowsItsRecord_data() {
        QTest::addColumn<double>("lower"); // the view
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("pressKey");
        QTest::addColumn<int>("releaseKey");
        QTest::addColumn<QString>("counter");
        QTest::newRow("earliest point") << 0.5 << 58.5 << 1 << 1 << "#30 / 58";
        QTest::newRow("latest point") << 0.5 << 58.5 << 58 << 58 << "#29 / 58";
        QTest::newRow("first of the later log") << 0.5 << 58.5 << 30 << 30 << "#1 / 58";
        QTest::newRow("zoomed in") << 20.5 << 40.5 << 35 << 35 << "#6 / 58";
        QTest::newRow("a drag is no click") << 0.5 << 58.5 << 10 << 30 << "#1 / 58";
    }

    void clickingAPointShowsItsRecord() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, pressKey);
        QFETCH(int, releaseKey);
        QFETCH(QString, counter);
        OpenTwoFrames();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        ChannelChart* chart = Chart();
        chart->xAxis->setRange(lower, upper);
        chart->replot();
        const QPoint release = PixelOf(releaseKey);
        QTest::mousePress(chart, Qt::LeftButton, {}, PixelOf(pressKey));
        QTest::mouseMove(chart, release);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, release);
        QCOMPARE(Counter(), counter);
        const int slot = counter.mid(1, counter.indexOf(' ') - 1).toInt();
        QCOMPARE(Find<QLabel>(window_.get(), "recordTimeLabel")->text(),
                 QString::fromStdString(RecordTimeText(window_->State().records.Slot(slot).time)) +
                     " UTC");
        if (pressKey == releaseKey) {
            QCOMPARE(chart->CursorKey(), std::optional<double>(releaseKey));
        }
    }

    void toolTipSaysWhenThePointWasReceived_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("received") << 1
                                  << "10.03.2018 12:26:40\nBattery Curr: -2470.59 mA\n"
                                     "received 05.09.2024 06:24:24 UTC";
        QTest::newRow("unknown") << 58
                                 << "11.03.2018 16:41:20\nBattery Curr: 441.18 mA\n"
                                    "reception time unknown";
    }

    void toolTipSaysWhenThePointWasReceived() {
        QFETCH(int, key);
        QFETCH(QString, toolTip);
        // The late frame, of unknown reception, comes first; the early one (keys 1-29) was
        // received at a known time.
        samples::WodSample low = testing::kExampleSample;
        low.current = kLowCurrent;
        samples::WodSample high = testing::kExampleSample;
        high.current = kHighCurrent;
        testing::WriteBytes(*dir_ / "stamped.kss",
                            testing::Concat({KissFrame(testing::WodContent(1, 574100000, high)),
                                             KissFrame(samples::StampFrameContent(1725517464123)),
                                             KissFrame(testing::WodContent(2, 574000000, low))}));
        OpenLogs({Path("stamped.kss")});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        ChannelChart* chart = Chart();
        const QPoint at = PixelOf(key);
        QHelpEvent help(QEvent::ToolTip, at, chart->mapToGlobal(at));
        QApplication::sendEvent(chart, &help);
        QCOMPARE(QToolTip::text(), toolTip);
        QToolTip::hideText();
    }

    void statisticsFollowTheView_data() {
        QTest::addColumn<double>("lower"); // the view, or a wheel zoom at the point notchesAt
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("notchesAt");
        QTest::addColumn<QString>("text");
        QTest::newRow("everything")
            << 0.5 << 58.5 << 0
            << QString::fromUtf8("10.03.2018 12:26:40 – 11.03.2018 16:41:20: "
                                 "min -2470.59  max 441.18  mean -1014.71 mA");
        QTest::newRow("the early log")
            << 0.5 << 29.5 << 0
            << QString::fromUtf8("10.03.2018 12:26:40 – 12:54:40: "
                                 "min -2470.59  max -2470.59  mean -2470.59 mA");
        QTest::newRow("points 21 to 35")
            << 20.5 << 35.5 << 0
            << QString::fromUtf8("10.03.2018 12:46:40 – 11.03.2018 16:18:20: "
                                 "min -2470.59  max 441.18  mean -1305.88 mA");
        QTest::newRow("no point in view") << 100.0 << 200.0 << 0 << QString();
        // Six notches in at point 10 show points 7 to 28.
        QTest::newRow("wheel zoom")
            << 0.5 << 58.5 << 10
            << QString::fromUtf8("10.03.2018 12:32:40 – 12:53:40: "
                                 "min -2470.59  max -2470.59  mean -2470.59 mA");
    }

    void statisticsFollowTheView() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, notchesAt);
        QFETCH(QString, text);
        OpenTwoFrames();
        ChannelChart* chart = Chart();
        chart->xAxis->setRange(lower, upper);
        if (notchesAt > 0) {
            chart->replot();
            const QPointF at = PixelOf(notchesAt) + QPointF(0.5, 0);
            QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 6 * 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(chart, &wheel);
        }
        QCOMPARE(chart->StatisticsText(), text);
    }

    void savedChartHasTheChosenSize_data() {
        QTest::addColumn<QString>("name"); // empty: the dialog was cancelled
        QTest::addColumn<QSize>("size");   // invalid: the chart's own size
        QTest::addColumn<QString>("format");
        QTest::newRow("PNG at the chart's size") << "chart.png" << QSize() << "PNG";
        QTest::newRow("PNG, larger") << "chart.PNG" << QSize(1200, 500) << "PNG";
        QTest::newRow("SVG") << "chart.svg" << QSize(800, 300) << "SVG";
        QTest::newRow("cancelled") << "" << QSize() << "";
        QTest::newRow("folder missing") << "gone/chart.png" << QSize(300, 200) << "";
    }

    void savedChartHasTheChosenSize() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QString, format);
        OpenTwoFrames();
        const QString status = StatusText();
        Chart()->replot();
        const QRect plotBefore = Chart()->axisRect()->rect();
        chartFile_ = {name.isEmpty() ? QString() : Path(name.toStdString()), size};
        Find<QAction>(window_.get(), "saveChartAction")->trigger();
        QCOMPARE(offeredSizes_, QList<QSize>{Chart()->size()});
        QCOMPARE(Chart()->axisRect()->rect(), plotBefore); // laid out for the window again

        const QSize expected = size.isValid() ? size : Chart()->size();
        if (format == "PNG") {
            QImage picture(chartFile_.path, "PNG");
            QCOMPARE(picture.size(), expected);
            QCOMPARE(StatusText(), chartFile_.path + " saved");
        } else if (format == "SVG") {
            QSvgRenderer drawing(chartFile_.path);
            QVERIFY(drawing.isValid());
            QCOMPARE(drawing.viewBox(), QRect(QPoint(0, 0), expected));
            QVERIFY(testing::ReadText(chartFile_.path.toStdString()).find("Battery Curr") !=
                    std::string::npos);
            QCOMPARE(StatusText(), chartFile_.path + " saved");
        } else if (name.isEmpty()) {
            QCOMPARE(StatusText(), status);
        } else {
            QVERIFY2(StatusText().startsWith(chartFile_.path + " could not be written: "),
                     qPrintable(StatusText()));
            QVERIFY(!std::filesystem::exists(chartFile_.path.toStdString()));
        }
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir_->Path()),
                               std::filesystem::directory_iterator()),
                 format.isEmpty() ? 2 : 3); // the logs and the picture, no stray file
    }
};

QTEST_MAIN(ChannelChartTest)
#include "channel_chart_test.moc"
