// Reading and decoding a large log, and the CSV and HEX exports.
#include "comparison_reporter.h"

#include "core/frame_handler.h"
#include "core/kiss_reader.h"
#include "core/log_file.h"
#include "core/program_state.h"
#include "export/csv_export.h"
#include "export/export_commands.h"
#include "export/export_paths.h"
#include "platform/atomic_file.h"
#include "tools/sample_log.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace tarvolin;

// Times reading and decoding a large sample log, and the HEX and CSV exports, each beside a floor
// measured in the same run. LargeLog writes the log once to the temporary directory, and the read
// and export benchmarks share it. ReadInto decodes a log file into a ProgramState through a
// FrameHandler. Each export benchmark reads first, because the exports work from the frame list
// and records that the read fills. main gives the ComparisonReporter its figures, floors and
// targets, runs the benchmarks, then deletes the large log.
constexpr int kFramesFor100MB = 340000;

// The large log is made once per run with the sample generator.
const std::string& LargeLog() {
    // The static local runs the lambda only on the first call, so the log is generated and written
    // once per process; later calls return the same path.
    static const std::string path = [] {
        const std::string file =
            std::filesystem::temp_directory_path() / "tarvolin-bench-100mb.kss";
        samples::SampleLogOptions options;
        options.wodFrames = kFramesFor100MB;
        options.firstSampleTime = 100000000;
        const auto bytes = samples::BuildSampleLog(options);
        // The temporary stream is flushed and closed at the end of this full expression, so the
        // file is complete before its path is returned.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

// A null frame list leaves frameLines untouched, so only the records grow.
void ReadInto(ProgramState& program, const std::string& path, bool listFrames = true) {
    FrameHandler handler(program.frameBuffer, listFrames ? &program.frameLines : nullptr,
                         program.records);
    ReadLog(path, handler);
}

std::int64_t FileSize(const std::string& path) {
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// The floor: a plain buffered read of the same file that sums its bytes.
void BM_PlainBufferedRead(benchmark::State& state) {
    const std::string& path = LargeLog();
    // One 1 MiB buffer is reused for every read; the byte sum is passed to DoNotOptimize so the
    // loop cannot be dropped.
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::uint64_t sum = 0;
        // The loop stops when read returns 0 at end of file, or -1.
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t i = 0; i < got; ++i) {
                sum += buffer[static_cast<std::size_t>(i)];
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    // The rate is iterations times file size, the same measure the decode benchmarks use, so the
    // reporter can put them side by side.
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_PlainBufferedRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndDecode(benchmark::State& state) {
    const std::string& path = LargeLog();
    auto program = std::make_unique<ProgramState>();
    for (auto _ : state) {
        // Clearing the table and frame list is not timed; it makes each pass start from empty
        // state.
        state.PauseTiming();
        program->records.Reset();
        program->frameLines = {};
        state.ResumeTiming();
        ReadInto(*program, path);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    // These counters reflect the last pass only.
    state.counters["records"] = program->records.RecordCount();
    state.counters["frames"] = static_cast<double>(program->frameLines.Size());
}
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the tool reads without --hex: the frames are not kept.
void BM_ReadAndDecodeWithoutFrameList(benchmark::State& state) {
    const std::string& path = LargeLog();
    auto program = std::make_unique<ProgramState>();
    for (auto _ : state) {
        state.PauseTiming();
        program->records.Reset();
        state.ResumeTiming();
        ReadInto(*program, path, false);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_ReadAndDecodeWithoutFrameList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HexExport(benchmark::State& state) {
    auto program = std::make_unique<ProgramState>();
    // The log is decoded once, outside the loop, so each iteration times only the HEX write; the
    // file name comes from currentLogPath, which is why HexPathFor finds it for removal.
    ReadInto(*program, LargeLog());
    program->currentLogPath = LargeLog();
    for (auto _ : state) {
        if (!WriteHexFile(program->frameLines, program->currentLogPath, {}).written) {
            state.SkipWithError("HEX file not written");
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(program->frameLines.FrameBytes()));
    std::filesystem::remove(HexPathFor(LargeLog()));
}
BENCHMARK(BM_HexExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the HEX export: writing as many bytes of ready text to a new file, in the same
// pieces, through the same temporary-file-and-rename path.
void BM_PlainWriteOfHexSizedText(benchmark::State& state) {
    auto program = std::make_unique<ProgramState>();
    ReadInto(*program, LargeLog());
    // This gives three characters per frame byte plus seven per frame line: 10 frames of 100 bytes
    // give 3 × 1000 + 7 × 10 = 3070 bytes.
    const std::size_t textBytes =
        3 * program->frameLines.FrameBytes() + 7 * program->frameLines.Size();
    const std::string piece(std::size_t{1} << 20, 'A');
    const std::string path = std::filesystem::temp_directory_path() / "tarvolin-bench-floor.txt";
    for (auto _ : state) {
        AtomicFileWriter writer(path);
        // The text goes out in 1 MiB pieces, and the last piece takes the rest: 2.5 MiB is written
        // as 1, 1 and 0.5 MiB.
        for (std::size_t left = textBytes; left > 0;) {
            const std::size_t take = std::min(left, piece.size());
            writer.Write(std::string_view(piece).substr(0, take));
            left -= take;
        }
        writer.Commit();
    }
    // The rate counts frame bytes, not text bytes, matching BM_HexExport so that their ratio
    // compares like with like.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(program->frameLines.FrameBytes()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_PlainWriteOfHexSizedText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvExport50000Records(benchmark::State& state) {
    auto program = std::make_unique<ProgramState>();
    samples::SampleLogOptions options;
    options.wodFrames = 1725; // 50025 samples, of which 50000 fit the table
    const auto bytes = samples::BuildSampleLog(options);
    FrameHandler handler(program->frameBuffer, &program->frameLines, program->records);
    // The log is decoded from the in-memory bytes, so no log file is written; currentLogPath below
    // only decides where the CSV goes.
    KissStreamReader reader(std::ref(handler));
    reader.Feed(bytes);
    reader.Finish();
    program->currentLogPath = std::filesystem::temp_directory_path() / "tarvolin-bench-csv.kss";
    for (auto _ : state) {
        if (!WriteCsvFile(program->records, program->currentLogPath, {}, '.').written) {
            state.SkipWithError("CSV file not written");
        }
    }
    state.SetItemsProcessed(state.iterations() * program->records.RecordCount());
    std::filesystem::remove(CsvPathFor(program->currentLogPath));
}
BENCHMARK(BM_CsvExport50000Records)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Decode must reach 1000 MB/s and is also shown as a ratio of the plain read. HEX has target
    // 0, so it is judged by its floor alone. CSV has no floor and is held to 50 ms.
    tarvolin::bench::ComparisonReporter reporter({
        {"BM_ReadAndDecode/real_time", "BM_PlainBufferedRead/real_time", "bytes_per_second", 1000},
        {"BM_ReadAndDecodeWithoutFrameList/real_time", "BM_PlainBufferedRead/real_time",
         "bytes_per_second", 1000},
        {"BM_HexExport/real_time", "BM_PlainWriteOfHexSizedText/real_time", "bytes_per_second", 0},
        {"BM_CsvExport50000Records/real_time", "", "", 50},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The log is removed only after every benchmark has run, because LargeLog keeps returning the
    // same path.
    std::filesystem::remove(LargeLog());
    return 0;
}
