// The window: chart rebuilds, one scroll step and start-up, offscreen.
#include "comparison_reporter.h"

#include "core/frame_handler.h"
#include "core/kiss_reader.h"
#include "core/program_state.h"
#include "tools/sample_log.h"
#include "ui/channel_chart.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QScrollBar>

#include <cstdio>
#include <memory>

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says for every window that it cannot pass size hints on.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (!message.contains("propagateSizeHints")) {
            std::fprintf(stderr, "%d: %s\n", static_cast<int>(type), qPrintable(message));
        }
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tarvolin::bench::ComparisonReporter reporter({
        {"BM_ChartRebuild/50000/real_time", "", "", 100},
        {"BM_ScrollStep/real_time", "", "", 1},
        {"BM_StartUpToFirstPaint/real_time", "", "", 300},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
