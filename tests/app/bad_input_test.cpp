// Bad input through the tool: each row is an input, what the user sees and what is kept. Nothing
// may crash or hang, a failure names the path and the reason, no export is half-written and the
// log is never changed.
#include "core/frame_handler.h"
#include "core/kiss_writer.h"
#include "core/log_file.h"
#include "test_support.h"
#include "tool_runner.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarvolin {
namespace {

using testing::Bytes;
using testing::ReadText;

// Fills the buffer with xorshift noise from a fixed seed, so each run and each row that calls it
// gets the same bytes; only the low 8 bits of each 32-bit state are kept.
Bytes RandomBytes(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t x = 2463534242u;
    for (auto& byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

// Builds a KISS log by appending one frame per index, from content(0) to content(count - 1); a
// count of zero gives an empty log.
Bytes Frames(int count, const std::function<Bytes(int)>& content) {
    Bytes log;
    for (int i = 0; i < count; ++i) {
        AppendKissFrame(log, content(i));
    }
    return log;
}

// Frame i is stamped firstTime + i * step in unsigned 32-bit arithmetic, e.g. firstTime 1000 with
// the default step gives 1000, 2740, 4480; a step of 0 gives every frame the same time. The rows
// count 29 records per such frame (690 frames make 20010).
Bytes WodFrames(int count, std::uint32_t firstTime, std::uint32_t step = 1740) {
    return Frames(count, [&](int i) {
        return testing::WodContent(i, firstTime + static_cast<std::uint32_t>(i) * step,
                                   testing::kExampleSample);
    });
}

// Caps the size of any file the tool writes, so a long export fails part way through.
ToolRunOptions FileSizeLimit(long long bytes) {
    ToolRunOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

// Points the tool's standard output at the given path, e.g. a device where every write fails.
ToolRunOptions StandardOutputTo(const std::string& path) {
    ToolRunOptions options;
    options.stdoutPath = path;
    return options;
}

// An address-space limit, which AddressSanitizer's own reservations would exceed.
ToolRunOptions AddressSpaceLimitUnlessSanitized(long long bytes) {
    // Under AddressSanitizer the option keeps its default and the row runs without the limit.
    ToolRunOptions options;
#if !defined(__SANITIZE_ADDRESS__)
    options.addressSpaceLimit = bytes;
#else
    (void)bytes;
#endif
    return options;
}

// The exact first line of every CSV export, with ';' after each field and a CRLF ending; the
// export of a log with no records holds only this.
std::string CsvHeader() {
    return "time;Sequence;Mode;Battery Voltage;Battery Curr;3V3 FIPEX Curr;5V FIPEX Curr;"
           "COMM Temp;EPS Temp;Battery Temp;\r\n";
}

// One row of the table. Members after inErr have defaults, so a row may stop after its expected
// error text. setUp returns names relative to the temporary folder, and messages show them with
// the folder's path in front.
struct Row {
    const char* name;
    std::function<std::vector<std::string>(const testing::TempDir&)> setUp; // gives the LOGs
    // The exit code the row expects: 0 even when a warning such as "no frames found" is printed, 1
    // when a log, a recording target or an output fails, and 2 for a refused limits or password
    // file.
    int exitCode;
    std::vector<std::string> inOut;                  // texts the summary must hold
    std::string inErr;                               // "" for none; "{dir}" stands for the folder
    std::map<std::string, std::string> written = {}; // export file name -> its whole contents
    std::vector<std::string> options = {"--csv", "--hex"}; // given before the LOGs
    // Limits and redirections for the tool's process; the default sets none.
    ToolRunOptions run = {};
    std::function<void(const testing::TempDir&)> check = {}; // more to see afterwards
};

// Shown where a row's test is listed or fails, instead of the row's bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Replaces only the first "{dir}" (5 characters) with the folder's path, e.g. "{dir}/a.kss"
// becomes the folder's path plus "/a.kss"; text without the marker comes back unchanged.
std::string Expand(std::string text, const testing::TempDir& dir) {
    const auto at = text.find("{dir}");
    return at == std::string::npos ? text : text.replace(at, 5, dir.Path());
}

// Maps the full path of every regular file below the folder to its contents. is_regular_file
// follows links, so the symlink test keeps a link to a file from being read as well. FIFOs are
// never opened, because opening one with no writer would block.
std::map<std::string, std::string> Snapshot(const testing::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[entry.path().string()] = ReadText(entry.path().string());
        }
    }
    return files;
}

// The fixture adds nothing; each row of the table below becomes one test named after row.name.
class BadInput : public ::testing::TestWithParam<Row> {};

// Runs the tool once per row with the options first and the logs after them. It then checks the
// exit code, the summary texts, the error text, the export contents and the row's own check, and
// finally that the folder changed only in allowed ways.
TEST_P(BadInput, NeverCrashesAndSaysWhat) {
    const Row& row = GetParam();
    testing::TempDir dir;
    // setUp runs before the snapshot, so the logs and old exports it makes count as files that
    // were there before the run.
    const std::vector<std::string> logs = row.setUp(dir);
    const auto before = Snapshot(dir);
    std::vector<std::string> args = row.options;
    args.insert(args.end(), logs.begin(), logs.end());
    const ToolRun run = RunTool(dir, args, row.run);

    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    for (const std::string& text : row.inOut) {
        EXPECT_NE(run.out.find(Expand(text, dir)), std::string::npos) << run.out;
    }
    // An empty inErr means the tool must print nothing at all to standard error, not merely no
    // matching text.
    if (row.inErr.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        // Only a substring has to match, so a row names the part of the message that carries the
        // path and the reason.
        EXPECT_NE(run.err.find(Expand(row.inErr, dir)), std::string::npos) << run.err;
    }
    // Each listed export must equal its whole expected contents, which also proves that the file
    // exists.
    for (const auto& [name, contents] : row.written) {
        EXPECT_EQ(ReadText(dir / name), contents) << name;
    }
    if (row.check) {
        row.check(dir);
    }
    // The logs are unchanged (only an earlier export may be replaced); only whole export files
    // were added, no temporary ones.
    const auto after = Snapshot(dir);
    // A file from before may differ only if the summary says its full path "has been written". If
    // the tool removed such a file, at() throws and the test fails.
    for (const auto& [path, contents] : before) {
        const bool replaced = run.out.find(path + " has been written") != std::string::npos;
        EXPECT_TRUE(replaced || after.at(path) == contents) << path;
    }
    // Any new file must be an export with a .csv or .hex name, and may appear only when the row
    // expects success. A failed run therefore leaves neither a partial export nor a temporary
    // file.
    for (const auto& [path, contents] : after) {
        if (!before.contains(path)) {
            const std::string name = std::filesystem::path(path).filename();
            EXPECT_TRUE(name.ends_with(".csv") || name.ends_with(".hex")) << path;
            EXPECT_TRUE(row.exitCode == 0) << "files written despite a failure: " << path;
        }
    }
}

// The last argument names each test after row.name, so a name may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadInput,
    ::testing::Values(
        Row{"empty_file",
            [](const auto& d) {
                // An empty log: the tool warns but succeeds, and writes an empty HEX file and a
                // CSV of the header alone.
                testing::WriteBytes(d / "empty.kss", {});
                return std::vector<std::string>{"empty.kss"};
            },
            0,
            {"records stored:           0", "time span:                no records"},
            "{dir}/empty.kss: no frames found",
            {{"empty.hex", ""}, {"empty.csv", CsvHeader()}}},
        Row{"one_fend",
            [](const auto& d) {
                // A lone FEND byte is still listed as one frame and written back as "C0 C0", with
                // no warning.
                testing::WriteBytes(d / "fend.kss", {0xC0});
                return std::vector<std::string>{"fend.kss"};
            },
            0,
            {"frames listed:            1"},
            "",
            {{"fend.hex", "C0 C0\r\n"}}},
        Row{"random_megabyte",
            [](const auto& d) {
                // A megabyte of noise (1 << 20 bytes) must be read to its end without a crash or
                // hang, and with no warning.
                testing::WriteBytes(d / "noise.kss", RandomBytes(1 << 20));
                return std::vector<std::string>{"noise.kss"};
            },
            0,
            {"logs read:                1"},
            ""},
        Row{"png_picture",
            [](const auto& d) {
                // A fixed header and 4000 random bytes: the tool reads the file as a KISS log and
                // finds no frames.
                Bytes png = testing::Hex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52");
                const Bytes body = RandomBytes(4000);
                png.insert(png.end(), body.begin(), body.end());
                testing::WriteBytes(d / "picture.png", png);
                return std::vector<std::string>{"picture.png"};
            },
            0,
            {"logs read:                1"},
            "{dir}/picture.png: no frames found"},
        Row{"text_not_of_a_text_log",
            [](const auto& d) {
                // The line has a 'T' between date and time and a space before the hex, so it
                // matches neither text form named in the expected message.
                const std::string text = "2024-09-05T06:24:24 00A1\n";
                testing::WriteBytes(d / "frames.txt", Bytes(text.begin(), text.end()));
                return std::vector<std::string>{"frames.txt"};
            },
            0,
            {"logs read:                1"},
            "{dir}/frames.txt: no frames found: it is text, but its first line is neither a "
            "frame line (YYYY-MM-DD HH:MM:SS|HEX) nor a HEX line (C0 .. C0), so it was read as a "
            "KISS log"},
        Row{"folder_as_log",
            [](const auto& d) {
                // A folder given as a log counts as not read and fails the run with exit 1.
                std::filesystem::create_directory(d / "folder.kss");
                return std::vector<std::string>{"folder.kss"};
            },
            1,
            {"logs read:                0"},
            "{dir}/folder.kss could not be read: it is a folder, not a log file"},
        Row{"missing_log_among_others",
            [](const auto& d) {
                // Only a.kss and c.kss exist; b.kss is named between them, and its missing file
                // makes the run exit 1.
                testing::WriteBytes(d / "a.kss", WodFrames(1, 1000));
                testing::WriteBytes(d / "c.kss", WodFrames(1, 9000));
                return std::vector<std::string>{"c.kss", "b.kss", "a.kss"};
            },
            1,
            {"logs read:                1", "records stored:           29"},
            "{dir}/b.kss could not be read: No such file or directory"},
        Row{"frame_of_40000_bytes",
            [](const auto& d) {
                // The content is padded with 0x55 up to 40000 bytes, below the reader's 65536-byte
                // limit; the padding must add no records beyond the expected 29.
                Bytes content = testing::WodContent(1, 1000, testing::kExampleSample);
                content.resize(40000, 0x55);
                testing::WriteBytes(d / "long.kss", KissFrame(content));
                return std::vector<std::string>{"long.kss"};
            },
            0,
            {"frames listed:            1", "records stored:           29"},
            ""},
        Row{"100000_stamp_frames",
            [](const auto& d) {
                // Stamps that rise by one per frame: all 100000 are counted as stamp frames and
                // none is listed as a frame.
                testing::WriteBytes(d / "stamps.kss", Frames(100000, [](int i) {
                                        return samples::StampFrameContent(1520000000000u + i);
                                    }));
                return std::vector<std::string>{"stamps.kss"};
            },
            0,
            {"frames listed:            0", "stamp frames:             100000"},
            ""},
        Row{"maximum_times",
            [](const auto& d) {
                // All three frames carry 0x7FFFFFFF, the largest signed 32-bit value. With a step
                // of 0 the sum cannot wrap, and the time span starts and ends at the same moment.
                testing::WriteBytes(d / "max.kss", WodFrames(3, 0x7FFFFFFF, 0));
                return std::vector<std::string>{"max.kss"};
            },
            0,
            {"records stored:           3", "19.01.2068 03:14:07 -> 19.01.2068 03:14:07"},
            ""},
        Row{"60000_records_across_three_logs",
            [](const auto& d) {
                // Three identical logs give 3 × 20010 = 60030 records. The table keeps 50000, and
                // the other 10030 are reported both in the summary and on standard error.
                for (const char* name : {"one.kss", "two.kss", "three.kss"}) {
                    testing::WriteBytes(d / name, WodFrames(690, 1000)); // 20010 records each
                }
                return std::vector<std::string>{"one.kss", "two.kss", "three.kss"};
            },
            0,
            {"records stored:           50000", "records dropped at the 50,000 limit: 10030"},
            "{dir}/two.kss: 10030 records dropped, the table holds at most 50000"},
        Row{"dropped_records_are_said_also_when_quiet",
            [](const auto& d) {
                testing::WriteBytes(d / "one.kss", WodFrames(1800, 1000)); // 52200 records
                // 52200 - 50000 = 2200 dropped. With --quiet nothing is checked in the summary,
                // but the warning must still reach standard error.
                return std::vector<std::string>{"one.kss"};
            },
            0,
            {},
            "{dir}/one.kss: 2200 records dropped, the table holds at most 50000",
            {},
            {"--quiet"}},
        Row{"fifo_as_log",
            [](const auto& d) {
                ::mkfifo((d / "pipe.kss").c_str(), 0600);
                // The FIFO has no writer; the tool must refuse it as not a regular file instead of
                // blocking while opening it.
                return std::vector<std::string>{"pipe.kss"};
            },
            1,
            {"logs read:                0"},
            "{dir}/pipe.kss could not be read: it is not a regular file"},
        Row{"link_to_a_fifo_as_log",
            [](const auto& d) {
                ::mkfifo((d / "pipe").c_str(), 0600);
                // The name given is a link; only its target is a FIFO, so the refusal must look
                // through the link.
                std::filesystem::create_symlink(d / "pipe", d / "link.kss");
                return std::vector<std::string>{"link.kss"};
            },
            1,
            {},
            "{dir}/link.kss could not be read: it is not a regular file"},
        // A log ends in its last frame cut short (a write that broke off): that frame is in
        // neither the HEX file nor the frame count, only the samples it holds whole are kept,
        // and the skipped frame is said.
        Row{"a_last_frame_cut_short",
            [](const auto& d) {
                // Two whole WoD frames (58 records), then a stamp frame, then the cut frame: its
                // opening FEND and the 220 bytes after it, with no closing FEND. The 81 records
                // expected are those 58 plus the 23 samples that the 220 bytes hold whole.
                Bytes log = WodFrames(2, 1000);
                AppendKissFrame(log, samples::StampFrameContent(1520000000000u));
                Bytes cut;
                AppendKissFrame(cut, testing::WodContent(9, 90000, testing::kExampleSample));
                log.insert(log.end(), cut.begin(), cut.begin() + 1 + 220);
                testing::WriteBytes(d / "cut.kss", log);
                return std::vector<std::string>{"cut.kss"};
            },
            0,
            {"frames listed:            2", "records stored:           81"},
            "{dir}/cut.kss: 1 frame skipped: 1 cut short at the log's end (no closing FEND; "
            "only the samples it holds whole are kept)",
            {},
            {"--hex"},
            {},
            [](const testing::TempDir& d) {
                // The HEX file holds exactly two lines, one per whole WoD frame; the stamp frame
                // and the cut frame add none.
                const std::string hex = ReadText(d / "cut.hex");
                EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 2) << hex;
            }},
        Row{"a_frame_longer_than_the_readers_limit",
            [](const auto& d) {
                // A 70000-byte frame is past the 65536-byte limit and is skipped whole. The frame
                // after it must still be found, giving one frame listed and 29 records.
                Bytes log = Frames(1, [](int) { return Bytes(70000, 0x55); });
                const Bytes after = WodFrames(1, 1000);
                log.insert(log.end(), after.begin(), after.end());
                testing::WriteBytes(d / "long.kss", log);
                return std::vector<std::string>{"long.kss"};
            },
            0,
            {"frames listed:            1", "records stored:           29"},
            "{dir}/long.kss: 1 frame skipped: 1 longer than 65536 bytes",
            {},
            {"--merge"}},
        // A limits file is a small regular file that gives limits: one that is a FIFO is refused
        // without waiting for a writer, a device or an empty file without being taken for one
        // that finds every record inside its limits.
        Row{"limits_file_that_is_a_fifo",
            [](const auto& d) {
                ::mkfifo((d / "team.limits").c_str(), 0600);
                // The FIFO has no writer, so reading it would block; the run must refuse it by its
                // type and exit with 2.
                testing::WriteBytes(d / "a.kss", WodFrames(1, 1000));
                return std::vector<std::string>{"a.kss"};
            },
            2,
            {},
            "tarvolin-decode: team.limits is not a limits file: it is not a regular file",
            {},
            {"--limits", "team.limits"}},
        Row{"limits_file_that_is_a_device",
            [](const auto& d) {
                // /dev/null is a character device; it must be refused by its file type, not read
                // as an empty limits file.
                testing::WriteBytes(d / "a.kss", WodFrames(1, 1000));
                return std::vector<std::string>{"a.kss"};
            },
            2,
            {},
            "tarvolin-decode: /dev/null is not a limits file: it is not a regular file",
            {},
            {"--limits", "/dev/null"}},
        Row{"limits_file_that_gives_no_limit",
            [](const auto& d) {
                // Only a comment line and a mode line of dashes, so no limit is set and the file
                // is refused with exit 2.
                const std::string text = "\xEF\xBB\xBF# limits to come\nmode - - - -\n";
                testing::WriteBytes(d / "team.limits", Bytes(text.begin(), text.end()));
                testing::WriteBytes(d / "a.kss", WodFrames(1, 1000));
                return std::vector<std::string>{"a.kss"};
            },
            2,
            {},
            "tarvolin-decode: team.limits: holds no limits",
            {},
            {"--limits", "team.limits"}},
        // A password file is read up to its first line, at most 4 KiB: a device that never ends
        // is refused, not read until memory runs out.
        Row{"password_file_that_never_ends",
            [](const auto&) { return std::vector<std::string>{"a.kss"}; },
            2,
            {},
            "tarvolin-decode: --password-file /dev/zero is not a password file: its first line "
            "is longer than 4096 bytes",
            {},
            {"--forward", "http://127.0.0.1:1/t", "--callsign", "C", "--lat", "1N", "--lon", "1E",
             "--password-file", "/dev/zero"},
            AddressSpaceLimitUnlessSanitized(1LL << 30)},
        // A recording is appended to a KISS log in a regular file only; what is refused stays
        // as it was, and a FIFO that nobody reads holds nothing up.
        Row{"record_onto_a_frame_file",
            [](const auto& d) {
                // The line has the frame-file form (date, time, '|' and hex), so recording onto it
                // is refused. The snapshot check then confirms that the file kept its bytes. No
                // logs are named, so the run reads none.
                const std::string text = "2024-09-05 06:24:24|00A1ff\n";
                testing::WriteBytes(d / "frames.txt", Bytes(text.begin(), text.end()));
                return std::vector<std::string>{};
            },
            1,
            {},
            "{dir}/frames.txt cannot be opened for recording: it is a frame file, not a KISS log",
            {},
            {"--kiss-tcp", "127.0.0.1:1", "--once", "--record", "frames.txt"}},
        Row{"record_onto_a_hex_file",
            [](const auto& d) {
                // A line in the HEX form, refused for the same reason and likewise left untouched.
                const std::string text = "C0 00 41 C0\n";
                testing::WriteBytes(d / "frames.hex", Bytes(text.begin(), text.end()));
                return std::vector<std::string>{};
            },
            1,
            {},
            "{dir}/frames.hex cannot be opened for recording: it is a HEX file, not a KISS log",
            {},
            {"--kiss-tcp", "127.0.0.1:1", "--once", "--record", "frames.hex"}},
        Row{"record_onto_a_fifo",
            [](const auto& d) {
                ::mkfifo((d / "pipe.kss").c_str(), 0600);
                // Nothing ever reads this FIFO, so recording onto it must be refused at once
                // instead of waiting for a reader.
                return std::vector<std::string>{};
            },
            1,
            {},
            "{dir}/pipe.kss cannot be opened for recording: it is a FIFO (a named pipe), not a "
            "regular file",
            {},
            {"--kiss-tcp", "127.0.0.1:1", "--once", "--record", "pipe.kss"}},
        Row{"link_then_dot_dot_goes_where_the_kernel_goes",
            [](const auto& d) {
                // L points at real/sub, so the kernel resolves L/.. to real and not to the
                // temporary folder; the log, and so its export, lie in real.
                std::filesystem::create_directories(d / "real/sub");
                std::filesystem::create_symlink(d / "real/sub", d / "L");
                testing::WriteBytes(d / "real/x.kss", WodFrames(1, 1000));
                return std::vector<std::string>{"L/../x.kss"};
            },
            0,
            {"records stored:           29", "{dir}/L/../x.csv has been written"},
            "",
            {},
            {"--csv"},
            {},
            [](const testing::TempDir& d) {
                // d/x.csv is where removing "L/.." from the text alone would have put the export.
                EXPECT_TRUE(std::filesystem::exists(d / "real/x.csv"));
                EXPECT_FALSE(std::filesystem::exists(d / "x.csv"));
            }},
        Row{"an_export_never_replaces_a_log_that_was_read",
            [](const auto& d) {
                testing::WriteBytes(d / "day.csv", WodFrames(1, 1000)); // a log, oddly named
                testing::WriteBytes(d / "day.kss", WodFrames(1, 9000));
                // Both logs map to the export name day.csv, and writing it would overwrite the
                // first log. The run fails with exit 1, and the snapshot check confirms that
                // day.csv kept its bytes.
                return std::vector<std::string>{"day.csv", "day.kss"};
            },
            1,
            {"logs read:                2"},
            "{dir}/day.csv could not be written: it is a log that was read",
            {},
            {"--csv"}},
        Row{"file_names_of_250_bytes",
            [](const auto& d) {
                // 246 + 4 = 250 bytes, close to the usual 255-byte limit for one name; the
                // export's name has the same length.
                const std::string name = std::string(246, 'n') + ".kss";
                testing::WriteBytes(d / name, WodFrames(1, 1000));
                return std::vector<std::string>{name};
            },
            0,
            {std::string(246, 'n') + ".csv has been written"},
            ""},
        Row{"a_replaced_file_loses_its_set_user_and_group_bits",
            [](const auto& d) {
                testing::WriteBytes(d / "pass.kss", WodFrames(1, 1000));
                // The mode is then set to 06755, which is 0755 plus the set-user and set-group
                // bits; after the export replaces the file, only 0755 may remain.
                testing::WriteBytes(d / "pass.csv", testing::Hex("4F 4C 44"));
                ::chmod((d / "pass.csv").c_str(), 06755);
                return std::vector<std::string>{"pass.kss"};
            },
            0,
            {},
            "",
            {},
            {"--csv"},
            {},
            [](const testing::TempDir& d) {
                struct stat csv {};
                ASSERT_EQ(::stat((d / "pass.csv").c_str(), &csv), 0);
                // Masking with 07777 drops the file-type bits, so only the permission and special
                // bits are compared.
                EXPECT_EQ(csv.st_mode & 07777, 0755u);
            }},
        Row{"standard_output_that_cannot_be_written",
            [](const auto& d) {
                // Standard output goes to /dev/full, where each write fails with ENOSPC; the tool
                // must say so and exit with 1.
                testing::WriteBytes(d / "pass.kss", WodFrames(1, 1000));
                return std::vector<std::string>{"pass.kss"};
            },
            1,
            {},
            "tarvolin-decode: write error: No space left on device",
            {},
            {},
            StandardOutputTo("/dev/full")},
        Row{"a_file_size_limit_is_a_write_error",
            [](const auto& d) {
                // Twenty frames make a HEX export longer than the 2000-byte limit, so the write
                // fails with EFBIG part way through. The generic check then finds no partial
                // pass.hex and no temporary file.
                testing::WriteBytes(d / "pass.kss", WodFrames(20, 1000));
                return std::vector<std::string>{"pass.kss"};
            },
            1,
            {},
            "{dir}/pass.hex could not be written: cannot write (File too large)",
            {},
            {"--hex"},
            FileSizeLimit(2000)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BadInput, ALogWithoutReadPermission) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "a.kss", WodFrames(1, 1000));
    std::filesystem::permissions(dir / "a.kss", std::filesystem::perms::none);
    // Root reads anything, so as root the tool runs as the unprivileged user "nobody".
    const int uid = ::geteuid() == 0 ? 65534 : -1;
    if (uid != -1) {
        // Running as that user, the tool must still be able to enter the folder, so the folder is
        // opened to everyone; the log itself stays unreadable.
        std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    }
    const ToolRun run = RunTool(dir, {"--csv", "a.kss"}, "C", uid);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(dir / "a.kss could not be read: Permission denied"), std::string::npos)
        << run.err;
    // No export may appear for a log that could not be read.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.csv"));
}

