#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <span>

namespace tarvolin::testing {

// Direwolf as the station at the other end of a live reception: it decodes AFSK 1200 audio
// written to its standard input and serves the frames on its KISS TCP port. Needs a
// QCoreApplication. What Direwolf 1.6 does, as found by trying it:
// - It reads standard input far faster than real time (about 40 times here) and exits at its
//   end, closing its KISS connections; a frame needs some bits of audio after its closing flag
//   to come out. Frames go only to clients attached at the time, so connect first and wait for
//   WaitForKissClients before writing audio (the kernel accepts a connection before Direwolf
//   takes it on).
// - It sends each frame as C0 00 <AX.25 frame without FCS> C0, escaped, to every attached
//   client, up to three clients; a fourth is never taken on.
// - It passes on every frame with a good FCS of at least 15 bytes (two addresses and a control
//   byte), even with lower-case or empty call signs or no AX.25 at all; shorter ones it drops,
//   and a frame with a bad FCS never comes.
// - Each frame comes once, though the channel runs several slicers ("E+"). Two equal frames
//   sent one after the other both come.
// - A KISSPORT above 49151 makes it use 8001 instead; a port in use leaves it running without
//   KISS ("Bind failed"). Its listening port is ready within some tens of milliseconds.
class DirewolfPeer {
  public:
    // Starts Direwolf and waits, at most 20 s, until its KISS port takes connections.
    DirewolfPeer();
    ~DirewolfPeer();
    DirewolfPeer(const DirewolfPeer&) = delete;
    DirewolfPeer& operator=(const DirewolfPeer&) = delete;

    // False when Direwolf is not installed or did not come up; Reason() says which.
    bool Available() const { return available_; }
    const QString& Reason() const { return reason_; }
    std::uint16_t Port() const { return port_; }

    // Waits until Direwolf says that many KISS clients are attached.
    bool WaitForKissClients(int count, int timeoutMs = 20000);

    // Signed 16-bit mono samples at 48000 Hz; the bytes form is little-endian samples.
    bool WriteAudio(std::span<const std::int16_t> samples);
    bool WriteAudio(const QByteArray& pcm);
    // Ends the audio, after a little silence, so that Direwolf exits.
    void CloseAudio();
    // True when Direwolf exited by itself with status 0.
    bool WaitForExit(int timeoutMs = 60000);

    // What Direwolf printed so far, for failure messages.
    QString Output();

  private:
    bool Start(const QString& program);
    // Reads Direwolf's output until done() holds, Direwolf ends or the time is up.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    void ReadOutput();

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray output_;
    std::uint16_t port_ = 0;
    bool available_ = false;
    QString reason_;
};

} // namespace tarvolin::testing
