// The tool's archive on a PostgreSQL server of the test's own: a throwaway cluster in a temporary
// folder, reached on a socket there, run by an unprivileged user and stopped at the end.
#include "../live/kiss_test_server.h"
#include "archive_tool_support.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <glob.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace tarvolin {
namespace {

using testing::ReadText;
using testing::TempDir;

// The newest installed server's programs, or empty.
std::string ServerPrograms() {
    glob_t found{};
    std::string folder;
    if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        folder = std::filesystem::path(found.gl_pathv[found.gl_pathc - 1]).parent_path();
    }
    ::globfree(&found);
    return folder;
}

class Cluster {
  public:
    explicit Cluster(std::string programs) : programs_(std::move(programs)) {
        // The server refuses to run as root: as root, the "postgres" user runs it.
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (user == nullptr) {
                error_ = "no user \"postgres\" to run the server as";
                return;
            }
            std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
            as_ = "runuser -u postgres -- ";
            if (::chown(dir_.Path().c_str(), user->pw_uid, user->pw_gid) != 0) {
                error_ = "cannot give the cluster's folder to postgres";
                return;
            }
        }
        if (!Run("initdb -D " + dir_ / "data" + " -U postgres --auth=trust") || !Start()) {
            error_ = "the cluster could not be started: " + ReadText(dir_ / "server.log");
        }
    }
    ~Cluster() { Stop(); }

    const std::string& Error() const { return error_; }
    bool Start() {
        return Run("pg_ctl -D " + dir_ / "data" + " -l " + dir_ / "server.log" + " -w -o \"-k " +
                   dir_.Path() + " -c listen_addresses='' -p 5432 -c fsync=off\" start");
    }
    bool Stop() { return Run("pg_ctl -D " + dir_ / "data" + " -m immediate -w stop"); }
    // A fresh database on the server.
    std::string Database(const std::string& name) {
        Run("createdb -h " + dir_.Path() + " -p 5432 -U postgres " + name);
        return Address(name);
    }
    std::string Address(const std::string& name, const std::string& password = "") const {
        return "postgresql://postgres" + (password.empty() ? "" : ":" + password) + "@/" + name +
               "?host=" + dir_.Path() + "&port=5432";
    }
    // The first line of what a query gives, in psql's unaligned form.
    std::string Query(const std::string& database, const std::string& sql) const {
        FILE* out = ::popen((Psql(database) + " -At -c \"" + sql + "\" 2>&1").c_str(), "r");
        char line[256] = "";
        if (out == nullptr) {
            return "";
        }
        if (std::fgets(line, sizeof line, out) == nullptr) {
            line[0] = '\0';
        }
        ::pclose(out);
        std::string text = line;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }
    // A session of psql that runs the commands written to it, one after the other, while the
    // test goes on; closed with pclose.
    FILE* Session(const std::string& database) const {
        return ::popen((Psql(database) + " -q >/dev/null 2>&1").c_str(), "w");
    }
    std::string ServerLog() const { return ReadText(dir_ / "server.log"); }
    // Waits until a query gives "1".
    void WaitFor(const std::string& database, const std::string& sql) const {
        while (Query(database, sql) != "1") {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

  private:
    std::string Psql(const std::string& database) const {
        return programs_ + "/psql -h " + dir_.Path() + " -p 5432 -U postgres -d " + database;
    }
    bool Run(const std::string& command) {
        return std::system((as_ + programs_ + "/" + command + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::string programs_;
    TempDir dir_;
    std::string as_;
    std::string error_;
};

// Another session holds the samples' table.
constexpr const char* kSamplesLocked =
    "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE c.relname = "
    "'sample' AND l.mode = 'ExclusiveLock' AND l.granted";
// The tool waits for it.
constexpr const char* kToolWaits = "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                   "'Lock' AND query LIKE '%INSERT INTO sample%'";

class ArchiveServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string programs = ServerPrograms();
        if (!programs.empty()) {
            cluster_ = new Cluster(programs);
        }
    }
    static void TearDownTestSuite() {
        delete cluster_;
        cluster_ = nullptr;
    }
    void SetUp() override {
        if (cluster_ == nullptr) {
            GTEST_SKIP() << "PostgreSQL's server programs (initdb, pg_ctl) are not installed";
        }
        ASSERT_EQ(cluster_->Error(), "");
    }

    static Cluster* cluster_;
};

Cluster* ArchiveServer::cluster_ = nullptr;

// The same logs give the server and a SQLite file the same counts and byte-identical reads.
TEST_F(ArchiveServer, HoldsWhatASqliteArchiveHoldsAndReadsTheSameBytes) {
    TempDir dir;
    WriteLog(dir / "1-early.kss", 4, kStart);
    WriteLog(dir / "2-late.kss", 4, kStart + 4 * kFrameSeconds);
    WriteLog(dir / "3-other.kss", 2, kStart + 60, "TRV1", 7); // conflicts
    const std::string server = cluster_->Database("same");
    const std::vector<std::vector<std::string>> imports = {
        {"--station", "A1", "1-early.kss"},
        {"--station", "B2", "2-late.kss", "1-early.kss"},
        {"3-other.kss"},
        {"1-early.kss"},
    };
    for (const auto& logs : imports) {
        std::vector<std::string> args = {"--archive", server};
        args.insert(args.end(), logs.begin(), logs.end());
        const ToolRun onServer = RunTool(dir, args);
        args[1] = "file.db";
        const ToolRun inFile = RunTool(dir, args);
        EXPECT_EQ(onServer.exitCode, 0) << onServer.err;
        EXPECT_EQ(ImportLine(onServer.out), ImportLine(inFile.out)) << logs.back();
        EXPECT_NE(ImportLine(onServer.out).samples, -1);
    }
    for (const std::vector<std::string>& range :
         {std::vector<std::string>{}, {"--station", "B2", "--from", "2018-03-10T13:00:00Z"}}) {
        std::vector<std::string> args = {"--archive", server,    "--quiet",   "--csv",
                                         "--hex",     "--jsonl", "--coverage"};
        args.insert(args.end(), range.begin(), range.end());
        const ToolRun onServer = RunTool(dir, args);
        args[1] = "file.db";
        const ToolRun inFile = RunTool(dir, args);
        ASSERT_EQ(onServer.exitCode, 0) << onServer.err;
        EXPECT_EQ(onServer.out, inFile.out);
        EXPECT_GT(onServer.out.size(), 1000u);
        for (const char* extension : {".csv", ".hex"}) {
            const std::string fromServer = ReadText(dir / (std::string("same") + extension));
            EXPECT_FALSE(fromServer.empty()) << extension;
            EXPECT_EQ(fromServer, ReadText(dir / (std::string("file") + extension))) << extension;
        }
    }
}

TEST_F(ArchiveServer, ImportersAtOnceStoreEachSampleOnce) {
    TempDir dir;
    WriteSeason(dir / "a.kss", 0, 3000, "TRV1");
    WriteSeason(dir / "b.kss", 1500, 4500, "TRV1");
    WriteSeason(dir / "c.kss", 1000, 4000, "TRV2");
    WriteSeason(dir / "d.kss", 500, 3500, "TRV2");
    const std::string server = cluster_->Database("together");
    std::vector<TempDir> places(4);
    std::vector<ToolRun> runs(4);
    std::vector<std::thread> importers;
    for (std::size_t i = 0; i < 4; ++i) {
        importers.emplace_back([&, i] {
            runs[i] =
                RunTool(places[i], {"--archive", server, "--station", std::string(1, "ABCD"[i]),
                                    dir / std::string(1, "abcd"[i]) + ".kss"});
        });
    }
    for (std::thread& importer : importers) {
        importer.join();
    }
    long long added = 0;
    for (const ToolRun& run : runs) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        added += ImportLine(run.out).samples;
    }
    EXPECT_EQ(added, 4500 * kSamplesPerFrame);
    EXPECT_EQ(RecordsInArchive(dir, server), 4500 * kSamplesPerFrame);
}

// Importers that take the same rows in other orders can deadlock; the server then ends one
// importer's batch, which is tried again, goes in, and the run reports success.
TEST_F(ArchiveServer, ADeadlockedBatchIsTriedAgainAndTheRunSucceeds) {
    TempDir dir;
    WriteLog(dir / "a.kss", 4, kStart);
    const std::string server = cluster_->Database("deadlock");
    ASSERT_EQ(RecordsInArchive(dir, server), 0); // the schema is made
    // Another session holds the samples and, once the tool waits for them, asks for the station
    // row that the tool's batch holds. The tool looks for deadlocks after the server's 1 s, the
    // other session only after 60 s: the tool's batch is the one ended.
    FILE* other = cluster_->Session("deadlock");
    ASSERT_NE(other, nullptr);
    std::fputs("SET deadlock_timeout = '60s';\nBEGIN;\nLOCK TABLE sample IN EXCLUSIVE MODE;\n",
               other);
    std::fflush(other);
    cluster_->WaitFor("deadlock", kSamplesLocked);
    ToolRunOptions options;
    options.interruptSignal = SIGCONT; // changes nothing
    options.interruptWhen = [&](pid_t) {
        if (cluster_->Query("deadlock", kToolWaits) != "1") {
            return false;
        }
        std::fputs("INSERT INTO station(call) VALUES ('A1') ON CONFLICT DO NOTHING;\nROLLBACK;\n",
                   other);
        std::fflush(other);
        return true;
    };
    const ToolRun run = RunTool(dir, {"--archive", server, "--station", "A1", "a.kss"}, options);
    ::pclose(other);
    EXPECT_NE(cluster_->ServerLog().find("deadlock detected"), std::string::npos);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ImportLine(run.out).samples, 4 * kSamplesPerFrame) << run.out;
    EXPECT_EQ(RecordsInArchive(dir, server), 4 * kSamplesPerFrame);
}

