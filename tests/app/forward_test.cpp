// Forwarding frames to a telemetry server on this machine, through the real tool.
#include "http_test_server.h"
#include "test_support.h"
#include "tool_runner.h"

#include "live/forward_ledger.h"
#include "live/sids_request.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarvolin {
namespace {

using testing::Bytes;
using testing::Concat;

class ForwardTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;

    void SetUp() override {
        // Two frames with reception times (stamps), one without; the ledger lives in dir_.
        testing::WriteBytes(
            dir_ / "pass.kss",
            Concat({KissFrame(samples::StampFrameContent(1725517464123)),
                    testing::WodFrame(1, 1000),
                    KissFrame(samples::StampFrameContent(1725517470000)),
                    KissFrame(testing::Hex("00 86 A2 C0 DB 41")), testing::WodFrame(2, 9000)}));
        ::setenv("XDG_STATE_HOME", dir_.Path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    ToolRun Forward(const std::string& url, std::vector<std::string> more = {},
                    const std::string& passwordInEnvironment = {}) {
        std::vector<std::string> args{"--quiet", "--forward", url,     "--callsign",
                                      "QR5TV/1", "--lat",     "48.1N", "--lon",
                                      "11.6E",   "--norad",   "43000"};
        args.insert(args.end(), more.begin(), more.end());
        args.emplace_back("pass.kss");
        ToolRunOptions options;
        if (!passwordInEnvironment.empty()) {
            options.environment = {{"TARVOLIN_FORWARD_PASSWORD", passwordInEnvironment}};
        }
        return RunTool(dir_, args, options);
    }
};

TEST_F(ForwardTest, EachFrameWithATimeIsSentOnceAcrossRuns) {
    testing::HttpTestServer server;
    const ToolRun first = Forward(server.Url());
    EXPECT_EQ(first.exitCode, 0) << first.err;
    const auto bodies = server.Bodies();
    ASSERT_EQ(bodies.size(), 2u);
    // The first frame's form, its AX.25 bytes without the KISS command byte, unescaped.
    EXPECT_TRUE(bodies[0].starts_with("noradID=43000&source=QR5TV%2F1&timestamp=2024-09-05T06%3A24%"
                                      "3A24.123Z&frame=86A240404040E0"))
        << bodies[0];
    EXPECT_TRUE(bodies[0].ends_with("&locator=longLat&longitude=11.6E&latitude=48.1N"))
        << bodies[0];
    EXPECT_NE(bodies[1].find("&frame=86A2C0DB41&"), std::string::npos) << bodies[1];

    const ToolRun again = Forward(server.Url());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(server.Bodies().size(), 2u); // nothing sent twice
}

TEST_F(ForwardTest, AServerThatFailsKeepsTheFramesForTheNextRun) {
    testing::HttpTestServer server(500);
    const ToolRun failed = Forward(server.Url());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("2 frames could not be forwarded to " + server.Url() +
                              ": the server answered HTTP 500"),
              std::string::npos)
        << failed.err;
    server.SetStatus(200);
    const ToolRun later = Forward(server.Url());
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(server.Bodies().size(), 2u);
}

TEST_F(ForwardTest, NobodyListeningIsSaidAndDryRunSendsNothing) {
    const ToolRun refused = Forward("http://127.0.0.1:1/telemetry");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("2 frames could not be forwarded"), std::string::npos)
        << refused.err;

