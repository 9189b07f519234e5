/*
 * Runs a LiveSession against scripted loopback KISS servers, a pseudo-terminal standing in for a
 * serial TNC, and peers that cannot be reached. It checks that what the session decodes matches
 * reading the same bytes as a log file. The LiveSessionTest fixture builds each session with a 50
 * to 200 ms retry range and a recording in a temporary directory, and collects statuses and the
 * end error through sinks. ExpectRecordingReadsTheSame then replays that recording into a fresh
 * ProgramState and compares it. Other tests pass RecordingWrite hooks that fill up or write short,
 * or open existing logs to see what is cut off or refused.
 */
#include "live/live_session.h"
#include "run_until.h"

#include "kiss_test_server.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <algorithm>
#include <filesystem>
#include <span>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace tarvolin {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Hex;
using namespace std::chrono_literals;

using testing::RunUntil;

// Checks the count first with ASSERT, so a mismatch returns before Slot is read past the end of
// the shorter table. Then it compares each 1-based slot's time and values, and finally all lines
// of both states.
void ExpectSameTable(const ProgramState& live, const ProgramState& file) {
    ASSERT_EQ(live.records.RecordCount(), file.records.RecordCount());
    for (std::int32_t slot = 1; slot <= live.records.RecordCount(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(live.records.Slot(slot).time, file.records.Slot(slot).time);
        EXPECT_EQ(live.records.Slot(slot).values, file.records.Slot(slot).values);
    }
    EXPECT_EQ(testing::AllLines(live), testing::AllLines(file));
}

// The offset just after the FEND that closes the frame-th frame of a log.
std::size_t AfterFrame(const Bytes& log, int frame) {
    int fends = 0;
    for (std::size_t at = 0; at < log.size(); ++at) {
        // Each frame has an opening and a closing FEND, so frame n ends at FEND number 2n. For
        // example, frame 5 ends at the tenth 0xC0, and the result is the offset just after it.
        if (log[at] == 0xC0 && ++fends == 2 * frame) {
            return at + 1;
        }
    }
    // A log with fewer frames than asked gives its whole size.
    return log.size();
}

class LiveSessionTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    // Held by pointer so a test can put in a fresh state before building a new session, which
    // takes *state_ as it is at that time.
    std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
    std::vector<LinkStatus> statuses_;
    bool ended_ = false;
    std::string endError_;

    std::unique_ptr<LiveSession> Session(LinkTarget target, bool reconnect,
                                         RecordingWrite write = {}) {
        LiveSessionOptions options;
        options.target = std::move(target);
        options.reconnect = reconnect;
        // The first and longest wait. Following the doubling in the KissLink test, a peer that
        // stays down sees waits of 50, 100, 200, 200 ms.
        options.retryDelays = {50ms, 200ms};
        options.recordingPath = dir_ / "recording.kss";
        options.logPath = options.recordingPath;
        options.recordingWrite = std::move(write);
        auto session = std::make_unique<LiveSession>(*state_, options);
        // The status sink keeps every status. The end sink sets ended_ and endError_, which the
        // tests poll with RunUntil.
        session->SetSinks(
            {}, [this](const LinkStatus& status) { statuses_.push_back(status); },
            [this](const std::string& error) {
                ended_ = true;
                endError_ = error;
            });
        return session;
    }
    static LinkTarget Tcp(std::uint16_t port, std::string host = "127.0.0.1") {
        LinkTarget target;
        target.host = std::move(host);
        target.port = port;
        return target;
    }
    // The recording read back as a log must give what the session showed.
    void ExpectRecordingReadsTheSame() {
        auto replay = std::make_unique<ProgramState>();
        testing::ReadBytes(*replay, testing::Hex(""));
        const std::string bytes = testing::ReadText(dir_ / "recording.kss");
        testing::ReadBytes(*replay, Bytes(bytes.begin(), bytes.end()));
        // Compares reception times slot by slot over the live count, stopping at the first
        // mismatch. This shows that the recording keeps the times the session showed, not only the
        // data.
        for (std::int32_t slot = 1; slot <= state_->records.RecordCount(); ++slot) {
            ASSERT_EQ(state_->records.Slot(slot).receivedMs, replay->records.Slot(slot).receivedMs);
        }
        ExpectSameTable(*state_, *replay);
    }
};