// A stop signal while another program holds the samples ends the import at once.
TEST_F(ArchiveServer, AStopSignalEndsAnImportThatWaitsForALock) {
    TempDir dir;
    WriteLog(dir / "a.kss", 2, kStart);
    const std::string server = cluster_->Database("locked");
    ASSERT_EQ(RecordsInArchive(dir, server), 0); // the schema is made
    FILE* other = cluster_->Session("locked");
    ASSERT_NE(other, nullptr);
    std::fputs("BEGIN;\nLOCK TABLE sample IN EXCLUSIVE MODE;\n", other);
    std::fflush(other);
    cluster_->WaitFor("locked", kSamplesLocked);
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    options.interruptWhen = [&](pid_t) { return cluster_->Query("locked", kToolWaits) == "1"; };
    options.timeout = std::chrono::seconds(40); // below the lock's time limit
    const ToolRun run = RunTool(dir, {"--archive", server, "a.kss"}, options);
    std::fputs("ROLLBACK;\n", other);
    ::pclose(other);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("the import was stopped by a signal"), std::string::npos) << run.err;
    EXPECT_EQ(ImportLine(run.out).samples, 0) << run.out;
    EXPECT_EQ(RunTool(dir, {"--archive", server, "a.kss"}).exitCode, 0);
    EXPECT_EQ(RecordsInArchive(dir, server), 2 * kSamplesPerFrame);
}