    testing::HttpTestServer server;
    const ToolRun dry = Forward(server.Url(), {"--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.out.find("POST " + server.Url() + "\nnoradID=43000&"), 0u) << dry.out;
    EXPECT_TRUE(server.Bodies().empty());
    EXPECT_FALSE(std::filesystem::exists(ForwardLedger::ForServer(server.Url())->Path()));
}

// Each server has a ledger of its own, so a frame sent to one still goes to another; the single
// ledger of earlier versions counts for every server.
TEST_F(ForwardTest, AFrameGoesToEachServerOnceAndNotAgainAfterAnEarlierVersionSentIt) {
    const std::string earlier = "2024-09-05T06:24:30.000Z 86A2C0DB41\n"; // the second frame
    std::filesystem::create_directories(dir_ / "tarvolin");
    testing::WriteBytes(dir_ / "tarvolin/forwarded-frames",
                        testing::Bytes(earlier.begin(), earlier.end()));
    testing::HttpTestServer real;
    testing::HttpTestServer test;
    for (const testing::HttpTestServer* server : {&real, &test, &real, &test}) {
        const ToolRun run = Forward(server->Url());
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    for (testing::HttpTestServer* server : {&real, &test}) {
        const auto bodies = server->Bodies();
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_NE(bodies[0].find("&frame=86A240404040E0"), std::string::npos) << bodies[0];
    }
    EXPECT_EQ(testing::ReadText(dir_ / "tarvolin/forwarded-frames"), earlier);
}

// The ledger cannot be written: nothing is sent, and the message gives the real reason.
TEST_F(ForwardTest, AReadOnlyStateFolderSendsNothingAndSaysWhy) {
    std::filesystem::create_directories(dir_ / "tarvolin");
    std::filesystem::permissions(dir_ / "tarvolin", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec);
    // Root writes anywhere, so as root the tool runs as the unprivileged user "nobody".
    ToolRunOptions options;
    if (::geteuid() == 0) {
        options.uid = 65534;
        std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
    }
    testing::HttpTestServer server;
    const ToolRun run = RunTool(dir_,
                                {"--quiet", "--forward", server.Url(), "--callsign", "QR5TV",
                                 "--lat", "48.1N", "--lon", "11.6E", "pass.kss"},
                                options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("2 frames could not be forwarded to " + server.Url() + ": " +
                           (dir_ / "tarvolin/forwarded") +
                           " could not be made: Permission denied; they are sent on the next run"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(server.Requests().empty());
}

// A stop signal ends forwarding at once, whatever the server does: a server that never answers
// holds the tool for no deadline, and what it did not take goes on the next run.
TEST_F(ForwardTest, AStopSignalEndsForwardingToAServerThatDoesNotAnswer) {
    testing::HttpTestServer server;
    server.SetAnswer(testing::HttpTestServer::Answer::None);
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    options.interruptWhen = [&server](pid_t) { return !server.Requests().empty(); };
    const ToolRun stopped = RunTool(dir_,
                                    {"--quiet", "--forward", server.Url(), "--callsign", "QR5TV",
                                     "--lat", "48.1N", "--lon", "11.6E", "pass.kss"},
                                    options);
    EXPECT_EQ(stopped.signal, 0);
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_NE(stopped.err.find("2 frames could not be forwarded to " + server.Url() +
                               ": forwarding was stopped; they are sent on the next run"),
              std::string::npos)
        << stopped.err;

    server.SetAnswer(testing::HttpTestServer::Answer::Whole);
    const ToolRun later = Forward(server.Url());
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(server.Requests().size(), 3u); // the one stopped, and the two frames
}

// A 2xx that came is noted before a stop signal is acted on: the server has the frame, and it is
// not sent again on the next run.
TEST_F(ForwardTest, AStopSignalAfterTheServerTookAFrameKeepsItNoted) {
    testing::HttpTestServer server;
    server.SetAnswer(testing::HttpTestServer::Answer::Trickled); // the status, then a slow body
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    options.interruptWhen = [&server](pid_t) { return server.BodyBytesSent() >= 10; };
    const ToolRun stopped = RunTool(dir_,
                                    {"--quiet", "--forward", server.Url(), "--callsign", "QR5TV",
                                     "--lat", "48.1N", "--lon", "11.6E", "pass.kss"},
                                    options);
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_NE(stopped.err.find("1 frame could not be forwarded to " + server.Url() +
                               ": forwarding was stopped; they are sent on the next run"),
              std::string::npos)
        << stopped.err;

    server.SetAnswer(testing::HttpTestServer::Answer::Whole);
    const ToolRun later = Forward(server.Url());
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(server.Requests().size(), 2u); // the one stopped after its 200, and the second
}

// The ledger, its lock and the ledger of earlier versions are the program's own files: one
// that is a folder, a FIFO or a symbolic link is said, never waited on, never written through
// (a link's target stays as it was), and nothing is sent. Only the ledger of earlier versions,
// which is never written, is read through a link.
TEST_F(ForwardTest, AStateFileThatIsNoRegularFileIsSaidAndNeverWrittenThrough) {
    enum class Kind { Folder, Fifo, LinkToFile };
    struct Case {
        const char* name;
        const char* file; // "ledger", "lock" or "earlier"
        Kind kind;
        int exitCode;
        const char* said; // after the file's path
    };
    const Case cases[] = {
        {"a ledger that is a folder", "ledger", Kind::Folder, 1,
         " could not be read: it is a folder"},
        {"a ledger that is a FIFO", "ledger", Kind::Fifo, 1,
         " could not be read: it is not a regular file"},
        {"a ledger that is a link", "ledger", Kind::LinkToFile, 1,
         " could not be written: it is a symbolic link"},
        {"a lock that is a folder", "lock", Kind::Folder, 1,
         " could not be written: it is a folder"},
        {"a lock that is a FIFO", "lock", Kind::Fifo, 1,
         " could not be written: it is a FIFO (a named pipe), not a regular file"},
        {"a lock that is a link", "lock", Kind::LinkToFile, 1,
         " could not be written: it is a symbolic link"},
        {"an earlier ledger that is a folder", "earlier", Kind::Folder, 1,
         " could not be read: it is a folder"},
        {"an earlier ledger that is a FIFO", "earlier", Kind::Fifo, 1,
         " could not be read: it is not a regular file"},
        {"an earlier ledger that is a link", "earlier", Kind::LinkToFile, 0, nullptr},
    };
    testing::HttpTestServer server;
    const std::string ledger = ForwardLedger::ForServer(server.Url())->Path();
    // The second frame, in the first form: sent before, as the earlier ledger says.
    const std::string target = "2024-09-05T06:24:30.000Z 86A2C0DB41\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "tarvolin");
        std::filesystem::create_directories(dir_ / "tarvolin/forwarded");
        const std::string file = std::string(c.file) == "ledger" ? ledger
                                 : std::string(c.file) == "lock"
                                     ? ledger + ".lock"
                                     : dir_ / "tarvolin/forwarded-frames";
        testing::WriteBytes(dir_ / "target", testing::Bytes(target.begin(), target.end()));
        switch (c.kind) {
        case Kind::Folder:
            std::filesystem::create_directory(file);
            break;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            break;
        case Kind::LinkToFile:
            std::filesystem::create_symlink(dir_ / "target", file);
            break;
        }
        const std::size_t requestsBefore = server.Requests().size();
        const ToolRun run = Forward(server.Url());
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode != 0) {
            EXPECT_NE(run.err.find(file + c.said), std::string::npos) << run.err;
        }
        EXPECT_EQ(testing::ReadText(dir_ / "target"), target);
        EXPECT_EQ(server.Requests().size() - requestsBefore, c.exitCode == 0 ? 1u : 0u);
    }
}

// The password goes in percent-encoded and reaches the server whole, as Basic credentials.
TEST_F(ForwardTest, APasswordFromTheEnvironmentReachesTheServerAndNoOutput) {
    const std::string password = "s3cr:t@/%x y";
    struct Case {
        const char* userInfo; // put before the host of the server's address
        const char* credentials;
    };
    const Case cases[] = {
        {"me@", "Basic bWU6czNjcjp0QC8leCB5"}, // me:s3cr:t@/%x y
        {"", "Basic OnMzY3I6dEAvJXggeQ=="},    // no user name: :s3cr:t@/%x y
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userInfo);
        std::filesystem::remove_all(dir_ / "tarvolin"); // the ledger: send both frames again
        testing::HttpTestServer server;
        server.AskForPassword();
        std::string url = server.Url();
        url.insert(url.find("//") + 2, c.userInfo);
        const std::string shown = "http://***@127.0.0.1:";

        const ToolRun dry = Forward(url, {"--dry-run"}, password);
        EXPECT_EQ(dry.exitCode, 0) << dry.err;
        EXPECT_EQ(dry.out.find("POST " + shown), 0u) << dry.out;

        server.SetStatus(500);
        const ToolRun failed = Forward(url, {}, password);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_NE(failed.err.find("could not be forwarded to " + shown), std::string::npos)
            << failed.err;

        server.SetStatus(200);
        const ToolRun sent = Forward(url, {}, password);
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        EXPECT_EQ(server.Bodies().size(), 2u);
        const auto authorizations = server.Authorizations();
        ASSERT_FALSE(authorizations.empty());
        for (const std::string& authorization : authorizations) {
            EXPECT_EQ(authorization, c.credentials);
        }

        for (const ToolRun* run : {&dry, &failed, &sent}) {
            for (const std::string& output : {run->out, run->err}) {
                EXPECT_EQ(output.find("s3cr"), std::string::npos) << output;
            }
        }
    }
    std::filesystem::remove_all(dir_ / "tarvolin");
    const ToolRun refused = Forward("http://me@127.0.0.1:1/t", {}, password);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("could not be forwarded to http://***@127.0.0.1:1/t"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("s3cr"), std::string::npos) << refused.err;
}

TEST_F(ForwardTest, APasswordInTheAddressAndInTheEnvironmentIsRefused) {
    const ToolRun both =
        Forward("http://me:inaddress@127.0.0.1:1/t", {"--dry-run"}, "inenvironment");
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("TARVOLIN_FORWARD_PASSWORD is set, but the address of --forward "
                            "holds a password of its own"),
              std::string::npos)
        << both.err;
    EXPECT_EQ(both.err.find("inaddress"), std::string::npos) << both.err;
    EXPECT_EQ(both.err.find("inenvironment"), std::string::npos) << both.err;
    EXPECT_EQ(both.out, "");
}

TEST(ForwardOptions, APasswordInTheAddressIsNeverShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://me:secret@example.org/sids", "https://***@example.org/sids"},
        {"http://me@example.org:8080/a@b", "http://***@example.org:8080/a@b"},
        {"https://example.org/sids?a=b@c", "https://example.org/sids?a=b@c"},
        {"https://example.org", "https://example.org"},
        {"https://[::1]:8443/t", "https://[::1]:8443/t"},
        // Unencoded in the password: / # ? @ : (any of them may look like the address's end).
        {"https://me:a/b#c?d@e:f@host.example:8443/t", "https://***@host.example:8443/t"},
        {"https://me:p@h/x@real.example/", "https://***@real.example/"},
        {"https://:s/e?c#r@t@[::1]/x", "https://***@[::1]/x"},
        {"https://me:pass@word", "https://***@word"},
    };
    for (const auto& [url, shown] : cases) {
        EXPECT_EQ(UrlForDisplay(url), shown) << url;
    }
    testing::TempDir dir;
    testing::WriteBytes(
        dir / "pass.kss",
        Concat({KissFrame(samples::StampFrameContent(1725517464123)), testing::WodFrame(1, 1000)}));
    ::setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    const ToolRun run = RunTool(dir, {"--forward", "http://me:secret@127.0.0.1:1/", "--callsign",
                                      "C", "--lat", "1N", "--lon", "1E", "pass.kss"});
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("http://***@127.0.0.1:1/"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("warning: the address of --forward holds a password, which every user "
                           "of this machine can read in the process list"),
              std::string::npos)
        << run.err;
}

