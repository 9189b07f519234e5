/*
 * Keeps one KISS connection, over TCP or a serial port, and hands each byte it reads to the bytes
 * sink as soon as it arrives. Connect closes any earlier device, opens a new one and wires its
 * signals to OnConnected, OnReadable and OnFailed. On a failure the link drains what is left,
 * closes the device and tells the lost sink if it had been connected. It then ends for good, or
 * arms a single-shot timer whose wait doubles up to a cap. Every change of state goes through
 * SetStatus, which passes the whole LinkStatus to the status sink.
 */
#include "live/kiss_link.h"

#ifdef TARVOLIN_SERIAL
#include <QSerialPort>
#endif
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <algorithm>

namespace tarvolin {
namespace {

// Each read takes at most this much; OnReadable loops, so a larger backlog is read in several
// pieces.
constexpr std::size_t kReadPiece = std::size_t{64} * 1024;

// Keep-alive probes notice a peer that vanished without closing (a pulled cable, a crashed
// host): after 10 s of silence, a probe every 5 s, given up after 3. Qt sets only the switch.
void SetKeepAliveTimes([[maybe_unused]] qintptr descriptor) {
#ifdef Q_OS_LINUX
    // With these values a peer that stopped answering is given up about 10 + 3 × 5 = 25 s after
    // its last traffic.
    const int idle = 10;
    const int interval = 5;
    const int count = 3;
    const auto fd = static_cast<int>(descriptor);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
}

// Three common errors get plain wording; any other error falls back to Qt's own text.
std::string SocketReason(const QTcpSocket& socket) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return "connection refused (is the modem running and its KISS port open?)";
    case QAbstractSocket::HostNotFoundError:
        return "host name not found";
    case QAbstractSocket::RemoteHostClosedError:
        return "closed by the peer";
    default:
        return socket.errorString().toStdString();
    }
}

#ifdef TARVOLIN_SERIAL
// Permission and resource errors keep Qt's text in parentheses, since it names the cause the
// platform gave.
std::string SerialReason(const QSerialPort& port) {
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return "no such device";
    case QSerialPort::PermissionError:
        return "the device is busy or not accessible (" + port.errorString().toStdString() + ")";
    case QSerialPort::ResourceError:
        return "the device went away (" + port.errorString().toStdString() + ")";
    default:
        return port.errorString().toStdString();
    }
}
#endif

} // namespace

// Retrying shows the delay rounded up to whole seconds, so a 1500 ms wait reads "retrying in 2 s".
// Ended with no reason reads as a plain disconnect.
std::string LinkStatusText(const LinkStatus& status, const LinkTarget& target) {
    const std::string where = LinkTargetText(target);
    switch (status.state) {
    case LinkState::Idle:
        return "not connected";
    case LinkState::Connecting:
        return "connecting to " + where;
    case LinkState::Connected:
        return "connected to " + where;
    case LinkState::Retrying:
        return where + ": " + status.reason + "; retrying in " +
               std::to_string(status.retryInSeconds) + " s";
    case LinkState::Ended:
        return status.reason.empty() ? "disconnected from " + where : where + ": " + status.reason;
    }
    // Reached only for a value outside the enum.
    return {};
}

// The retry timer is single-shot, so each failure schedules exactly one new Connect.
KissLink::KissLink(LinkTarget target, bool reconnect, RetryDelays delays, QObject* parent)
    : QObject(parent), target_(std::move(target)), reconnect_(reconnect), delays_(delays),
      nextDelay_(delays.first), readBuffer_(kReadPiece) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &KissLink::Connect);
}

KissLink::~KissLink() {
    Close();
}

void KissLink::SetSinks(BytesSink bytes, std::function<void()> lost, StatusSink status) {
    bytes_ = std::move(bytes);
    lost_ = std::move(lost);
    statusSink_ = std::move(status);
}

void KissLink::Start() {
    nextDelay_ = delays_.first;
    Connect();
}

// The pending retry is stopped first, so the timer cannot reopen a link that is being stopped. The
// lost sink is told only if bytes could have been in flight, and Ended is not announced twice.
void KissLink::Stop() {
    retryTimer_.stop();
    const bool wasOpen = device_ != nullptr && status_.state == LinkState::Connected;
    Close();
    if (wasOpen && lost_) {
        lost_();
    }
    if (status_.state != LinkState::Ended) {
        SetStatus(LinkState::Ended);
    }
}

