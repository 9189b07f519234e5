// The window while it works, as a user meets it on a real X server: first while logs are read,
// then while their frames wait for a telemetry server that takes the connection and never
// answers. Every 100 ms a click on the chart picks another record; prints how long it took until
// the chart was painted again, whether the record on view followed, and the longest time the
// window's event loop did not run.
// Usage: window_responsiveness [SECONDS_OF_FORWARDING] LOG...
#include "loopback_listener.h"
#include "window_settle.h"

#include "ui/chart/channel_chart.h"
#include "ui/settings/memory_secret_store.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// What one phase saw: the click-to-paint times, the clicks the record view followed, and the
// gaps of the event loop's pulse.
struct Phase {
    std::vector<double> clickToPaint; // milliseconds
    int followed = 0;
    std::vector<double> gaps;

    void Print(const char* what) const {
        const double longest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
        const double slowest = Percentile(clickToPaint, 1.0);
        std::printf("%-44s %8.1f ms median, %.1f ms slowest of %zu clicks, record followed %d "
                    "(target <= 100 ms): %s\n",
                    (std::string("window: click to repaint ") + what).c_str(),
                    Percentile(clickToPaint, 0.5), slowest, clickToPaint.size(), followed,
                    !clickToPaint.empty() && slowest <= 100 &&
                            followed == static_cast<int>(clickToPaint.size())
                        ? "met"
                        : "MISSED");
        std::printf("%-44s %8.1f ms longest, %.1f ms at the 99th percentile\n",
                    (std::string("window: event loop stall ") + what).c_str(), longest,
                    Percentile(gaps, 0.99));
    }
};

// Notes when the chart is painted after a click.
class ChartPaints : public QObject {
  public:
    explicit ChartPaints(QWidget* chart) : QObject(chart) { chart->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && sinceClick.isValid()) {
            lastLatency = static_cast<double>(sinceClick.nsecsElapsed()) / 1e6;
            sinceClick.invalidate();
        }
        return false;
    }
    QElapsedTimer sinceClick;
    double lastLatency = -1;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_responsiveness SECONDS_OF_FORWARDING LOG...\n");
        return 2;
    }
    const int forwardingSeconds = std::max(1, std::atoi(argv[1]));
    QStringList logs;
    for (int i = 2; i < argc; ++i) {
        logs.push_back(QString::fromLocal8Bit(argv[i]));
    }

    // A server that takes every connection and never answers.
    std::uint16_t port = 0;
    const int listener = tarvolin::bench::ListenOnLoopback(port);
    std::atomic<bool> stopping{false};
    std::vector<int> clients;
    std::thread server([&] {
        while (!stopping) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                clients.push_back(client);
            }
        }
    });

    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", home.path().toLocal8Bit()); // the ledger of frames sent
    const QString settingsPath = home.filePath("settings.ini");
    {
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue("forwarding/enabled", true);
        settings.setValue("forwarding/url", QString("http://127.0.0.1:%1/never").arg(port));
        settings.setValue("forwarding/callsign", "BENCH");
        settings.setValue("forwarding/latitude", "48.1N");
        settings.setValue("forwarding/longitude", "11.6E");
    }
    tarvolin::UiSeams seams = tarvolin::DefaultSeams();
    seams.openSettings = [settingsPath] {
        return std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
    };
    seams.openSecretStore = [] { return std::make_unique<tarvolin::MemorySecretStore>(); };
    tarvolin::MainWindow window(seams);
    tarvolin::bench::ShowAndSettle(window);

    auto* chart = window.findChild<tarvolin::ChannelChart*>("chart");
    auto* scrollBar = window.findChild<QScrollBar*>("recordScrollBar");
    ChartPaints paints(chart);
    Phase loading;
    Phase forwarding;
    Phase* phase = &loading;

    // The event loop's pulse: a timer due every millisecond; a longer gap is a stall.
    QElapsedTimer sinceTick;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) {
            phase->gaps.push_back(static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        }
        sinceTick.start();
    });

    // Clicks alternately left and right of the plot's middle, once the chart has points.
    bool left = true;
    int slotBefore = 0;
    QTimer clicker;
    clicker.setInterval(100);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (paints.lastLatency >= 0) {
            phase->clickToPaint.push_back(paints.lastLatency);
            phase->followed += scrollBar->value() != slotBefore ? 1 : 0;
            paints.lastLatency = -1;
        }
        if (chart->ChartPoints().size() < 2 || paints.sinceClick.isValid()) {
            return;
        }
        const QRect plot = chart->axisRect()->rect();
        const QPoint at(plot.left() + plot.width() * (left ? 1 : 3) / 4, plot.center().y());
        left = !left;
        slotBefore = scrollBar->value();
        paints.sinceClick.start();
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &press);
        QApplication::sendEvent(chart, &release);
    });

    // The reading has ended once the window no longer loads; its frames then wait for the
    // server.
    QElapsedTimer loadTime;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (phase != &loading || !loadTime.isValid() || window.Loading()) {
            return;
        }
        std::printf("%-44s %8.2f s for %lld logs, %d records\n", "window: logs read",
                    static_cast<double>(loadTime.elapsed()) / 1000,
                    static_cast<long long>(logs.size()), window.State().records.RecordCount());
        phase = &forwarding;
        sinceTick.invalidate();
        QTimer::singleShot(forwardingSeconds * 1000, &application, &QCoreApplication::quit);
    });
    pulse.start();
    clicker.start();
    loadTime.start();
    window.OpenChosenLogs(logs);
    QApplication::exec();
    clicker.stop();
    pulse.stop();

    loading.Print("while logs are read");
    forwarding.Print("while frames wait");
    stopping = true;
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    server.join();
    for (const int client : clients) {
        ::close(client);
    }
    return 0;
}
