#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvolin::testing {

// A small HTTP server on 127.0.0.1 for one test: it records each request's body and answers
// with the status it is told to. Requests are read by their Content-Length. Told to ask for a
// password, it answers a request without an Authorization header with 401 and a Basic challenge,
// as a server with a password does. It may also answer badly, as told.
class HttpTestServer {
  public:
    enum class Answer {
        Whole,    // the status and an empty body
        None,     // nothing, until the client gives up
        Trickled, // the status, then a long body a byte at a time
        Endless,  // the status, then a body without end as fast as the client takes it
    };

    explicit HttpTestServer(int status = 200) : status_(status) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0) {
            throw std::runtime_error("the test server cannot listen on 127.0.0.1");
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HttpTestServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/telemetry"; }
    void SetStatus(int status) { status_ = status; }
    // The statuses of the next requests, in turn, before the usual one; a 3xx answer carries a
    // Location header naming another path of this server.
    void SetNextAnswers(std::vector<int> statuses) {
        const std::lock_guard lock(mutex_);
        nextAnswers_.assign(statuses.begin(), statuses.end());
    }
    // The request line of every request and when it arrived.
    struct Request {
        std::string line;
        std::chrono::steady_clock::time_point arrival;
    };
    std::vector<Request> Requests() {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    void AskForPassword() { askForPassword_ = true; }
    void SetAnswer(Answer answer) { answer_ = answer; }
    // The bytes of bodies sent so far.
    std::uint64_t BodyBytesSent() const { return bodyBytesSent_; }
    // The Authorization header of each request that came with one, as it came.
    std::vector<std::string> Authorizations() {
        const std::lock_guard lock(mutex_);
        return authorizations_;
    }
    std::vector<std::string> Bodies() {
        const std::lock_guard lock(mutex_);
        return bodies_;
    }

  private:
    // The value of a header of the request's head (the name in any case); empty when missing.
    static std::string Header(const std::string& request, const std::string& name) {
        const std::string head = request.substr(0, request.find("\r\n\r\n"));
        std::size_t line = head.find("\r\n");
        while (line != std::string::npos) {
            line += 2;
            const std::size_t end = std::min(head.find("\r\n", line), head.size());
            const std::string field = head.substr(line, end - line);
            if (field.size() > name.size() && field[name.size()] == ':' &&
                std::equal(name.begin(), name.end(), field.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                const std::size_t value = field.find_first_not_of(' ', name.size() + 1);
                return value == std::string::npos ? std::string() : field.substr(value);
            }
            line = head.find("\r\n", line);
        }
        return {};
    }

    // Sends the body the answer calls for (none for Answer::None) until the client closes the
    // connection or the server stops.
    void SendBodyUntilClosed(int client, Answer how) {
        const std::string chunk(how == Answer::Endless ? 16384 : 1, 'x');
        while (!stopping_) {
            if (how == Answer::None) {
                pollfd watched{client, POLLIN, 0};
                char byte = 0;
                if (::poll(&watched, 1, 20) > 0 && ::recv(client, &byte, 1, 0) <= 0) {
                    return;
                }
                continue;
            }
            // Never blocked on a client that stopped reading: the server must be able to stop.
            pollfd watched{client, POLLOUT, 0};
            if (::poll(&watched, 1, 20) <= 0) {
                continue;
            }
            const ssize_t sent =
                ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                continue;
            }
            if (sent <= 0) {
                return;
            }
            bodyBytesSent_ += static_cast<std::uint64_t>(sent);
            if (how == Answer::Trickled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    void Serve() {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::string request;
            char buffer[4096];
            std::size_t expected = std::string::npos;
            while (expected == std::string::npos || request.size() < expected) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(got));
                const auto headerEnd = request.find("\r\n\r\n");
                if (expected == std::string::npos && headerEnd != std::string::npos) {
                    const auto at = request.find("Content-Length: ");
                    const std::size_t body =
                        at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                    expected = headerEnd + 4 + body;
                }
            }
            const std::string authorization = Header(request, "Authorization");
            int status = status_;
            std::string challenge;
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(
                    {request.substr(0, request.find("\r\n")), std::chrono::steady_clock::now()});
                if (!nextAnswers_.empty()) {
                    status = nextAnswers_.front();
                    nextAnswers_.pop_front();
                }
                if (askForPassword_ && authorization.empty()) {
                    status = 401;
                    challenge = "WWW-Authenticate: Basic realm=\"telemetry\"\r\n";
                }
                if (!authorization.empty()) {
                    authorizations_.push_back(authorization);
                }
                if (status >= 200 && status < 300) {
                    bodies_.push_back(request.substr(request.find("\r\n\r\n") + 4));
                }
            }
            if (status >= 300 && status < 400) {
                challenge = "Location: http://127.0.0.1:" + std::to_string(port_) + "/moved\r\n";
            }
            const Answer how = answer_;
            const std::string length = how == Answer::Whole      ? "Content-Length: 0\r\n"
                                       : how == Answer::Trickled ? "Content-Length: 1000000\r\n"
                                                                 : "";
            const std::string answer = "HTTP/1.1 " + std::to_string(status) + " Status\r\n" +
                                       challenge + length + "Connection: close\r\n\r\n";
            if (how != Answer::None) {
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            if (how != Answer::Whole) {
                SendBodyUntilClosed(client, how);
            }
            ::close(client);
        }
    }

    std::atomic<int> status_;
    std::atomic<bool> askForPassword_{false};
    std::atomic<Answer> answer_{Answer::Whole};
    std::atomic<std::uint64_t> bodyBytesSent_{0};
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::deque<int> nextAnswers_;
    std::vector<Request> requests_;
    std::vector<std::string> authorizations_;
    std::thread thread_;
};

} // namespace tarvolin::testing