// A live session whose archive takes nothing keeps a bounded number of frames for it, says so
// when it leaves further ones to the recording, and a stop signal ends it soon.
TEST_F(ArchiveServer, ALiveSessionOnLockedTablesLeavesTheFramesToTheRecording) {
    TempDir dir;
    samples::SampleLogOptions sample;
    sample.wodFrames = 23000; // beyond a batch in hand and the 20,000 frames that wait
    testing::KissTestServer modem({{samples::BuildSampleLog(sample)}});
    const std::string server = cluster_->Database("livelocked");
    ASSERT_EQ(RecordsInArchive(dir, server), 0);
    FILE* other = cluster_->Session("livelocked");
    ASSERT_NE(other, nullptr);
    std::fputs("BEGIN;\nLOCK TABLE sample IN EXCLUSIVE MODE;\n", other);
    std::fflush(other);
    cluster_->WaitFor("livelocked", kSamplesLocked);
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    // Once every frame came and the archive's queue ran full.
    options.interruptWhen = [&](pid_t) {
        const std::string said = ReadText(dir / "stderr.txt");
        return said.find("closed by the peer") != std::string::npos &&
               said.find("further frames are not added to it, only recorded; the session goes "
                         "on") != std::string::npos;
    };
    options.timeout = std::chrono::seconds(50); // below the lock's time limit
    const ToolRun run = RunTool(
        dir, {"--kiss-tcp", modem.Address(), "--archive", server, "--record", "l.kss", "-q"},
        options);
    std::fputs("ROLLBACK;\n", other);
    ::pclose(other);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("frames were not added to the archive; the recording holds them"),
              std::string::npos)
        << run.err;
    // Every frame is in the recording.
    EXPECT_NE(RunTool(dir, {"l.kss"}).out.find("whole-orbit-data frames:  23000\n"),
              std::string::npos);
}

