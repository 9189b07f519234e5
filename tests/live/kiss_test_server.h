/*
 * Plays a KISS TNC on the loopback for live tests. The constructor binds a listener and starts a
 * thread that walks the script: it accepts one connection per entry, sends that entry's bytes in
 * pieces with pauses, then closes the connection. An entry with downAfter closes the listener for
 * that long and then listens again on the same port, so a client is refused in between. When the
 * script runs out, or the destructor sets stopping_, the thread closes the listener. Served may be
 * read from the test thread while the server runs.
 */
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvolin::testing {

using namespace std::chrono_literals;

// What a KISS test server sends on one connection: bytes in pieces of pieceSize with a pause
// after each piece, then it closes. downAfter keeps the server down (not listening) that long
// after the close, as a modem that restarts.
struct KissServerConnection {
    std::vector<std::uint8_t> bytes;
    // SIZE_MAX sends all the bytes in one send call; a pieceSize of 1 sends every byte on its own,
    // so frames are split at each point.
    std::size_t pieceSize = SIZE_MAX;
    std::chrono::milliseconds pause{0};
    // While the listener is closed for this long, connection attempts are refused rather than
    // queued.
    std::chrono::milliseconds downAfter{0};
};

// A KISS TCP server on 127.0.0.1 that serves its connections in turn from a script, then stops
// listening (so later attempts are refused).
class KissTestServer {
  public:
    explicit KissTestServer(std::vector<KissServerConnection> script) : script_(std::move(script)) {
        // Listening before the thread starts means Port() is known, and clients can queue
        // connections, as soon as the constructor returns.
        Listen();
        thread_ = std::thread([this] { Serve(); });
    }
    ~KissTestServer() {
        // Accept checks stopping_ after each 50 ms poll, and the send loop checks it before each
        // piece. The join therefore waits about one poll, or one pause or downAfter sleep already
        // under way.
        stopping_ = true;
        thread_.join();
        // After the join only this thread touches listener_, so this cannot race Serve. If Serve
        // already closed the listener, this does nothing.
        CloseListener();
    }
    KissTestServer(const KissTestServer&) = delete;
    KissTestServer& operator=(const KissTestServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // HOST:PORT, as the tool's --kiss-tcp takes it.
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    int Served() const { return served_; }

  private:
    void Listen() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On the first call port_ is 0, so the kernel picks a free port. Later calls, after a
        // downAfter, bind that same port again.
        address.sin_port = htons(port_);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0) {
            throw std::runtime_error("the KISS test server cannot listen on 127.0.0.1");
        }
        // Reads back the port the kernel chose, so Port() and Address() can report it.
        if (port_ == 0) {
            socklen_t length = sizeof address;
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
            port_ = ntohs(address.sin_port);
        }
    }
    void CloseListener() {
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
    }
    int Accept() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            // Polling with a timeout rather than blocking in accept is what lets a stop request be
            // noticed.
            if (::poll(&waiting, 1, 50) > 0) {
                // If accept4 fails it returns -1, which Serve treats like a stop.
                return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            }
        }
        return -1;
    }
    void Serve() {
        for (const KissServerConnection& connection : script_) {
            const int client = Accept();
            // A stop, or a failed accept, ends the script early; served_ keeps the count reached
            // so far.
            if (client < 0) {
                return;
            }
            const int yes = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            for (std::size_t at = 0; at < connection.bytes.size() && !stopping_;) {
                const std::size_t piece =
                    std::min(connection.pieceSize, connection.bytes.size() - at);
                // MSG_NOSIGNAL turns a vanished peer into an error rather than SIGPIPE. The loop
                // then stops sending to this connection and moves on.
                if (::send(client, connection.bytes.data() + at, piece, MSG_NOSIGNAL) < 0) {
                    break;
                }
                at += piece;
                std::this_thread::sleep_for(connection.pause);
            }
            ::close(client);
            // Counted only after the close, so Served() == n means n connections have fully ended.
            ++served_;
            if (connection.downAfter > 0ms) {
                // Closing the listener is what refuses the client's retries until the sleep ends.
                CloseListener();
                std::this_thread::sleep_for(connection.downAfter);
                Listen();
            }
        }
        // After the last entry nothing listens, so later attempts are refused.
        CloseListener();
    }

    std::vector<KissServerConnection> script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> served_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace tarvolin::testing