TEST(ForwardOptions, NeedTheStationAndAWebAddress) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "pass.kss", testing::WodFrame(1, 1000));
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--forward", "http://127.0.0.1:9/", "pass.kss"}, "needs --callsign, --lat and --lon"},
        {{"--forward", "file:///etc/passwd", "--callsign", "C", "--lat", "1N", "--lon", "1E",
          "pass.kss"},
         "needs an http:// or https:// address"},
        {{"--dry-run", "pass.kss"}, "--dry-run goes with --forward"},
        {{"--callsign"}, "--callsign needs a value"},
    };
    for (const auto& [args, message] : cases) {
        const ToolRun run = RunTool(dir, args);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    // An address that is no address is bad usage too, said without its password.
    const std::pair<const char*, const char*> addresses[] = {
        {"http://", "needs a host in its address"},
        {"http:///sids", "needs a host in its address"},
        {"https://me:secret@/sids", "needs a host in its address"},
        {"http://exa mple.org/sids", "needs a host in its address"},
        {"http://[::1/sids", "needs a host in its address (an IPv6 address in [ ])"},
        {"http://example.org:99999/sids", "needs a port of 1 to 65535"},
        {"http://example.org:http/sids", "needs a port of 1 to 65535"},
        {"http://example.org/s\x01ds", "needs an address without control characters"},
    };
    for (const auto& [url, message] : addresses) {
        const ToolRun run = RunTool(dir, {"--forward", url, "--callsign", "C", "--lat", "1N",
                                          "--lon", "1E", "--dry-run", "pass.kss"});
        EXPECT_EQ(run.exitCode, 2) << url;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace tarvolin
