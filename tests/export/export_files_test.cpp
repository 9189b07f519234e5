/*
 * Checks the three export files written next to the current log: a CSV of the record table, a TLM
 * report of one record's texts in fixed columns, and a HEX list of every frame line. Each writer
 * takes the log path and the FileIds of the logs read, writes to a path with the export's
 * extension, and returns an ExportOutcome with written, status and path. The fixture places a
 * one-frame log, pass.kss, in a temporary folder. Further tests cover file modes under umask,
 * refusing to replace any log of the load, and failed writes that leave no partial or damaged
 * file.
 */
#include "export/csv_export.h"
#include "export/export_commands.h"
#include "export/tlm_report.h"
#include "platform/file_access.h"

#include "test_support.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace tarvolin {
namespace {

using testing::ReadText;

TlmRecord ExampleRecord(std::int32_t time) {
    TlmRecord record;
    record.time = time;
    // 1000 × (0/34 − 2.5) + 29.41… equals 1000 × (1/34 − 2.5) = −2470.588…, which prints as
    // −2470.59; 3.952 prints as 3.95.
    record.values = {17, 0, 3.952, 1000 * (0 / 34.0 - 2.5) + 29.4117647058824, 100, 0, 10, 0, -15};
    return record;
}

class ExportFilesTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    ProgramState state_;

    void SetUp() override {
        // The exports derive their names from this path, giving pass.csv, pass.tlm and pass.hex.
        state_.currentLogPath = dir_ / "pass.kss";
        testing::WriteBytes(state_.currentLogPath, testing::Hex("C0 00 41 C0"));
    }
};

TEST_F(ExportFilesTest, CsvHeaderAndRecordsByteForByte) {
    state_.records.Append(ExampleRecord(574000000));
    state_.records.Append(ExampleRecord(574000060));
    for (const char separator : {'.', ','}) {
        const ExportOutcome outcome =
            WriteCsvFile(state_.records, state_.currentLogPath, {}, separator);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(outcome.status, dir_ / "pass.csv has been written");
        const std::string s(1, separator);
        // Every field, the last one included, ends with a semicolon, and every line ends with
        // CRLF.
        const std::string values = "17" + s + "00;0" + s + "00;3" + s + "95;-2470" + s + "59;100" +
                                   s + "00;0" + s + "00;10" + s + "00;0" + s + "00;-15" + s + "00;";
        EXPECT_EQ(ReadText(dir_ / "pass.csv"),
                  "time;Sequence;Mode;Battery Voltage;Battery Curr;3V3 FIPEX Curr;5V FIPEX Curr;"
                  "COMM Temp;EPS Temp;Battery Temp;\r\n"
                  "10.03.2018 12:26:40;" +
                      values +
                      "\r\n"
                      "10.03.2018 12:27:40;" +
                      values + "\r\n");
    }
}

TEST_F(ExportFilesTest, CsvOfAnEmptyTableIsTheHeaderAloneAndSlotsAboveTheCountStayOut) {
    state_.records.Append(ExampleRecord(0));
    // Reset drops the count to zero while slot 1 still holds the appended record, so the CSV must
    // stop at the count.
    state_.records.Reset();
    EXPECT_TRUE(WriteCsvFile(state_.records, state_.currentLogPath, {}, '.').written);
    EXPECT_EQ(ReadText(dir_ / "pass.csv"), CsvHeaderLine() + "\r\n");
}

TEST_F(ExportFilesTest, TlmReportLinesInFixedColumns) {
    // The empty sixth text still takes its padded column, followed by its unit.
    const RecordTexts texts{"17", "SAFE",  "3.95", "-2470.59", "100.00",
                            "",   "10.00", "0.00", "-15.00"};
    const ExportOutcome outcome = WriteTlmFile(texts, state_.currentLogPath, {});
    EXPECT_EQ(outcome.status, dir_ / "pass.tlm has been written");
    // The ninth channel, Battery Temp, has no place in the report; the title is followed by 60 '='
    // and a blank line.
    const std::string expected =
        std::string(kTlmTitleLine) + "\r\n" + std::string(60, '=') + "\r\n\r\n" +
        "Sequence            17                 |  Mode                SAFE            \r\n"
        "Battery Voltage     3.95    V          |  Battery Curr        -2470.59mA      \r\n"
        "3V3 FIPEX Curr      100.00  mA         |  5V FIPEX Curr               mA      \r\n"
        "COMM Temp           10.00   C          |  EPS Temp            0.00    C       \r\n";
    const std::string report = ReadText(dir_ / "pass.tlm");
    EXPECT_EQ(report, expected);
    EXPECT_EQ(report.find("Battery Temp"), std::string::npos);
    for (std::size_t line = report.find("Sequence"); line < report.size();
         line = report.find("\r\n", line) + 2) {
        // Each half is name 20 + value 8 + unit, with 11 unit columns on the left plus "|  " and 8
        // on the right: 20+8+11+3+20+8+8 = 78.
        EXPECT_EQ(report.find("\r\n", line) - line, 78u);
    }
}