TEST(BadInput, ExportIntoAFullFileSystemLeavesTheOldFileWhole) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    testing::TempDir dir;
    const std::string mountPoint = dir / "small";
    std::filesystem::create_directory(mountPoint);
    // A 64 KiB tmpfs is small enough to fill with the filler written below.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    testing::WriteBytes(mountPoint + "/pass.kss", WodFrames(20, 1000));      // 580 records
    testing::WriteBytes(mountPoint + "/pass.csv", testing::Hex("4F 4C 44")); // "OLD"
    // Fill what is left of the file system.
    testing::WriteBytes(mountPoint + "/filler", Bytes(std::size_t{64} * 1024, 0));
    // The log is named relative to dir, through the mount point.
    const ToolRun run = RunTool(dir, {"--csv", "small/pass.kss"});
    // Every check here is an EXPECT, so a failure still reaches the umount at the end.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(mountPoint + "/pass.csv could not be written: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    // The failed export must leave the earlier file byte for byte.
    EXPECT_EQ(ReadText(mountPoint + "/pass.csv"), "OLD");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
        ++files;
    }
    EXPECT_EQ(files, 3u); // log, old CSV and filler: no temporary file is left
    ::umount(mountPoint.c_str());
}

// True while the process holds a file of the folder that has no name there (the export being
// written) or a hidden temporary one.
bool WritesATemporaryFile(pid_t pid, const std::string& folder) {
    // The error_code overloads keep a process that exits mid-scan from throwing: the loop simply
    // ends, or read_symlink yields an empty target that cannot match.
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // Linux shows each open descriptor as a link to its file's path, with " (deleted)"
        // appended once the file has no name.
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.starts_with(folder) &&
            (target.ends_with("(deleted)") || target.find("/.tarvolin-") != std::string::npos)) {
            return true;
        }
    }
    return false;
}

