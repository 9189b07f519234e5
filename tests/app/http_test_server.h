#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvolin::testing {

// A small HTTP server on 127.0.0.1 for one test: it records each request's body and answers
// with the status it is told to. Requests are read by their Content-Length.
class HttpTestServer {
  public:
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
    std::vector<std::string> Bodies() {
        const std::lock_guard lock(mutex_);
        return bodies_;
    }

  private:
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
            int status = status_;
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(
                    {request.substr(0, request.find("\r\n")), std::chrono::steady_clock::now()});
                if (!nextAnswers_.empty()) {
                    status = nextAnswers_.front();
                    nextAnswers_.pop_front();
                }
                if (status >= 200 && status < 300) {
                    bodies_.push_back(request.substr(request.find("\r\n\r\n") + 4));
                }
            }
            const std::string location =
                status >= 300 && status < 400
                    ? "Location: http://127.0.0.1:" + std::to_string(port_) + "/moved\r\n"
                    : "";
            const std::string answer = "HTTP/1.1 " + std::to_string(status) + " Status\r\n" +
                                       location + "Content-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::atomic<int> status_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::deque<int> nextAnswers_;
    std::vector<Request> requests_;
    std::thread thread_;
};

} // namespace tarvolin::testing