TEST(PadRight, FillsButNeverCuts) {
    EXPECT_EQ(PadRight("V", 10), "V         ");
    EXPECT_EQ(PadRight("", 8), "        ");
    // Text longer than the width comes back whole.
    EXPECT_EQ(PadRight("0123456789012345678901234", 20), "0123456789012345678901234");
    EXPECT_EQ(PadRight("abc", 0), "abc");
    // Zero and negative widths leave the text unchanged.
    EXPECT_EQ(PadRight("abc", -5), "abc");
}

TEST_F(ExportFilesTest, HexHoldsEveryListedFrameOrNothing) {
    EXPECT_TRUE(WriteHexFile(state_.frameLines, state_.currentLogPath, {}).written);
    // An empty frame list still writes a file, and the file is empty.
    EXPECT_EQ(ReadText(dir_ / "pass.hex"), "");
    state_.frameLines.Append(testing::Hex("00 41"));
    state_.frameLines.Append({});
    EXPECT_TRUE(WriteHexFile(state_.frameLines, state_.currentLogPath, {}).written);
    // Each frame is framed by C0 on both sides, so an empty frame is just C0 C0.
    EXPECT_EQ(ReadText(dir_ / "pass.hex"), "C0 00 41 C0\r\nC0 C0\r\n");
}

// Every byte as two upper-case digits and a blank, formed independently of the frame list.
std::string HexLine(const testing::Bytes& frame) {
    std::string line = "C0 ";
    char digits[4];
    for (const std::uint8_t byte : frame) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        line += digits;
    }
    return line + "C0\r\n";
}

TEST_F(ExportFilesTest, HexOfMoreThanOneMebibyteWithALineAcrossTheListsChunks) {
    // The list's first chunk holds 256 KiB: the second frame's bytes run across its end, and
    // the text runs over more than one write piece.
    std::vector<testing::Bytes> frames{testing::Bytes((1 << 18) - 10), testing::Bytes(20),
                                       testing::Bytes(300000)};
    std::string expected;
    std::uint8_t next = 0;
    for (testing::Bytes& frame : frames) {
        for (std::uint8_t& byte : frame) {
            byte = next;
            // Multiplying by 7 and adding 13, modulo 256, gives varied byte values instead of
            // zeros.
            next = static_cast<std::uint8_t>(next * 7 + 13);
        }
        state_.frameLines.Append(frame);
        expected += HexLine(frame);
    }
    EXPECT_EQ(state_.frameLines.Frame(1), frames[1]);
    EXPECT_TRUE(WriteHexFile(state_.frameLines, state_.currentLogPath, {}).written);
    // At three text characters per byte, the roughly 562,000 bytes exceed 1 MiB of text.
    EXPECT_GT(expected.size(), std::size_t{1} << 20);
    // EXPECT_TRUE keeps a failure from printing both multi-megabyte texts.
    EXPECT_TRUE(ReadText(dir_ / "pass.hex") == expected);
}

TEST_F(ExportFilesTest, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    namespace fs = std::filesystem;
    struct Case {
        mode_t umask;
        std::optional<fs::perms> before; // the mode of the file replaced, if there is one
        fs::perms after;
    };
    const auto rw = fs::perms::owner_read | fs::perms::owner_write;
    // With 027, a new file gets 0666 & ~027 = 0640; with 077 it gets 0600. A replaced file keeps
    // its mode.
    const Case cases[] = {
        {027, std::nullopt, rw | fs::perms::group_read},
        {027, rw, rw},
        {077, std::nullopt, rw},
        // The mask is for new files: a replaced one keeps what it had.
        {077, rw | fs::perms::group_read | fs::perms::others_read,
         rw | fs::perms::group_read | fs::perms::others_read},
    };
    for (const Case& c : cases) {
        ::testing::Message trace;
        trace << "umask " << std::oct << c.umask;
        if (c.before) {
            trace << ", replacing a file of mode " << static_cast<int>(*c.before);
        }
        SCOPED_TRACE(trace);
        // The old file is removed first, so the cases without a before mode really create a new
        // file.
        std::filesystem::remove(dir_ / "pass.hex");
        if (c.before) {
            testing::WriteBytes(dir_ / "pass.hex", testing::Hex("4F 4C 44"));
            fs::permissions(dir_ / "pass.hex", *c.before);
        }
        // The mask is set only around the write and restored right after, so later tests see the
        // usual mask.
        const mode_t oldMask = ::umask(c.umask);
        const bool written = WriteHexFile(state_.frameLines, state_.currentLogPath, {}).written;
        ::umask(oldMask);
        ASSERT_TRUE(written);
        const auto after = fs::status(dir_ / "pass.hex").permissions();
        EXPECT_EQ(after, c.after) << std::oct << static_cast<int>(after);
    }
}

