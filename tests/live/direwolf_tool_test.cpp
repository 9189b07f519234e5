// The tool, connected to Direwolf that decodes the sample's audio, decodes and records every
// frame: its records equal the sample log's.
#include "core/log_loader.h"
#include "export/csv_export.h"
#include "support/direwolf_peer.h"
#include "test_support.h"
#include "tools/afsk_modulator.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace tarvolin::testing {
namespace {

TEST(DirewolfToolTest, TheToolDecodesAndRecordsEveryFrameDirewolfHears) {
    DirewolfPeer peer;
    if (!peer.Available()) {
        GTEST_SKIP() << peer.Reason().toStdString();
    }
    TempDir dir;
    QProcess tool;
    tool.setWorkingDirectory(QString::fromStdString(dir.Path()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    tool.setProcessEnvironment(environment);
    tool.start(TOOL_PATH, {"--kiss-tcp", QString("127.0.0.1:%1").arg(peer.Port()), "--once",
                           "--record", "pass.kss", "--csv"});
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(peer.WaitForKissClients(1)) << peer.Output().toStdString();

    const samples::SampleLogOptions sample;
    ASSERT_TRUE(peer.WriteAudio(samples::AfskAudio(samples::SampleAx25Frames(sample))));
    peer.CloseAudio();
    // Direwolf exits at the end of the audio, which ends the tool's one connection.
    ASSERT_TRUE(tool.waitForFinished(60000));
    const std::string out = tool.readAllStandardOutput().toStdString();
    const std::string err = tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << err;

    auto expected = std::make_unique<ProgramState>();
    ReadBytes(*expected, samples::BuildSampleLog(sample));
    auto recorded = std::make_unique<ProgramState>();
    const LoadReport report = OpenLogs(*recorded, {dir / "pass.kss"});
    ASSERT_FALSE(report.failed) << report.reason;
    ASSERT_EQ(recorded->records.RecordCount(), expected->records.RecordCount()) << err;
    for (std::int32_t slot = 1; slot <= expected->records.RecordCount(); ++slot) {
        EXPECT_EQ(recorded->records.Slot(slot).values, expected->records.Slot(slot).values);
        // Direwolf sends no stamps: the tool stamped each frame as it came.
        EXPECT_TRUE(recorded->records.Slot(slot).receivedMs.has_value());
    }
    EXPECT_EQ(AllLines(*recorded), AllLines(*expected));
    // Standard output carried the records as they came, as the CSV file has them.
    const std::string csv = CsvFileText(expected->records, '.');
    EXPECT_EQ(out, csv);
    EXPECT_EQ(ReadText(dir / "pass.csv"), csv);
}

} // namespace
} // namespace tarvolin::testing