TEST_F(LiveSessionTest, ReconnectsToARestartedServerAndRecordsWhatTheLogGives) {
    samples::SampleLogOptions sample;
    sample.wodFrames = 6;
    const Bytes log = samples::BuildSampleLog(sample);
    auto asFile = std::make_unique<ProgramState>();
    testing::ReadBytes(*asFile, log);
    // The first connection carries the log up to the end of its fifth frame and the second carries
    // the rest, so the server restart falls between frames.
    const auto cut = static_cast<std::ptrdiff_t>(AfterFrame(log, 5));
    // Byte by byte first, so frames are split at every point; then the server restarts.
    testing::KissTestServer server({{Bytes(log.begin(), log.begin() + cut), 1, 0ms, 500ms},
                                    {Bytes(log.begin() + cut, log.end()), 7}});
    auto session = Session(Tcp(server.Port()), true);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    // Waits for both connections to end and for every record of the log to arrive, since either
    // alone can come first.
    ASSERT_TRUE(RunUntil([&] {
        return server.Served() == 2 &&
               state_->records.RecordCount() == asFile->records.RecordCount();
    }));
    EXPECT_EQ(session->Stop(), "");
    ExpectSameTable(*state_, *asFile);
    ExpectRecordingReadsTheSame();
    const auto connected = std::count_if(statuses_.begin(), statuses_.end(), [](const auto& s) {
        return s.state == LinkState::Connected;
    });
    // One Connected per server connection; the attempts refused during the 500 ms down time add
    // Retrying statuses, not Connected ones.
    EXPECT_EQ(connected, 2);
    EXPECT_TRUE(std::any_of(statuses_.begin(), statuses_.end(), [](const auto& s) {
        // The end of the first connection must be reported as the peer closing it.
        return s.state == LinkState::Retrying && s.reason == "closed by the peer";
    }));
}

TEST_F(LiveSessionTest, AFrameCutOffByTheServerIsDroppedWhole) {
    const Bytes first = testing::WodFrame(1, 1000000);
    const Bytes cutOff = testing::WodFrame(2, 2000000);
    const Bytes last = testing::WodFrame(3, 3000000);
    testing::KissTestServer server(
        {{testing::Concat({first, Bytes(cutOff.begin(), cutOff.begin() + 150)})}, {last}});
    auto session = Session(Tcp(server.Port()), true);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    // 58 is two frames of 29 records each: the first and the third.
    ASSERT_TRUE(RunUntil([&] { return state_->records.RecordCount() == 58; }));
    session->Stop();
    // Slot 30 is the first record of the second decoded frame. It carries frame 3's time, so the
    // cut frame left no records.
    EXPECT_EQ(state_->records.Slot(30).time, 3000000);
    EXPECT_EQ(state_->frameLines.Size(), 2u);
    ExpectRecordingReadsTheSame();
}

// A peer that misbehaves: the session says what happened and goes on with what is sound.
TEST_F(LiveSessionTest, GarbageAndAnOversizedFrameLeaveTheSoundFramesDecoded) {
    Bytes huge(std::size_t{10} * 1024 * 1024, 0x41);
    huge.insert(huge.begin(), {0xC0, 0x00});
    huge.push_back(0xC0);
    const Bytes good = testing::WodFrame(4, 4000000);
    // Stray bytes run to the next FEND, which takes that FEND with them.
    testing::KissTestServer server(
        {{testing::Concat({Bytes(1000, 0x42), {0xC0}, huge, good}), std::size_t{64} * 1024}});
    // Sent in 64 KiB pieces, so the 10 MiB frame arrives over many reads.
    auto session = Session(Tcp(server.Port()), false);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    ASSERT_TRUE(RunUntil([&] { return ended_; }));
    // A one-shot session ends with the first connection.
    EXPECT_EQ(state_->records.RecordCount(), 29);
    // Only the 1000 bytes of 0x42 before the first FEND count as stray. The huge frame counts once
    // as oversized and yields no records, leaving good's 29.
    EXPECT_EQ(session->Decoder().StrayBytes(), 1000u);
    EXPECT_EQ(session->Decoder().OversizedFrames(), 1u);
    EXPECT_EQ(endError_, "");
    ExpectRecordingReadsTheSame();
}

