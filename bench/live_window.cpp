// The window during a live session, as a user meets it on a real X server: whole-orbit-data
// frames at 1,000 a second from a KISS server on loopback, recorded as a session is. Prints the
// longest time the window's event loop did not run while they arrived, and the time from a
// frame's last byte leaving the server to its record being painted in the record view.
// Usage: live_window [SECONDS] (default 5)
#include "loopback_listener.h"
#include "window_settle.h"

#include "core/kiss_writer.h"
#include "core/record_table.h"
#include "live/link_target.h"
#include "tools/sample_log.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFramesPerSecond = 1000;

std::int64_t Nanoseconds(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Notes, at every paint of the record counter, which frames' records it shows.
class CounterPaints : public QObject {
  public:
    CounterPaints(QLineEdit* counter, const std::vector<std::atomic<std::int64_t>>& sentAt)
        : QObject(counter), counter_(counter), sentAt_(sentAt) {
        counter->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // "#n / count": every frame brings 29 records until the table is full.
            const int count = counter_->text().section('/', 1).trimmed().toInt();
            const auto shown =
                std::min<std::size_t>(static_cast<std::size_t>(count / 29), sentAt_.size());
            const std::int64_t now = Nanoseconds(Clock::now());
            for (; frames_ < shown; ++frames_) {
                latencies.push_back(static_cast<double>(now - sentAt_[frames_]) / 1e6);
            }
        }
        return false;
    }
    std::vector<double> latencies; // milliseconds, one for each frame whose records were shown

  private:
    QLineEdit* counter_;
    const std::vector<std::atomic<std::int64_t>>& sentAt_;
    std::size_t frames_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int frames = seconds * kFramesPerSecond;
    QTemporaryDir recordings;

    tarvolin::UiSeams seams = tarvolin::DefaultSeams();
    seams.openSettings = {}; // the user's remembered choices stay as they are
    tarvolin::MainWindow window(seams);
    tarvolin::bench::ShowAndSettle(window);

    std::vector<std::vector<std::uint8_t>> kissFrames;
    for (int i = 0; i < frames; ++i) {
        kissFrames.push_back(tarvolin::KissFrame(tarvolin::samples::WodFrameContent(
            "TRV1", "CQ", 560 + i, 574000000 + static_cast<std::uint32_t>(i) * 1740,
            std::vector<tarvolin::samples::WodSample>(
                29, {1, 230, static_cast<std::uint8_t>(100 + i % 50), 4, 0, 100, 60, 0}))));
    }
    std::vector<std::atomic<std::int64_t>> sentAt(static_cast<std::size_t>(frames));
    std::atomic<bool> sent{false};
    std::uint16_t port = 0;
    const int listener = tarvolin::bench::ListenOnLoopback(port);
    std::thread server([&] {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        const auto start = Clock::now();
        for (std::size_t i = 0; i < kissFrames.size(); ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
            ::send(client, kissFrames[i].data(), kissFrames[i].size(), MSG_NOSIGNAL);
            sentAt[i] = Nanoseconds(Clock::now());
        }
        sent = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::close(client);
    });

    CounterPaints paints(window.findChild<QLineEdit*>("recordCounter"), sentAt);
    // The event loop's pulse: a timer due every millisecond; a longer gap is a stall.
    std::vector<double> gaps;
    QElapsedTimer sinceTick;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) {
            gaps.push_back(static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        }
        sinceTick.start();
        if (sent) {
            QTimer::singleShot(300, &application, &QCoreApplication::quit);
            sent = false;
        }
    });
    tarvolin::LinkTarget target;
    target.host = "127.0.0.1";
    target.port = port;
    window.StartLive(target, recordings.path());
    pulse.start();
    QApplication::exec();
    pulse.stop();
    window.StopLive();
    server.join();
    ::close(listener);

    const double longest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    std::printf("%-44s %8.1f ms longest, %.1f ms at the 99th percentile, over %d s of %d "
                "frames/s  target <= 50 ms: %s\n",
                "window: event loop stall while frames arrive", longest, Percentile(gaps, 0.99),
                seconds, kFramesPerSecond, longest <= 50 ? "met" : "MISSED");
    const double slowest = paints.latencies.empty() ? 0 : Percentile(paints.latencies, 1.0);
    std::printf("%-44s %8.1f ms median, %.1f ms slowest of %zu frames  target < 50 ms: %s\n",
                "window: frame's last byte to its record painted",
                Percentile(paints.latencies, 0.5), slowest, paints.latencies.size(),
                !paints.latencies.empty() && slowest < 50 ? "met" : "MISSED");
    std::printf("%-44s %8d of %d\n", "window: records in the table at the end",
                window.State().records.RecordCount(), tarvolin::kMaxRecords);
    return 0;
}
