// tarvolin-decoder: the desktop program. Logs named on the command line are opened at start; a
// KISS peer named there is received from live.
#include "live/link_target.h"
#include "ui/window/main_window.h"
#include "ui/window/when_shown.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

constexpr const char* kUsage =
    "usage: tarvolin-decoder [--quit-when-loaded | --export-when-loaded] [LOG...]\n"
    "       tarvolin-decoder --kiss-tcp HOST:PORT | --kiss-serial DEVICE[:BAUD]\n"
    "Opens the logs in the window, or receives frames live from a KISS peer, recorded in the\n"
    "folder last chosen in File > Receive Live.\n"
    "  --quit-when-loaded  quit once the window is painted with the logs read\n"
    "                      (to time the start and a load as a user sees them)\n"
    "  --export-when-loaded  write the CSV file, the TLM report of the record on view and\n"
    "                      the HEX file beside the last log as the TLM File menu does, then\n"
    "                      quit (to check the window's files against the tool's)\n";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvolin Telemetry Decoder");
    QApplication::setApplicationVersion(TARVOLIN_VERSION);
    QApplication::setDesktopFileName("tarvolin-decoder");

    QStringList logs;
    bool quitWhenLoaded = false;
    bool exportWhenLoaded = false;
    std::optional<tarvolin::LinkTarget> liveTarget;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (arg == "--quit-when-loaded") {
            quitWhenLoaded = true;
            continue;
        }
        if (arg == "--export-when-loaded") {
            quitWhenLoaded = exportWhenLoaded = true;
            continue;
        }
        if (arg == "--version") {
            std::printf("tarvolin-decoder %s\n", TARVOLIN_VERSION);
            return 0;
        }
        if (arg == "--kiss-tcp" || arg == "--kiss-serial") {
            if (i + 1 == arguments.size()) {
                std::fprintf(stderr, "tarvolin-decoder: %s needs a value\n%s",
                             arg.toLocal8Bit().constData(), kUsage);
                return 2;
            }
            const std::string value = arguments[++i].toStdString();
            std::string error;
            liveTarget = arg == "--kiss-tcp" ? tarvolin::ParseTcpTarget(value, error)
                                             : tarvolin::ParseSerialTarget(value, error);
            if (!liveTarget) {
                std::fprintf(stderr, "tarvolin-decoder: %s\n%s", error.c_str(), kUsage);
                return 2;
            }
            continue;
        }
        logs.push_back(QFileInfo(arg).absoluteFilePath());
    }
    if (liveTarget && (!logs.isEmpty() || quitWhenLoaded)) {
        std::fprintf(stderr,
                     "tarvolin-decoder: a live peer goes with neither logs nor "
                     "--quit-when-loaded\n%s",
                     kUsage);
        return 2;
    }

    tarvolin::MainWindow window;
    window.show();
    if (quitWhenLoaded) {
        // The program ends once the logs have been read and shown.
        QObject::connect(&window, &tarvolin::MainWindow::LoadFinished, &window,
                         [&window, exportWhenLoaded] {
                             window.repaint();
                             if (exportWhenLoaded) {
                                 for (const char* name :
                                      {"writeCsvAction", "writeTlmAction", "writeHexAction"}) {
                                     window.findChild<QAction*>(name)->trigger();
                                 }
                             }
                             QCoreApplication::quit();
                         });
        tarvolin::RunWhenShown(&window, [&window, logs] {
            window.OpenChosenLogs(logs);
            if (!window.Loading()) {
                window.repaint();
                QCoreApplication::quit();
            }
        });
    } else if (liveTarget) {
        window.StartLiveWhenShown(*liveTarget);
    } else if (!logs.isEmpty()) {
        window.OpenLogsWhenShown(logs);
    }
    return QApplication::exec();
}