TEST_F(LiveSessionTest, AStallMidFrameDelaysTheFrameWithoutLosingIt) {
    const Bytes stalled = testing::WodFrame(5, 5000000);
    // The frame goes out in 150-byte pieces with 1.5 s after each, so a read often ends inside it;
    // it must still be decoded whole.
    testing::KissTestServer server({{stalled, 150, 1500ms}});
    auto session = Session(Tcp(server.Port()), false);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    ASSERT_TRUE(RunUntil([&] { return ended_; }));
    EXPECT_EQ(state_->records.RecordCount(), 29);
    ExpectRecordingReadsTheSame();
}

struct UnreachablePeer {
    const char* name;
    std::function<LinkTarget()> target;
    std::string reason;
};

std::uint16_t ClosedPort() {
    // An empty script makes Serve close the listener at once, and the destructor joins before
    // returning, so the returned port no longer listens.
    testing::KissTestServer server({});
    const std::uint16_t port = server.Port();
    return port; // the server stops listening when it goes
}

TEST_F(LiveSessionTest, APeerThatCannotBeReachedIsRetriedWithTheReason) {
    const std::vector<UnreachablePeer> peers = {
        {"refused port", [] { return Tcp(ClosedPort()); }, "connection refused"},
        {"unresolvable host", [] { return Tcp(8001, "no-such-host.invalid"); },
         "host name not found"},
        {"missing serial device",
         [] {
             LinkTarget target;
             target.kind = LinkTarget::Kind::Serial;
             target.device = "/dev/tarvolin-no-such-tty";
             return target;
         },
         "no such device"},
    };
    for (const UnreachablePeer& peer : peers) {
        SCOPED_TRACE(peer.name);
        // The fixture's statuses are shared across the loop, so each peer starts with none.
        statuses_.clear();
        auto session = Session(peer.target(), true);
        std::string error;
        // Start succeeds even for a peer that cannot be reached; the failure shows up later as
        // Retrying statuses.
        ASSERT_TRUE(session->Start(error)) << error;
        // Retried with a growing wait, and the reason said each time.
        ASSERT_TRUE(RunUntil([&] {
            return std::count_if(statuses_.begin(), statuses_.end(),
                                 [](const auto& s) { return s.state == LinkState::Retrying; }) >= 2;
        }));
        const auto retry = std::find_if(statuses_.begin(), statuses_.end(), [](const auto& s) {
            return s.state == LinkState::Retrying;
        });
        // Only the start of the reason is compared, so the reason may carry more detail after it.
        EXPECT_EQ(retry->reason.substr(0, peer.reason.size()), peer.reason);
        EXPECT_NE(LinkStatusText(*retry, session->Target()).find("retrying in"), std::string::npos);
        session->Stop();
        // No peer here is ever reached, so the session must never have counted a connection.
        EXPECT_FALSE(session->Status().everConnected);
    }
}