// Close first, so at most one device is open and signals from an earlier one never reach this
// link.
void KissLink::Connect() {
    Close();
    SetStatus(LinkState::Connecting);
    if (target_.kind == LinkTarget::Kind::Tcp) {
        ConnectTcp();
    } else {
        ConnectSerial();
    }
}

void KissLink::ConnectTcp() {
    auto* socket = new QTcpSocket(this);
    device_ = socket;
    // The socket options are set only once connected, because only then does the socket have a
    // descriptor.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        SetKeepAliveTimes(socket->socketDescriptor());
        OnConnected();
    });
    connect(socket, &QTcpSocket::readyRead, this, &KissLink::OnReadable);
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket] { OnFailed(SocketReason(*socket)); });
    // The link only receives, so the socket is opened read-only.
    socket->connectToHost(QString::fromStdString(target_.host), target_.port, QIODevice::ReadOnly);
}

void KissLink::ConnectSerial() {
#ifndef TARVOLIN_SERIAL
    // Retrying cannot help: the session ends with the reason.
    SetStatus(LinkState::Ended, "serial ports are not available in this build; use a KISS server "
                                "over TCP");
#else
    auto* port = new QSerialPort(this);
    device_ = port;
    port->setPortName(QString::fromStdString(target_.device));
    port->setBaudRate(target_.baud);
    connect(port, &QSerialPort::readyRead, this, &KissLink::OnReadable);
    // Qt may report NoError through this signal; only real errors fail the link.
    connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError) {
            OnFailed(SerialReason(*port));
        }
    });
    // Opening a serial port is synchronous, so success leads straight to OnConnected.
    if (port->open(QIODevice::ReadOnly)) {
        OnConnected();
    } else if (device_ == port) {
        OnFailed(SerialReason(*port));
    }
#endif
}

// A connection that works resets the back-off, so the next loss waits only the first delay again.
void KissLink::OnConnected() {
    nextDelay_ = delays_.first;
    status_.everConnected = true;
    SetStatus(LinkState::Connected);
    OnReadable(); // bytes that came with the connection
}

void KissLink::OnReadable() {
    // device_ is checked on every pass because the bytes sink may stop the link, which closes the
    // device and clears device_.
    while (device_ != nullptr && device_->bytesAvailable() > 0) {
        const qint64 got = device_->read(reinterpret_cast<char*>(readBuffer_.data()),
                                         static_cast<qint64>(readBuffer_.size()));
        // A read that returns nothing or fails ends the loop instead of spinning.
        if (got <= 0) {
            break;
        }
        if (bytes_) {
            bytes_({readBuffer_.data(), static_cast<std::size_t>(got)});
        }
    }
}

// One loss can raise several error signals. Once the device is gone or a retry or end has been
// set, later signals are ignored, so each loss schedules at most one retry.
void KissLink::OnFailed(const std::string& reason) {
    if (device_ == nullptr || status_.state == LinkState::Retrying ||
        status_.state == LinkState::Ended) {
        return;
    }
    OnReadable(); // what arrived before the close still counts
    const bool wasConnected = status_.state == LinkState::Connected;
    Close();
    if (wasConnected && lost_) {
        lost_();
    }
    if (!reconnect_) {
        SetStatus(LinkState::Ended, reason);
        return;
    }
    // With the default delays the waits run 1, 2, 4, 8, 16 s, then 30 s for every later attempt
    // until a connection succeeds.
    const auto delay = nextDelay_;
    nextDelay_ = std::min(nextDelay_ * 2, delays_.longest);
    SetStatus(LinkState::Retrying, reason, delay);
    retryTimer_.start(delay);
}

// Signals are disconnected before close, so nothing the device emits while closing or afterwards
// reaches this link. The device is deleted later because this may run inside one of its own signal
// handlers.
void KissLink::Close() {
    if (device_ == nullptr) {
        return;
    }
    QIODevice* device = device_;
    device_ = nullptr;
    device->disconnect(this);
    device->close();
    device->deleteLater();
}

void KissLink::SetStatus(LinkState state, std::string reason,
                         std::chrono::milliseconds retryDelay) {
    status_.state = state;
    status_.reason = std::move(reason);
    status_.retryDelay = retryDelay;
    // Whole seconds for the text, rounded up: a wait under a second still says 1 s.
    status_.retryInSeconds = static_cast<int>((retryDelay.count() + 999) / 1000);
    if (statusSink_) {
        statusSink_(status_);
    }
}

} // namespace tarvolin
