#pragma once

#include "live/link_target.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QIODevice;
class QSerialPort;
class QTcpSocket;

namespace tarvolin {

enum class LinkState {
    Idle,
    Connecting,
    Connected,
    Retrying, // lost or not made; the next attempt is due in retryInSeconds
    Ended,    // lost or not made, and no further attempt (a one-shot link, or stopped)
};

struct LinkStatus {
    LinkState state = LinkState::Idle;
    std::string reason; // why the link was lost or could not be made
    int retryInSeconds = 0;
    std::chrono::milliseconds retryDelay{0}; // the wait before the next attempt, exactly
    bool everConnected = false;
};

// "connecting to 127.0.0.1:8001", "connected to …", "lost: connection refused; retrying in 4 s".
std::string LinkStatusText(const LinkStatus& status, const LinkTarget& target);

// The waits between attempts: the first after a loss, doubled each time, at most the longest.
struct RetryDelays {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{30000};
};

// A connection to a KISS peer that hands on every byte as it arrives and, unless it is a
// one-shot link, makes the connection again whenever it is lost, waiting longer each time.
class KissLink : public QObject {
  public:
    using BytesSink = std::function<void(std::span<const std::uint8_t>)>;
    using StatusSink = std::function<void(const LinkStatus&)>;

    KissLink(LinkTarget target, bool reconnect, RetryDelays delays = {}, QObject* parent = nullptr);
    ~KissLink() override;
    KissLink(const KissLink&) = delete;
    KissLink& operator=(const KissLink&) = delete;

    // bytes gets what arrives; lost is told when a connection that delivered bytes breaks off
    // (the frame in flight is then incomplete); status follows every change of state.
    void SetSinks(BytesSink bytes, std::function<void()> lost, StatusSink status);
    void Start();
    void Stop();
    const LinkStatus& Status() const { return status_; }
    const LinkTarget& Target() const { return target_; }

  private:
    void Connect();
    void ConnectTcp();
    void ConnectSerial();
    void OnConnected();
    void OnReadable();
    void OnFailed(const std::string& reason);
    void Close();
    void SetStatus(LinkState state, std::string reason = {},
                   std::chrono::milliseconds retryDelay = {});

    LinkTarget target_;
    bool reconnect_;
    RetryDelays delays_;
    std::chrono::milliseconds nextDelay_;
    LinkStatus status_;
    QPointer<QIODevice> device_;
    QTimer retryTimer_;
    std::vector<std::uint8_t> readBuffer_;
    BytesSink bytes_;
    std::function<void()> lost_;
    StatusSink statusSink_;
};

} // namespace tarvolin