// A serial TNC, played by a pseudo-terminal pair.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        char name[256] = {};
        // On failure name_ stays empty, which the tests check before going on.
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            name_ = name;
        }
    }
    ~PseudoTerminal() {
        CloseMaster();
        if (slave_ >= 0) {
            ::close(slave_);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlaveName() const { return name_; }
    void Write(const Bytes& bytes) const {
        // A short write would leave the TNC's bytes partly sent, so it fails the test at once.
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseSlaveCopy() {
        ::close(slave_);
        slave_ = -1;
    }
    void CloseMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string name_;
};

TEST_F(LiveSessionTest, ReadsASerialTncAndNoticesWhenItGoesAway) {
    PseudoTerminal tnc;
    ASSERT_FALSE(tnc.SlaveName().empty());
    tnc.CloseSlaveCopy(); // else the pseudo-terminal never reports the master's close
    LinkTarget target;
    target.kind = LinkTarget::Kind::Serial;
    target.device = tnc.SlaveName();
    target.baud = 38400;
    auto session = Session(target, false);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    // A serial target is opened during Start, so the state is Connected without running the event
    // loop.
    ASSERT_EQ(session->Status().state, LinkState::Connected);
    tnc.Write(testing::Concat({testing::WodFrame(1, 1000000), testing::WodFrame(2, 2000000)}));
    ASSERT_TRUE(RunUntil([&] { return state_->records.RecordCount() == 58; }));
    // Closing the master is the TNC going away; the one-shot session must then end.
    tnc.CloseMaster();
    ASSERT_TRUE(RunUntil([&] { return ended_; }));
    EXPECT_EQ(session->Status().state, LinkState::Ended);
    ExpectRecordingReadsTheSame();
}

TEST_F(LiveSessionTest, ASerialDeviceInUseIsReportedBusy) {
    PseudoTerminal tnc;
    QSerialPort other;
    other.setPortName(QString::fromStdString(tnc.SlaveName()));
    // Opening the slave first makes the session's own open find the device taken.
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    LinkTarget target;
    target.kind = LinkTarget::Kind::Serial;
    target.device = tnc.SlaveName();
    auto session = Session(target, false);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    ASSERT_TRUE(RunUntil([&] { return ended_; }));
    // 19 is the length of "the device is busy ", trailing space included; the rest of the reason
    // is not compared.
    EXPECT_EQ(session->Status().reason.substr(0, 19), "the device is busy ");
}

// A disk that fills up: writes pass until room bytes have gone, the one that reaches it short,
// then each fails.
RecordingWrite DiskWithRoom(std::size_t room) {
    // room is copied into the function and made mutable, so each copy counts down its own room.
    // With a room of 100 and writes of 60, 60 and 10: 60 are written (room 40), then 40 of 60
    // (room 0), then -1.
    return [room](AppendFile& file, std::span<const std::uint8_t> bytes) mutable -> std::ptrdiff_t {
        if (room == 0) {
            return -1;
        }
        const std::ptrdiff_t written = file.Write(bytes.first(std::min(room, bytes.size())));
        // A failed write (negative) takes nothing off room.
        room -= static_cast<std::size_t>(std::max<std::ptrdiff_t>(written, 0));
        return written;
    };
}

// A system that takes at most a few bytes a write, as a pipe or a signal can make it.
RecordingWrite ShortWrites(std::size_t most) {
    return [most](AppendFile& file, std::span<const std::uint8_t> bytes) {
        // Each call writes at most this many bytes, so the caller must write again for the rest.
        return file.Write(bytes.first(std::min(most, bytes.size())));
    };
}

TEST_F(LiveSessionTest, ARecordingWriteCutShortLeavesWholeFramesAndEndsTheSession) {
    const Bytes first = testing::WodFrame(1, 1000000);
    const Bytes second = testing::WodFrame(2, 2000000);
    // The first piece (a local stamp of 11 to 19 bytes, the first frame) fits; the second is cut
    // in its frame.
    const std::size_t room = first.size() + 40 + second.size() / 2;
    struct Case {
        const char* name;
        RecordingWrite write;
        std::int32_t records; // recorded and decoded
        bool failed;
    };
    // A full disk ends the session with an error naming the recording after the first frame's 29
    // records. Short writes of 7 bytes still record both frames (58 records) without error.
    const Case cases[] = {{"a disk that fills up", DiskWithRoom(room), 29, true},
                          {"short writes that go on", ShortWrites(7), 58, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no recording, a fresh state and ended_ reset, since the fixture is
        // shared.
        std::filesystem::remove(dir_ / "recording.kss");
        state_ = std::make_unique<ProgramState>();
        ended_ = false;
        testing::KissTestServer server({{testing::Concat({first, second})}});
        auto session = Session(Tcp(server.Port()), false, c.write);
        std::string error;
        ASSERT_TRUE(session->Start(error)) << error;
        ASSERT_TRUE(RunUntil([&] { return ended_; }));
        EXPECT_EQ(state_->records.RecordCount(), c.records);
        if (c.failed) {
            EXPECT_EQ(endError_.rfind("recording to " + (dir_ / "recording.kss") + " failed: ", 0),
                      0u)
                << endError_;
        } else {
            EXPECT_EQ(endError_, "");
        }
        // Either way the file holds only whole KISS frames.
        EXPECT_TRUE(testing::WholeKissFrames(testing::ReadText(dir_ / "recording.kss")));
        ExpectRecordingReadsTheSame();
    }
}

// Every whole frame of one arrival goes into the recording in one write, not a write each.
TEST_F(LiveSessionTest, TheFramesOfOneArrivalAreRecordedInOneWrite) {
    Bytes frames;
    for (int i = 1; i <= 20; ++i) {
        frames = Concat({frames, testing::WodFrame(i, 1000000 * i)});
    }
    int writes = 0;
    const RecordingWrite counted = [&writes](AppendFile& file,
                                             std::span<const std::uint8_t> bytes) {
        ++writes;
        return file.Write(bytes);
    };
    testing::KissTestServer server({{frames}});
    auto session = Session(Tcp(server.Port()), false, counted);
    int arrivals = 0;
    // Replaces the fixture's sinks: the first one counts arrivals, and statuses are dropped.
    session->SetSinks([&arrivals] { ++arrivals; }, {},
                      [this](const std::string& error) {
                          ended_ = true;
                          endError_ = error;
                      });
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    ASSERT_TRUE(RunUntil([&] { return ended_; }));
    EXPECT_EQ(endError_, "");
    EXPECT_EQ(state_->records.RecordCount(), 20 * 29);
    EXPECT_GE(arrivals, 1);
    // At most one write per arrival, however many frames that arrival completes.
    EXPECT_LE(writes, arrivals);
    ExpectRecordingReadsTheSame();
}

TEST_F(LiveSessionTest, ARecordingCutShortMidFrameIsCutBackAndTheNextSessionGoesOn) {
    // The last piece written was cut short after its stamp frame, in its data frame.
    Bytes earlier =
        Concat({KissFrame(samples::StampFrameContent(1000)), testing::WodFrame(1, 1000000),
                KissFrame(samples::StampFrameContent(2000))});
    // The length of the three whole frames, before the 100 bytes of the unfinished one.
    const std::size_t whole = earlier.size();
    const Bytes unfinished = testing::WodFrame(2, 2000000);
    earlier.insert(earlier.end(), unfinished.begin(), unfinished.begin() + 100);
    testing::WriteBytes(dir_ / "recording.kss", earlier);
    testing::KissTestServer server({{testing::WodFrame(3, 3000000)}});
    auto session = Session(Tcp(server.Port()), false);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    // The unfinished 100 bytes are cut when the session opens the recording, before any data
    // arrives.
    ASSERT_EQ(session->RecordingNotes().size(), 1u);
    EXPECT_EQ(session->RecordingNotes()[0].rfind("cut 100 bytes off the end of " +
                                                     (dir_ / "recording.kss") +
                                                     ": an unfinished frame",
                                                 0),
              0u)
        << session->RecordingNotes()[0];
    ASSERT_TRUE(RunUntil([&] { return ended_; }));
    ASSERT_EQ(state_->records.RecordCount(), 29);
    // The earlier frames, then this session's with the reception time it showed (not the stamp
    // whose frame was cut off).
    const std::string bytes = testing::ReadText(dir_ / "recording.kss");
    // The whole frames already there, the second stamp frame included, are kept byte for byte.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole)),
              Bytes(earlier.begin(), earlier.begin() + static_cast<std::ptrdiff_t>(whole)));
    auto replay = std::make_unique<ProgramState>();
    testing::ReadBytes(*replay, Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(replay->records.RecordCount(), 58);
    EXPECT_EQ(replay->records.Slot(30).time, 3000000);
    // The replay holds frame 1 then frame 3. Frame 3's first record, at slot 30, must carry the
    // reception time the live session gave it.
    EXPECT_EQ(replay->records.Slot(30).receivedMs, state_->records.Slot(1).receivedMs);
}

// What an existing log may end in: only what a write cut short leaves is cut off, and a log
// that is not one to continue is left as it is.
TEST_F(LiveSessionTest, AnExistingLogIsContinuedAfterItsLastWholeFrameOrLeftAlone) {
    const Bytes frames = testing::Concat(
        {KissFrame(samples::StampFrameContent(1000)), testing::WodFrame(1, 1000000)});
    Bytes longUnfinished = Hex("C0 00");
    // Pads the unfinished frame to one byte more than kMaxRecordingPiece, longer than one
    // recording write can leave.
    longUnfinished.resize(LiveDecoder::kMaxRecordingPiece + 1, 0x41);
    struct Case {
        const char* name;
        Bytes log;
        std::size_t kept; // SIZE_MAX: refused, the log unchanged
        std::string said; // the start of the note, or a part of the error
    };
    // In the third case, C0 09 00 and the 5000 zeros are cut: 3 + 5000 = 5003 bytes.
    const Case cases[] = {
        {"whole frames", frames, frames.size(), ""},
        {"a FEND that opens nothing yet", Concat({frames, Hex("C0")}), frames.size(),
         "cut 1 byte off the end"},
        {"an unfinished frame and the zeros of a power cut",
         Concat({frames, Hex("C0 09 00"), Bytes(5000, 0)}), frames.size(),
         "cut 5003 bytes off the end"},
        {"zeros after the last frame", Concat({frames, Bytes(100, 0)}), frames.size(),
         "cut 100 bytes off the end"},
        {"zeros alone", Bytes(512, 0), 0, "cut 512 bytes off the end"},
        {"bytes outside frames at the end", Concat({frames, Hex("41 42")}), SIZE_MAX,
         "it ends in 2 bytes that are no whole frame"},
        {"an unfinished frame longer than a recording writes", Concat({frames, longUnfinished}),
         SIZE_MAX, "that are no whole frame"},
        {"binary that does not begin with a frame", Concat({Hex("89 50 4E 47"), frames}), SIZE_MAX,
         "it is not a KISS log (it does not begin with a FEND"},
        {"text", Bytes{'n', 'o', 't', 'e', 's', '\n'}, SIZE_MAX, "it is text, not a KISS log"},
    };
    const std::string path = dir_ / "existing.kss";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriteBytes(path, c.log);
        // Opened directly, without a session, to test the checks made when a recording is opened.
        RecordingFile recording;
        std::string error;
        const bool opened = recording.Open(path, error);
        const std::string bytes = testing::ReadText(path);
        // A refused log is reported with its path and reason, and the file is left unchanged.
        if (c.kept == SIZE_MAX) {
            EXPECT_FALSE(opened);
            EXPECT_NE(error.find(path + " cannot be opened for recording: "), std::string::npos);
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
            EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.log);
            continue;
        }
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
                  Bytes(c.log.begin(), c.log.begin() + static_cast<std::ptrdiff_t>(c.kept)));
        if (c.said.empty()) {
            EXPECT_TRUE(recording.Notes().empty());
        } else {
            ASSERT_EQ(recording.Notes().size(), 1u);
            // The note starts with the case's text followed by the path.
            EXPECT_EQ(recording.Notes()[0].rfind(c.said + " of " + path, 0), 0u)
                << recording.Notes()[0];
        }
        EXPECT_TRUE(recording.Close(error)) << error;
    }
}