TEST_F(ExportFilesTest, WithoutALogEveryExportSaysSoAndWritesNothing) {
    state_.currentLogPath.clear();
    for (const ExportOutcome& outcome :
         {WriteCsvFile(state_.records, state_.currentLogPath, {}, '.'),
          WriteTlmFile({}, state_.currentLogPath, {}),
          WriteHexFile(state_.frameLines, state_.currentLogPath, {})}) {
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.status, "no input file");
    }
    // Only pass.kss is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST_F(ExportFilesTest, NoExportEverWritesToTheLogItNames) {
    // Log names that clash with an export name, one with no extension, and one with an upper-case
    // extension.
    for (const std::string name : {"pass.csv", "pass", "pass.KSS", "pass.tlm"}) {
        state_.currentLogPath = dir_ / name;
        testing::WriteBytes(state_.currentLogPath, testing::Hex("C0 00 41 C0"));
        for (const ExportOutcome& outcome :
             {WriteCsvFile(state_.records, state_.currentLogPath, {}, '.'),
              WriteTlmFile({}, state_.currentLogPath, {}),
              WriteHexFile(state_.frameLines, state_.currentLogPath, {})}) {
            EXPECT_TRUE(outcome.written) << outcome.status;
            // Every export lands somewhere other than the log itself.
            EXPECT_NE(outcome.path, state_.currentLogPath);
        }
        EXPECT_EQ(ReadText(state_.currentLogPath), std::string("\xC0\x00\x41\xC0", 4)) << name;
    }
}

// An export that would replace a log of the load is refused, whichever of the load's logs it is.
TEST_F(ExportFilesTest, AnExportNeverReplacesAnyLogOfTheLoad) {
    const std::string log = "C0 00 41 C0";
    for (const std::string name : {"pass.csv", "pass.tlm", "pass.hex"}) {
        testing::WriteBytes(dir_ / name, testing::Hex(log));
        testing::WriteBytes(dir_ / "other-1.kss", testing::Hex(log));
        testing::WriteBytes(dir_ / "other-2.kss", testing::Hex(log));
        // place puts the target's FileId first, second or third among the three logs read.
        for (std::size_t place = 0; place < 3; ++place) {
            SCOPED_TRACE(name + " read as log " + std::to_string(place + 1) + " of 3");
            std::vector<FileId> logsRead{*FileIdOf(dir_ / "other-1.kss"),
                                         *FileIdOf(dir_ / "other-2.kss")};
            logsRead.insert(logsRead.begin() + static_cast<std::ptrdiff_t>(place),
                            *FileIdOf(dir_ / name));
            const ExportOutcome outcome =
                name.ends_with(".csv")
                    ? WriteCsvFile(state_.records, state_.currentLogPath, logsRead, '.')
                : name.ends_with(".tlm")
                    ? WriteTlmFile({}, state_.currentLogPath, logsRead)
                    : WriteHexFile(state_.frameLines, state_.currentLogPath, logsRead);
            EXPECT_FALSE(outcome.written);
            EXPECT_EQ(outcome.status,
                      dir_ / name + " could not be written: it is a log that was read");
            EXPECT_EQ(ReadText(dir_ / name), std::string("\xC0\x00\x41\xC0", 4));
        }
        // Removing the file gives the next name a clean folder.
        std::filesystem::remove(dir_ / name);
    }
}

TEST_F(ExportFilesTest, AFailedWriteSaysWhyAndLeavesNoPartialFile) {
    // A regular file where the folder should be: fails for root too.
    testing::WriteBytes(dir_ / "blocker", {});
    // The folder part is a regular file, so the export's folder cannot exist.
    state_.currentLogPath = dir_ / "blocker/pass.kss";
    const ExportOutcome outcome = WriteCsvFile(state_.records, state_.currentLogPath, {}, '.');
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.status.rfind(dir_ / "blocker/pass.csv could not be written: ", 0), 0u)
        << outcome.status;
    // Two entries remain, pass.kss and blocker, so no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
}

TEST_F(ExportFilesTest, AFileThatCannotBeReplacedKeepsItsOldContents) {
    // A folder standing at the CSV's path cannot be replaced by a file.
    std::filesystem::create_directory(dir_ / "pass.csv");
    testing::WriteBytes(dir_ / "pass.csv/keep", testing::Hex("01 02"));
    const ExportOutcome outcome = WriteCsvFile(state_.records, state_.currentLogPath, {}, '.');
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.status.find("could not be written"), std::string::npos);
    EXPECT_EQ(ReadText(dir_ / "pass.csv/keep"), "\x01\x02");
    // Only the log and the folder: the temporary file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
}

} // namespace
} // namespace tarvolin