TEST(BadInput, AnExportEndedBySignalLeavesNoFileBehind) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "big.kss", WodFrames(20000, 1000)); // 18 MB of HEX text
    testing::WriteBytes(dir / "big.hex", testing::Hex("4F 4C 44"));
    // The same folder serves all three signals, so each pass also checks that the one before it
    // left nothing behind.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ToolRunOptions options;
        options.interruptSignal = signal;
        // The signal is sent only once the tool holds a temporary file in the folder, so it lands
        // in the middle of an export.
        options.interruptWhen = [&](pid_t pid) { return WritesATemporaryFile(pid, dir.Path()); };
        const ToolRun run = RunTool(dir, {"--quiet", "--hex", "big.kss"}, options);
        // The tool must end by the signal itself, not by exiting normally.
        EXPECT_EQ(run.signal, signal) << run.out << run.err;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        // Only the log and the old export may remain, and the old export must keep its bytes.
        EXPECT_EQ(names, (std::vector<std::string>{"big.hex", "big.kss"}));
        EXPECT_EQ(ReadText(dir / "big.hex"), "OLD");
    }
}

TEST(BadInput, MemoryThatRunsOutIsSaidAndNothingIsWritten) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    testing::TempDir dir;
    // Two million distinct frames merged under a 60 MB address-space limit: what merging
    // remembers of them outgrows it (no single frame can, as the reader skips long ones).
    testing::WriteBytes(dir / "huge.kss", Frames(2'000'000, [](int i) {
                            // Byte 0 stays 0x00 and bytes 1 to 8 hold i in base 192, lowest digit
                            // first; e.g. i = 193 gives 00 01 01 00 00 00 00 00 00. Each byte
                            // stays below 0xC0, the FEND byte, and 192^8 far exceeds two million,
                            // so every frame is distinct.
                            Bytes content(9, 0x00);
                            for (std::size_t k = 1; k < content.size(); ++k, i /= 192) {
                                content[k] = static_cast<std::uint8_t>(i % 192);
                            }
                            return content;
                        }));
    ToolRunOptions options;
    // 60,000,000 bytes of address space for the whole process.
    options.addressSpaceLimit = 60'000'000;
    const ToolRun run = RunTool(dir, {"--merge", "--hex", "--csv", "huge.kss"}, options);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(dir / "huge.kss could not be read: not enough memory"),
              std::string::npos)
        << run.err;
    // Neither export may appear when reading failed.
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.hex"));
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.csv"));
}

