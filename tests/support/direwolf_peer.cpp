/*
 * Runs Direwolf as a child process for live tests. The constructor finds the program, writes a
 * configuration into a temporary folder, starts it and checks its KISS port with a probe
 * connection. WriteAudio feeds PCM to its standard input, CloseAudio ends that input, and
 * WaitForExit collects the result. Every wait goes through WaitUntil, which appends Direwolf's
 * merged output to output_ and tests a predicate against it. Readiness and the client count are
 * both read from that text, so output_ must hold everything printed since the last Start.
 */
#include "support/direwolf_peer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace tarvolin::testing {
namespace {

// Direwolf falls back to port 8001 for any KISSPORT above this, so FreePort rejects such ports.
constexpr std::uint16_t kHighestKissPort = 49151;
// One limit serves each start step, the probe connection and each wait for written bytes.
constexpr int kStartTimeoutMs = 20000;
// Direwolf prints these two texts when a KISS client attaches and when it leaves;
// WaitForKissClients counts both in output_.
constexpr QByteArrayView kAttached = "Attached to KISS TCP client application";
constexpr QByteArrayView kGoneAway = "has gone away";

// A port nothing listens on now, as Direwolf accepts it.
std::uint16_t FreePort() {
    // Listening on port 0 lets the system pick an unused port, which is freed again when server
    // leaves scope. Ports above kHighestKissPort are tried again, up to 200 times; 0 means none
    // was found.
    for (int attempt = 0; attempt < 200; ++attempt) {
        QTcpServer server;
        if (server.listen(QHostAddress::Any, 0) && server.serverPort() <= kHighestKissPort) {
            return server.serverPort();
        }
    }
    return 0;
}

} // namespace

// On each early return available_ stays false and reason_ says why.
DirewolfPeer::DirewolfPeer() {
    const QString program = QStandardPaths::findExecutable("direwolf");
    if (program.isEmpty()) {
        reason_ = "direwolf is not installed (none on PATH)";
        return;
    }
    if (!dir_.isValid()) {
        reason_ = "no temporary folder for direwolf's configuration";
        return;
    }
    // Merging the channels puts Direwolf's error messages, such as "Bind failed", into
    // readAllStandardOutput too.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setWorkingDirectory(dir_.path());
    // Another program may take the port between our look and Direwolf's bind.
    for (int attempt = 0; attempt < 3 && !available_; ++attempt) {
        // Each Start kills the previous run, so at most one Direwolf runs at a time.
        available_ = Start(program);
    }
}

DirewolfPeer::~DirewolfPeer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool DirewolfPeer::Start(const QString& program) {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Clearing output_ keeps a failed earlier run's "Ready" or "has gone away" lines from
    // satisfying this run's waits.
    output_.clear();
    port_ = FreePort();
    if (port_ == 0) {
        reason_ = "no free TCP port for direwolf's KISS interface";
        return false;
    }
    QFile config(dir_.filePath("direwolf.conf"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reason_ = "direwolf's configuration cannot be written";
        return false;
    }
    // Audio comes from standard input at 48000 Hz, mono, with the 1200 baud modem; KISS listens on
    // the chosen port and AGW is off.
    config.write(QStringLiteral("ADEVICE stdin null\nARATE 48000\nACHANNELS 1\nMODEM 1200\n"
                                "KISSPORT %1\nAGWPORT 0\n")
                     .arg(port_)
                     .toUtf8());
    config.close();
    // -t 0: no colour codes in the output we read; -q hd: no audio levels and no APRS reading.
    process_.start(program, {"-c", config.fileName(), "-r", "48000", "-n", "1", "-b", "16", "-t",
                             "0", "-q", "hd", "-"});
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        reason_ = "direwolf did not start: " + process_.errorString();
        return false;
    }
    // The port number is part of the text, so a Direwolf that fell back to 8001 does not count as
    // ready.
    const QByteArray ready =
        "Ready to accept KISS TCP client application 0 on port " + QByteArray::number(port_);
    // "Bind failed" ends the wait early instead of letting it time out, yet only the ready line
    // counts as success.
    if (!WaitUntil([&] { return output_.contains(ready) || output_.contains("Bind failed"); },
                   kStartTimeoutMs) ||
        !output_.contains(ready)) {
        reason_ = "direwolf's KISS port did not open:\n" + Output();
        return false;
    }
    // The ready line alone does not prove the port accepts connections, so a real connection is
    // tried.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port_);
    if (!probe.waitForConnected(kStartTimeoutMs)) {
        reason_ = "direwolf's KISS port does not take connections: " + probe.errorString();
        return false;
    }
    probe.disconnectFromHost();
    // The probe leaves again, so that WaitForKissClients counts only the real clients.
    if (!WaitUntil([&] { return output_.contains(kGoneAway); }, kStartTimeoutMs)) {
        reason_ = "direwolf did not notice its probe client leave:\n" + Output();
        return false;
    }
    reason_.clear();
    return true;
}

bool DirewolfPeer::WaitForKissClients(int count, int timeoutMs) {
    // Attached minus departed clients; the probe adds one of each, so two real clients give 3 - 1
    // = 2.
    return WaitUntil([&] { return output_.count(kAttached) - output_.count(kGoneAway) >= count; },
                     timeoutMs);
}

bool DirewolfPeer::WriteAudio(std::span<const std::int16_t> samples) {
    // Each sample becomes two bytes, low byte first: -2 is 0xFFFE and is written as FE FF.
    QByteArray pcm;
    pcm.reserve(static_cast<qsizetype>(samples.size()) * 2);
    for (const std::int16_t sample : samples) {
        const auto value = static_cast<std::uint16_t>(sample);
        pcm.append(static_cast<char>(value & 0xFF));
        pcm.append(static_cast<char>(value >> 8));
    }
    return WriteAudio(pcm);
}

bool DirewolfPeer::WriteAudio(const QByteArray& pcm) {
    // The whole buffer must be queued; the loop then blocks until QProcess has passed every byte
    // to Direwolf, and fails if any single wait runs out.
    if (process_.write(pcm) != pcm.size()) {
        return false;
    }
    while (process_.bytesToWrite() > 0) {
        if (!process_.waitForBytesWritten(kStartTimeoutMs)) {
            return false;
        }
    }
    return true;
}

// Writes 24000 zero samples, half a second at 48000 Hz, then closes standard input; Direwolf exits
// at the end of its input.
void DirewolfPeer::CloseAudio() {
    // Direwolf's demodulator lags its input by some bits: a frame whose closing flag is the end
    // of the input is lost.
    WriteAudio(std::vector<std::int16_t>(48000 / 2, 0));
    process_.closeWriteChannel();
}

bool DirewolfPeer::WaitForExit(int timeoutMs) {
    // A process that has already ended is not waited for, and the rest of its output is read
    // either way, so Output() shows the final text.
    const bool finished =
        process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    ReadOutput();
    // A crash, a timeout or a non-zero exit code all give false.
    return finished && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString DirewolfPeer::Output() {
    ReadOutput();
    return QString::fromUtf8(output_);
}

bool DirewolfPeer::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    ReadOutput();
    // The loop stops as soon as the predicate holds, Direwolf stops running or the deadline
    // passes. Each read blocks for at most the remaining time.
    while (!done() && process_.state() == QProcess::Running && !deadline.hasExpired()) {
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        ReadOutput();
    }
    // The predicate is checked once more, so text read just before Direwolf exited still counts.
    return done();
}

void DirewolfPeer::ReadOutput() {
    // Output only grows here; Start alone clears it.
    output_ += process_.readAllStandardOutput();
}

} // namespace tarvolin::testing