TEST_F(LiveSessionTest, AStreamOfFendsAloneRecordsNothing) {
    testing::KissTestServer server({{Bytes(std::size_t{16} * 1024 * 1024, 0xC0)}});
    auto session = Session(Tcp(server.Port()), false);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    ASSERT_TRUE(RunUntil([&] { return ended_; }));
    EXPECT_EQ(endError_, "");
    // 16 MiB of FENDs counts half that, 8 MiB, as empty frames. None is listed or timed, and the
    // recording stays empty.
    EXPECT_EQ(session->Decoder().EmptyFrames(), std::uint64_t{8} * 1024 * 1024);
    EXPECT_EQ(session->Decoder().Stats().framesListed, 0u);
    EXPECT_EQ(session->LastFrameMs(), 0);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "recording.kss"), 0u);
}

TEST_F(LiveSessionTest, ARecordingThatCannotBeOpenedStopsTheStart) {
    LiveSessionOptions options;
    options.target = Tcp(1);
    options.recordingPath = dir_ / "no-such-folder/recording.kss";
    LiveSession session(*state_, options);
    std::string error;
    // A recording that cannot be opened makes Start fail, with a reason saying so.
    EXPECT_FALSE(session.Start(error));
    EXPECT_NE(error.find("cannot be opened for recording"), std::string::npos);
}

} // namespace
} // namespace tarvolin
