// The window: chart rebuilds, one scroll step and start-up; and what a user waits for at 50,000
// records, each to the finished paint of the window. Offscreen unless QT_QPA_PLATFORM says
// otherwise: only a real X server (QT_QPA_PLATFORM=xcb) shows what a user sees.
#include "comparison_reporter.h"

#include "core/frame_handler.h"
#include "core/kiss_reader.h"
#include "core/program_state.h"
#include "tools/sample_log.h"
#include "ui/chart/channel_chart.h"
#include "ui/records/record_panel.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace tarvolin;

void FillTable(ProgramState& program, int frames) {
    samples::SampleLogOptions options;
    options.wodFrames = frames;
    const auto bytes = samples::BuildSampleLog(options);
    program.records.Reset();
    FrameHandler handler(program.frameBuffer, &program.frameLines, program.records);
    KissStreamReader reader(std::ref(handler));
    reader.Feed(bytes);
    reader.Finish();
}

// ChannelChart::Draw and one replot, as choosing a channel does.
void BM_ChartRebuild(benchmark::State& state) {
    auto program = std::make_unique<ProgramState>();
    // A large load first: the rebuild must not depend on what was loaded before.
    FillTable(*program, 1725);
    FillTable(*program, static_cast<int>((state.range(0) + 28) / 29));
    ChannelChart chart;
    chart.resize(657, 265);
    chart.show();
    int channel = 2;
    for (auto _ : state) {
        chart.Draw(program->records, channel);
        chart.replot();
        channel = channel == 2 ? 3 : 2;
    }
    state.counters["points"] = program->records.RecordCount();
}
BENCHMARK(BM_ChartRebuild)
    ->Arg(290)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ScrollStep(benchmark::State& state) {
    MainWindow window;
    FillTable(window.State(), 1725);
    window.State().currentLogPath = "/bench.kss";
    window.RefreshAfterLoad();
    window.show();
    auto* scrollBar = window.findChild<QScrollBar*>("recordScrollBar");
    int value = 1;
    for (auto _ : state) {
        value = value == 25000 ? 25001 : 25000;
        scrollBar->setValue(value);
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Milliseconds, the median of five runs.
void UserWait(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    benchmark->ReportAggregatesOnly(true);
}

// The window at 50,000 records in bar or line mode, shown and painted, at the size of its first
// start or filling the screen (as maximised).
class FullWindow {
  public:
    explicit FullWindow(bool bars, bool screenFilled = false) {
        FillTable(window_.State(), 1725);
        window_.State().currentLogPath = "/bench.kss";
        window_.RefreshAfterLoad();
        if (screenFilled) {
            window_.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        }
        window_.show();
        for (int wait = 0; wait < 100 && !window_.windowHandle()->isExposed(); ++wait) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (!bars) {
            BarsCheckBox()->click();
        }
        FinishPaint();
    }

    // What the user waits for: the queued replot, then the window's paint.
    void FinishPaint() {
        QCoreApplication::processEvents();
        window_.repaint();
    }

    // Zooms to this many points around the middle of the log.
    void ShowPoints(int points) {
        const auto& all = Chart()->ChartPoints();
        const bool time = Chart()->CurrentTimeAxis() == TimeAxis::Time;
        const double middle =
            time ? all[all.size() / 2].time : static_cast<double>(all.size()) / 2.0;
        const double half = points / 2.0 * (time ? kSampleSeconds : 1.0);
        Chart()->xAxis->setRange(middle - half, middle + half);
        Chart()->replot();
        FinishPaint();
    }

    // Battery voltage, current and temperature stacked on the time axis, as Ctrl+clicks on their
    // names and View > Time Axis > Time choose them (here without a note in the settings).
    void StackOnTimeAxis() {
        auto* panel = window_.findChild<RecordPanel*>();
        emit panel->ChannelChosen(2);
        emit panel->ChannelToggled(3);
        emit panel->ChannelToggled(8);
        Chart()->SetTimeAxis(TimeAxis::Time);
        FinishPaint();
    }
    RecordPanel* Panel() { return window_.findChild<RecordPanel*>(); }
    MainWindow& Window() { return window_; }

    ChannelChart* Chart() { return window_.findChild<ChannelChart*>("chart"); }
    QCheckBox* BarsCheckBox() { return window_.findChild<QCheckBox*>("barsCheckBox"); }
    QRadioButton* ChannelButton(int channel) {
        return window_.findChild<QRadioButton*>(QString("channelButton%1").arg(channel));
    }
    QPoint ChartCentre() { return Chart()->axisRect()->rect().center(); }

  private:
    MainWindow window_;
};

void BM_SwitchBarsAndLine(benchmark::State& state) {
    const bool fromBars = state.range(0) == 1;
    FullWindow full(fromBars);
    for (auto _ : state) {
        full.BarsCheckBox()->click();
        full.FinishPaint();
        state.PauseTiming();
        full.BarsCheckBox()->click(); // back again, not timed
        full.FinishPaint();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwitchBarsAndLine)->ArgName("fromBars")->Arg(1)->Arg(0)->Apply(UserWait);

void BM_ChannelChange(benchmark::State& state) {
    FullWindow full(state.range(0) == 1);
    int channel = 3;
    for (auto _ : state) {
        channel = channel == 3 ? 2 : 3;
        full.ChannelButton(channel)->click();
        full.FinishPaint();
    }
}
BENCHMARK(BM_ChannelChange)->ArgName("bars")->Arg(1)->Arg(0)->Apply(UserWait);

void BM_WheelZoomStep(benchmark::State& state) {
    FullWindow full(state.range(0) == 1, state.range(2) == 1);
    full.ShowPoints(static_cast<int>(state.range(1)));
    const QPointF at = full.ChartCentre();
    int notch = -120;
    for (auto _ : state) {
        notch = -notch; // in and out again: every step sees about the same points
        QWheelEvent wheel(at, full.Chart()->mapToGlobal(at), QPoint(), QPoint(0, notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(full.Chart(), &wheel);
        full.FinishPaint();
    }
}
// Every density from more points than pixels to fewer, in a window of the first start's size and
// in one that fills the screen.
BENCHMARK(BM_WheelZoomStep)
    ->ArgNames({"bars", "inView", "screen"})
    ->ArgsProduct({{1, 0}, {50000, 5000, 1500, 600, 150}, {0, 1}})
    ->Apply(UserWait);

void BM_DragStep(benchmark::State& state) {
    FullWindow full(state.range(0) == 1, state.range(2) == 1);
    full.ShowPoints(static_cast<int>(state.range(1)));
    const QPointF start = full.ChartCentre();
    QMouseEvent press(QEvent::MouseButtonPress, start, full.Chart()->mapToGlobal(start),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(full.Chart(), &press);
    double offset = 0;
    for (auto _ : state) {
        offset = offset == 0 ? 10 : 0; // back and forth: every step sees about the same points
        const QPointF at = start + QPointF(offset, 0);
        QMouseEvent move(QEvent::MouseMove, at, full.Chart()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(full.Chart(), &move);
        full.FinishPaint();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, start, full.Chart()->mapToGlobal(start),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(full.Chart(), &release);
}
BENCHMARK(BM_DragStep)
    ->ArgNames({"bars", "inView", "screen"})
    ->ArgsProduct({{1, 0}, {50000, 5000, 1500, 600, 150}, {0, 1}})
    ->Apply(UserWait);

// Three channels stacked on the time axis, at 50,000 records.

// From the first start's size to the whole screen, repainted.
void BM_StackedResizeToScreen(benchmark::State& state) {
    FullWindow full(state.range(0) == 1);
    full.StackOnTimeAxis();
    const QRect first = full.Window().geometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (auto _ : state) {
        full.Window().setGeometry(screen);
        full.FinishPaint();
        state.PauseTiming();
        full.Window().setGeometry(first);
        full.FinishPaint();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StackedResizeToScreen)->ArgName("bars")->Arg(1)->Arg(0)->Apply(UserWait);

// A fourth channel added by Ctrl+click, then taken away again: each step timed.
void BM_StackedAddOrRemoveChannel(benchmark::State& state) {
    FullWindow full(state.range(0) == 1, true);
    full.StackOnTimeAxis();
    for (auto _ : state) {
        emit full.Panel()->ChannelToggled(6);
        full.FinishPaint();
    }
}
BENCHMARK(BM_StackedAddOrRemoveChannel)->ArgName("bars")->Arg(1)->Arg(0)->Apply(UserWait);

void BM_StackedWheelZoomStep(benchmark::State& state) {
    FullWindow full(state.range(0) == 1, true);
    full.StackOnTimeAxis();
    full.ShowPoints(static_cast<int>(state.range(1)));
    const QPointF at = full.ChartCentre();
    int notch = -120;
    for (auto _ : state) {
        notch = -notch;
        QWheelEvent wheel(at, full.Chart()->mapToGlobal(at), QPoint(), QPoint(0, notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(full.Chart(), &wheel);
        full.FinishPaint();
    }
}
BENCHMARK(BM_StackedWheelZoomStep)
    ->ArgNames({"bars", "inView"})
    ->ArgsProduct({{1, 0}, {50000, 5000, 600, 150}})
    ->Apply(UserWait);

void BM_StackedDragStep(benchmark::State& state) {
    FullWindow full(state.range(0) == 1, true);
    full.StackOnTimeAxis();
    full.ShowPoints(static_cast<int>(state.range(1)));
    const QPointF start = full.ChartCentre();
    QMouseEvent press(QEvent::MouseButtonPress, start, full.Chart()->mapToGlobal(start),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(full.Chart(), &press);
    double offset = 0;
    for (auto _ : state) {
        offset = offset == 0 ? 10 : 0;
        const QPointF at = start + QPointF(offset, 0);
        QMouseEvent move(QEvent::MouseMove, at, full.Chart()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(full.Chart(), &move);
        full.FinishPaint();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, start, full.Chart()->mapToGlobal(start),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(full.Chart(), &release);
}
BENCHMARK(BM_StackedDragStep)
    ->ArgNames({"bars", "inView"})
    ->ArgsProduct({{1, 0}, {50000, 5000, 600, 150}})
    ->Apply(UserWait);

void BM_StartUpToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        MainWindow window;
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The offscreen platform says for every window that it cannot pass size hints on.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (!message.contains("propagateSizeHints")) {
            std::fprintf(stderr, "%d: %s\n", static_cast<int>(type), qPrintable(message));
        }
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<tarvolin::bench::ComparisonReporter::Comparison> comparisons({
        {"BM_ChartRebuild/50000/real_time", "", "", 100},
        {"BM_ScrollStep/real_time", "", "", 1},
        {"BM_StartUpToFirstPaint/real_time", "", "", 300},
        {"BM_SwitchBarsAndLine/fromBars:1/repeats:5/real_time", "", "", 100},
        {"BM_SwitchBarsAndLine/fromBars:0/repeats:5/real_time", "", "", 100},
        {"BM_ChannelChange/bars:1/repeats:5/real_time", "", "", 100},
        {"BM_ChannelChange/bars:0/repeats:5/real_time", "", "", 100},
    });
    // Every zoom or pan step, at every density and size: under 30 ms.
    for (const char* step : {"BM_WheelZoomStep", "BM_DragStep"}) {
        for (const int bars : {1, 0}) {
            for (const int inView : {50000, 5000, 1500, 600, 150}) {
                for (const int screen : {0, 1}) {
                    comparisons.push_back(
                        {QString("%1/bars:%2/inView:%3/screen:%4/repeats:5/real_time")
                             .arg(step)
                             .arg(bars)
                             .arg(inView)
                             .arg(screen)
                             .toStdString(),
                         "", "", 30});
                }
            }
        }
    }
    for (const int bars : {1, 0}) {
        comparisons.push_back({QString("BM_StackedResizeToScreen/bars:%1/repeats:5/real_time")
                                   .arg(bars)
                                   .toStdString(),
                               "", "", 100});
        comparisons.push_back({QString("BM_StackedAddOrRemoveChannel/bars:%1/repeats:5/real_time")
                                   .arg(bars)
                                   .toStdString(),
                               "", "", 50});
        for (const char* step : {"BM_StackedWheelZoomStep", "BM_StackedDragStep"}) {
            for (const int inView : {50000, 5000, 600, 150}) {
                comparisons.push_back({QString("%1/bars:%2/inView:%3/repeats:5/real_time")
                                           .arg(step)
                                           .arg(bars)
                                           .arg(inView)
                                           .toStdString(),
                                       "", "", 30});
            }
        }
    }
    tarvolin::bench::ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