// A server that stops in the middle of an import: the error is named, what was committed stays,
// and the same command adds the rest once the server is back.
TEST_F(ArchiveServer, ServerStoppedMidImportIsCompletedByRunningItAgain) {
    TempDir dir;
    WriteLog(dir / "season.kss", 8000, kStart);
    const std::string server = cluster_->Database("stopped");
    ToolRunOptions options;
    options.interruptSignal = SIGCONT; // changes nothing: the server's stop is what counts
    TempDir probe;                     // the reads' output apart from the import's
    options.interruptWhen = [&](pid_t) {
        // Once the first batch is in: a read of the archive sees records.
        if (RecordsInArchive(probe, server) <= 0) {
            return false;
        }
        cluster_->Stop();
        return true;
    };
    const ToolRun stopped = RunTool(dir, {"--archive", server, "season.kss"}, options);
    ASSERT_TRUE(cluster_->Start());
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
    EXPECT_NE(stopped.err.find("postgresql://postgres@/stopped?host="), std::string::npos)
        << stopped.err;
    EXPECT_NE(stopped.err.find("the same command adds the rest"), std::string::npos);
    const Added first = ImportLine(stopped.out);
    EXPECT_GT(first.samples, 0);
    EXPECT_LT(first.samples, 8000 * kSamplesPerFrame);

    const ToolRun rerun = RunTool(dir, {"--archive", server, "season.kss"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(first.samples + ImportLine(rerun.out).samples, 8000 * kSamplesPerFrame);
    EXPECT_EQ(RecordsInArchive(dir, server), 8000 * kSamplesPerFrame);
}

// A password in the address never reaches the output or a message.
TEST_F(ArchiveServer, PasswordIsNeverShown) {
    TempDir dir;
    WriteLog(dir / "a.kss", 1, kStart);
    cluster_->Database("shown");
    for (const std::string name : {"shown", "missing"}) {
        const ToolRun run =
            RunTool(dir, {"--archive", cluster_->Address(name, "pa55-w0rd"), "--csv"});
        const std::string all = run.out + run.err;
        EXPECT_EQ(all.find("pa55-w0rd"), std::string::npos) << all;
        EXPECT_NE(all.find("postgresql://postgres:***@/" + name), std::string::npos) << all;
    }
}

} // namespace
} // namespace tarvolin