// A log whose folder lies deeper than the longest path the system takes: named from its own
// folder, it is read, and the export goes beside it.
TEST(BadInput, ALogDeeperThanThePathLimitIsReadByItsRelativeName) {
    testing::TempDir dir;
    const std::string name(200, 'd');
    std::vector<std::string> chain(25, name); // more than 5000 bytes below dir
    // Each level is created and opened relative to its parent's descriptor, because the full path
    // would be longer than open accepts.
    int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    for (const std::string& step : chain) {
        ASSERT_EQ(::mkdirat(folder, step.c_str(), 0700), 0);
        const int inner = ::openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = inner;
    }
    const Bytes log = WodFrames(1, 1000);
    // The log is written through the deepest descriptor, since no full path to it can be used.
    const int file = ::openat(folder, "deep.kss", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(file, log.data(), log.size()), static_cast<ssize_t>(log.size()));
    ::close(file);

    ToolRunOptions options;
    // The run enters each folder of the chain in turn, so the tool names the log only as
    // "deep.kss".
    options.enterFolders = chain;
    const ToolRun run = RunTool(dir, {"--csv", "deep.kss"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("deep.csv has been written"), std::string::npos) << run.out;
    // The export's presence is checked relative to the deepest descriptor, for the same reason.
    EXPECT_EQ(::faccessat(folder, "deep.csv", F_OK, 0), 0);

    // The usual clean-up cannot walk paths this long: take the chain down from below.
    ::unlinkat(folder, "deep.csv", 0);
    ::unlinkat(folder, "deep.kss", 0);
    // Each pass opens ".." of the current level, closes that level and then removes it from its
    // parent. After 25 passes, folder is dir again and is closed.
    for (std::size_t depth = chain.size(); depth > 0; --depth) {
        const int parent = ::openat(folder, "..", O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = parent;
        ::unlinkat(folder, chain[depth - 1].c_str(), AT_REMOVEDIR);
    }
    ::close(folder);
}

TEST(BadInput, ALogThatGrowsWhileItIsReadIsReadAsItWasOpened) {
    testing::TempDir dir;
    const std::string path = dir / "growing.kss";
    // 400 frames of 29 records each make 11600 records.
    testing::WriteBytes(path, WodFrames(400, 1000));
    std::atomic<bool> reading{true};
    std::thread writer([&] {
        // Appended frames start at time 900000000, far after the last original time, 1000 + 399 ×
        // 1740 = 695260.
        const Bytes more = WodFrames(10, 900000000);
        // Appends the ten frames again and again, through a fresh stream each time, until reading
        // is over.
        while (reading) {
            std::ofstream(path, std::ios::binary | std::ios::app)
                .write(reinterpret_cast<const char*>(more.data()),
                       static_cast<std::streamsize>(more.size()));
        }
    });
    auto state = std::make_unique<ProgramState>();
    FrameHandler handler(state->frameBuffer, &state->frameLines, state->records);
    // ReadLog runs while the writer thread keeps appending to the same file.
    const LogReadResult result = ReadLog(path, handler);
    // The writer is stopped and joined before any check, so it no longer touches the file.
    reading = false;
    writer.join();
    EXPECT_TRUE(result.ok) << result.error;
    // Only a lower bound is checked: all 11600 records of the original frames must be there,
    // whatever was appended.
    EXPECT_GE(state->records.RecordCount(), 400 * 29);
}

} // namespace
} // namespace tarvolin
