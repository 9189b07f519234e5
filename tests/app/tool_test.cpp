// Runs the built tarvolin-decode on generated logs, as a user would.
#include "../live/kiss_test_server.h"
#include "test_support.h"
#include "tool_runner.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace tarvolin {
namespace {

using testing::ReadText;

// Writes two sample logs of one whole-orbit-data frame each that differ only in their first sample
// time: a.kss starts 100000 later than b.kss, so b.kss holds the earlier records. The returned
// path is that of b.kss.
std::string Logs(const testing::TempDir& dir) {
    samples::SampleLogOptions later;
    later.wodFrames = 1;
    later.firstSampleTime = 574100000;
    testing::WriteBytes(dir / "a.kss", samples::BuildSampleLog(later));
    samples::SampleLogOptions earlier = later;
    earlier.firstSampleTime = 574000000;
    testing::WriteBytes(dir / "b.kss", samples::BuildSampleLog(earlier));
    return dir / "b.kss";
}

// Both logs are passed, b.kss first; 58 stored records are 29 from each log, and all three exports
// take b's name.
TEST(Tool, DecodesSortedLogsAndWritesTheThreeFilesBesideTheLast) {
    testing::TempDir dir;
    Logs(dir);
    const ToolRun run = RunTool(dir, {"--csv", "--hex", "--tlm", "1", "b.kss", "a.kss"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("logs read:                2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("records stored:           58\n"), std::string::npos);
    EXPECT_NE(run.out.find("time span:                10.03.2018 12:26:40 -> 11.03.2018 16:41:20"),
              std::string::npos)
        << run.out;
    for (const char* ext : {".csv", ".hex", ".tlm"}) {
        EXPECT_NE(run.out.find(dir / "b" + ext + " has been written\n"), std::string::npos)
            << run.out;
    }
    const std::string csv = ReadText(dir / "b.csv");
    // One header line plus the 58 records, so 59 line ends.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 59);
    // a.kss is read first, so its later records lead the table.
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2, 19), "11.03.2018 16:13:20");
    const std::string hex = ReadText(dir / "b.hex");
    // A beacon and a whole-orbit-data frame from each log; stamp frames are not listed.
    EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 4);
    // No line starts with a stamp frame's opening bytes, so stamp frames stay out of the HEX
    // listing.
    EXPECT_EQ(hex.find("C0 09"), std::string::npos);
    EXPECT_NE(ReadText(dir / "b.tlm").find("Mode                NORM"), std::string::npos);
}

// The same log is exported under a German locale and under C, and the German CSV is compared with
// the C one edited by hand.
TEST(Tool, DecimalSeparatorFollowsTheLocale) {
    testing::TempDir dir;
    Logs(dir);
    ASSERT_EQ(RunTool(dir, {"--quiet", "--csv", "b.kss"}, "de_DE.UTF-8").exitCode, 0);
    const std::string german = ReadText(dir / "b.csv");
    ASSERT_EQ(RunTool(dir, {"--quiet", "--csv", "b.kss"}, "C").exitCode, 0);
    std::string expected = ReadText(dir / "b.csv");
    // Proves the C export uses points, so the replacement below actually changes something and the
    // test cannot pass vacuously.
    EXPECT_NE(expected.find(";560.00;"), std::string::npos);
    // Every value's point becomes a comma; the time field keeps its points.
    for (std::size_t line = expected.find("\r\n") + 2; line < expected.size();
         line = expected.find("\r\n", line) + 2) {
        // The loop relies on every line ending in CRLF: after the last line, the next start lands
        // on the text's size and the loop stops. Characters 0 to 18 are the time field, which
        // keeps its points; after it, ";560.00;" becomes ";560,00;".
        const std::size_t end = expected.find("\r\n", line);
        std::replace(expected.begin() + static_cast<long>(line) + 19,
                     expected.begin() + static_cast<long>(end), '.', ',');
    }
    EXPECT_EQ(german, expected);
}

TEST(Tool, ExportThatCannotBeWrittenFailsWithTheReason) {
    testing::TempDir dir;
    Logs(dir);
    // A folder where b.csv should go makes opening that file fail, while b.hex can still be
    // written; exit status 1 and b.hex's message show that one failed export does not stop the
    // others.
    std::filesystem::create_directory(dir / "b.csv"); // a folder stands where the file should go
    const ToolRun run = RunTool(dir, {"--quiet", "--csv", "--hex", "b.kss"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(dir / "b.csv could not be written: "), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(dir / "b.hex has been written"), std::string::npos);
}

// A frame file from another station and the same pass in a KISS log, merged, as JSON Lines.
TEST(Tool, JsonLinesOfMergedStationsParse) {
    testing::TempDir dir;
    Logs(dir);
    // b.kss's whole-orbit-data frame (its longest HEX line) as a frame file line, without its
    // KISS command byte.
    ASSERT_EQ(RunTool(dir, {"--quiet", "--hex", "b.kss"}).exitCode, 0);
    // The longest HEX line is the whole-orbit-data frame; a beacon line is shorter.
    std::string hexLine;
    for (std::size_t at = 0, end;
         (end = ReadText(dir / "b.hex").find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = ReadText(dir / "b.hex").substr(at, end - at);
        hexLine = line.size() > hexLine.size() ? line : hexLine;
    }
    std::filesystem::remove(dir / "b.hex");
    // The frame without its KISS command byte and escapes: "C0 00 " ... " C0".
    std::string frame;
    // Starting at 6 skips "C0 00 ", and steps of 3 walk the "XX " groups. The bound i + 2 < size
    // drops the closing FEND: for "C0 00 AA BB C0" (size 14), i takes 6 and 9, and at 12 the test
    // 14 < 14 fails.
    for (std::size_t i = 6; i + 2 < hexLine.size(); i += 3) {
        const std::string byte = hexLine.substr(i, 2);
        // KISS escapes are undone here: DB DC stands for C0 and DB DD for DB. The extra i += 3
        // skips the escape's second byte.
        if (byte == "DB" && hexLine.substr(i + 3, 2) == "DC") {
            frame += "C0";
            i += 3;
        } else if (byte == "DB" && hexLine.substr(i + 3, 2) == "DD") {
            frame += "DB";
            i += 3;
        } else {
            frame += byte;
        }
    }
    // A frame file line is a time, a bar and the frame's bytes as hex without spaces.
    const std::string frames = "2024-09-05 06:24:24|" + frame + "\n";
    testing::WriteBytes(dir / "satnogs.txt", testing::Bytes(frames.begin(), frames.end()));

    const ToolRun run = RunTool(dir, {"--jsonl", "--merge", "b.kss", "satnogs.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The frame file's frame is b.kss's own whole-orbit-data frame, so merging drops that one
    // frame and all 29 of its records.
    EXPECT_NE(run.err.find("duplicates dropped:       29 records, 1 frames"), std::string::npos)
        << run.err;
    testing::WriteBytes(dir / "records.jsonl", testing::Bytes(run.out.begin(), run.out.end()));
    // jq reads every line as JSON; the checks name what each record must hold.
    const std::string check =
        "jq -e -s 'length == 29 and all(.[]; (keys | length) == 13) and .[0].record == 1 and "
        ".[0].time == \"2018-03-10T12:26:40Z\" and .[0].sequence == 560 and "
        "(.[0].received | test(\"^2018-03-10T12:5[0-9]:[0-9]{2}\\\\.[0-9]{3}Z$\")) and "
        "(.[0].log | endswith(\"/b.kss\"))' " +
        dir / "records.jsonl" + " >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << run.out.substr(0, 400);
}

// Each record names the log it came from, also where one log ends and the next begins, after a
// log that added no records (none in it, or all merged away).
TEST(Tool, JsonLinesNameEachRecordsOwnLog) {
    using testing::Bytes;
    const Bytes first = testing::WodFrame(1, 1000);
    const Bytes second = testing::WodFrame(2, 5000);
    // A single frame that yields a beacon but no records; such a log adds nothing to the output.
    const Bytes beacon = testing::Hex("C0 00 41 C0");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> logs;
        bool merge;
        std::vector<std::string> logOfRecord; // each log's name once per record it gave
    };
    const auto times = [](int count, const std::string& log) {
        return std::vector<std::string>(static_cast<std::size_t>(count), log);
    };
    const auto concat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In the merge case b.kss repeats a.kss's frame, so all its records merge away and the next
    // record names c.kss.
    const Case cases[] = {
        {"two logs",
         {{"a.kss", first}, {"b.kss", second}},
         false,
         concat(times(29, "a.kss"), times(29, "b.kss"))},
        {"a log without records between",
         {{"a.kss", first}, {"b.kss", beacon}, {"c.kss", second}},
         false,
         concat(times(29, "a.kss"), times(29, "c.kss"))},
        {"a log without records first",
         {{"a.kss", beacon}, {"b.kss", second}},
         false,
         times(29, "b.kss")},
        {"a log merged away between",
         {{"a.kss", first}, {"b.kss", first}, {"c.kss", second}},
         true,
         concat(times(29, "a.kss"), times(29, "c.kss"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        std::vector<std::string> args{"--jsonl", "--quiet"};
        if (c.merge) {
            args.emplace_back("--merge");
        }
        for (const auto& [name, log] : c.logs) {
            testing::WriteBytes(dir / name, log);
            args.push_back(name);
        }
        const ToolRun run = RunTool(dir, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> logOfRecord;
        for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos;
             at = end + 1) {
            const std::string line = run.out.substr(at, end - at);
            // The log field is expected last in each line; rfind takes its final occurrence, and
            // the name runs from after the folder's slash to before the closing "}. For
            // ...,"log":"DIR/a.kss"} the name is a.kss.
            const std::string key = ",\"log\":\"" + dir.Path() + "/";
            const std::size_t log = line.rfind(key);
            ASSERT_NE(log, std::string::npos) << line;
            ASSERT_TRUE(line.ends_with("\"}")) << line;
            logOfRecord.push_back(
                line.substr(log + key.size(), line.size() - 2 - (log + key.size())));
        }
        EXPECT_EQ(logOfRecord, c.logOfRecord);
    }
}

// A bad limits file is bad usage before anything is read; an alarm gives exit status 3 once every
// file is written, warnings alone 0; JSON Lines name the channels beyond a limit, and only there.
TEST(Tool, LimitsAreCheckedSummedUpAndDecideTheExitStatus) {
    testing::TempDir dir;
    Logs(dir);
    struct Case {
        const char* limits;
        int exitCode;
        const char* inErr;
        const char* level; // of battery_voltage_v below 3.9 V in the JSON Lines
    };
    const Case cases[] = {
        {"battery_voltage_v 3.9 - - -\n", 3,
         "limits: battery_voltage_v below alarm 3.9 V: ", "alarm-low"},
        {"battery_voltage_v - 3.9 - -\n", 0,
         "limits: battery_voltage_v below warning 3.9 V: ", "warning-low"},
        {"battery_voltage_v - - - 9\n", 0, "limits: every record is inside the limits of team",
         nullptr},
        {"# team\nbattery_voltage_v 3.9 - x -\n", 2,
         "tarvolin-decode: team.limits:2: the high "
         "warning \"x\" is not a number",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits);
        testing::WriteBytes(dir / "team.limits",
                            testing::Bytes(c.limits, c.limits + std::string(c.limits).size()));
        const ToolRun run =
            RunTool(dir, {"--jsonl", "--csv", "--limits", "team.limits", "b.kss", "a.kss"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
        // A bad limits file (exit 2) leaves no CSV, since it is rejected before any log is read;
        // otherwise the CSV is written even when an alarm sets status 3.
        EXPECT_EQ(std::filesystem::exists(dir / "b.csv"), c.exitCode != 2);
        std::filesystem::remove(dir / "b.csv");
        if (c.exitCode == 2) {
            EXPECT_EQ(run.out, "");
            continue;
        }
        testing::WriteBytes(dir / "records.jsonl", testing::Bytes(run.out.begin(), run.out.end()));
        const std::string expected =
            c.level == nullptr ? "null"
                               : "{\"battery_voltage_v\":\"" + std::string(c.level) + "\"}";
        // Records below 3.9 V must carry exactly the expected limits object and the others no
        // limits key. When nothing is beyond a limit, expected is null and no record may have the
        // key; any() proves that some records are below 3.9 V at all.
        const std::string check =
            "jq -e -s 'length == 58 and any(.[]; .battery_voltage_v < 3.9) and all(.[]; "
            "(.battery_voltage_v < 3.9 and .limits == " +
            expected + ") or (.battery_voltage_v >= 3.9 and has(\"limits\") == false) or (" +
            expected + " == null and has(\"limits\") == false))' " + dir / "records.jsonl" +
            " >/dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << run.out.substr(0, 600);
    }
}

// A live session says each run of values beyond a limit as it starts, and at its end sums up as
// a run over its recording does.
TEST(Tool, LimitsInALiveSession) {
    testing::TempDir dir;
    samples::SampleLogOptions options;
    options.wodFrames = 4;
    const testing::Bytes log = samples::BuildSampleLog(options);
    const std::string limits = "battery_voltage_v 3.9 - - -\n";
    testing::WriteBytes(dir / "team.limits", testing::Bytes(limits.begin(), limits.end()));
    testing::KissTestServer server({{log, 100}});
    const ToolRun live = RunTool(dir, {"--kiss-tcp", server.Address(), "--once", "--record",
                                       "live.kss", "--quiet", "--limits", "team.limits"});
    EXPECT_EQ(live.exitCode, 3) << live.err;
    const ToolRun fromFile = RunTool(dir, {"--quiet", "--limits", "team.limits", "live.kss"});
    EXPECT_EQ(fromFile.exitCode, 3) << fromFile.err;
    // The summary is everything the run over the recording printed from its first "limits: " on.
    const std::string summary = fromFile.err.substr(fromFile.err.find("limits: "));
    ASSERT_TRUE(summary.starts_with("limits: battery_voltage_v below alarm 3.9 V: ")) << summary;
    // The live session ends with the same summary that reading its recording gives.
    EXPECT_TRUE(live.err.ends_with(summary)) << live.err;
    const auto firstRun = live.err.find("limits: battery_voltage_v below alarm 3.9 V from ");
    // The message for a run of values beyond the alarm starts with "from" and comes while the
    // session runs, before the summary.
    EXPECT_LT(firstRun, live.err.find(summary)) << live.err;
}

// A session that records nothing removes the empty recording it made, never a file that was there.
TEST(Tool, ASessionThatRecordedNothingLeavesNoFileItMade) {
    testing::TempDir dir;
    // An empty file that exists beforehand must survive the failed session; new.kss, made by the
    // session, must not.
    testing::WriteBytes(dir / "there.kss", {});
    for (const char* recording : {"new.kss", "there.kss"}) {
        SCOPED_TRACE(recording);
        // The connection to port 1 on the loopback address is expected to be refused, so nothing
        // is ever recorded.
        const ToolRun run =
            RunTool(dir, {"--kiss-tcp", "127.0.0.1:1", "--once", "--quiet", "--record", recording});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("connection refused"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "new.kss"));
    EXPECT_TRUE(std::filesystem::exists(dir / "there.kss"));
}

TEST(Tool, HandsConnectedWorkToTheFullToolAndSaysWhenItIsMissing) {
    const std::filesystem::path tool = TOOL_PATH;
    // Only builds that ship the full tool beside this one hand archive and live work over to it.
    if (!std::filesystem::exists(tool.parent_path() / "tarvolin-decode-full")) {
        GTEST_SKIP() << "this build's tool does all the work itself";
    }
    testing::TempDir dir;
    Logs(dir);
    const ToolRun handedOver = RunTool(dir, {"--archive", "mission.db", "b.kss"});
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.err;
    EXPECT_NE(handedOver.out.find("archive: 29 samples added"), std::string::npos);

    std::filesystem::create_directory(dir / "alone");
    // A copy in a folder of its own has no full tool beside it, so both handed-over kinds of work
    // fail with exit 1 and create no archive file.
    std::filesystem::copy_file(tool, dir / "alone/tarvolin-decode");
    ToolRunOptions alone;
    alone.program = dir / "alone/tarvolin-decode";
    for (const auto& args : {std::vector<std::string>{"--archive", "other.db", "b.kss"},
                             std::vector<std::string>{"--kiss-tcp", "127.0.0.1:1", "--once"}}) {
        const ToolRun run = RunTool(dir, args, alone);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("tarvolin-decode-full, which is missing"), std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "other.db"));
    // Reading logs needs nothing else.
    EXPECT_EQ(RunTool(dir, {"--quiet", "b.kss"}, alone).exitCode, 0);
}

TEST(Tool, BadUsageHelpAndVersion) {
    testing::TempDir dir;
    Logs(dir);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* inOut;
        const char* inErr;
    };
    // Bad usage gives exit status 2 with a message on stderr; help and version go to stdout with
    // status 0. "--tlm 30" fails because b.kss holds only 29 records.
    const Case cases[] = {
        {{}, 2, "", "usage: tarvolin-decode"},
        {{"--frobnicate", "b.kss"}, 2, "", "unknown option --frobnicate"},
        {{"--tlm", "x", "b.kss"}, 2, "", "usage:"},
        {{"--tlm", "30", "b.kss"}, 2, "", "the logs hold 29 records"},
        {{"--help"}, 0, "usage: tarvolin-decode", ""},
        {{"--help"}, 0, "  --merge  ", ""},
        {{"--help"}, 0, "  --jsonl  ", ""},
        {{"--help"}, 0, "  --kiss-serial DEVICE[:BAUD]\n", ""},
        {{"--help"}, 0, "  --once  ", ""},
        {{"--help"}, 0, "3 done, and a record is beyond an\nalarm limit of --limits", ""},
        {{"--help"}, 0, "without,\n              reads the samples of --from to --to", ""},
        {{"--version"}, 0, "tarvolin-decode 0.2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ToolRun run = RunTool(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    // None of the cases writes a TLM file, not even those that name --tlm.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.tlm"));
}

} // namespace
} // namespace tarvolin
