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
#include <variant>

namespace {

// Printed on standard output for --help, and on standard error after a bad or missing live value.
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

// What the command line asks of the window.
struct WindowArguments {
    // Absolute paths, resolved against the current folder while parsing.
    QStringList logs;
    bool quitWhenLoaded = false;
    bool exportWhenLoaded = false;
    // Set only by --kiss-tcp or --kiss-serial; empty means no live session.
    std::optional<tarvolin::LinkTarget> liveTarget;
};

// The arguments, or the exit status when they end the program (help, version, a bad value: said
// on the terminal).
std::variant<WindowArguments, int> ParseArguments(const QStringList& arguments) {
    WindowArguments parsed;
    // Arguments are read left to right. --help and --version end the parse where they stand, and
    // anything that is not a known option is taken as a log, so an unknown "--foo" becomes the log
    // path "<current folder>/--foo".
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (arg == "--quit-when-loaded") {
            parsed.quitWhenLoaded = true;
            continue;
        }
        if (arg == "--export-when-loaded") {
            // Exporting implies quitting, so the live check below also rejects
            // --export-when-loaded.
            parsed.quitWhenLoaded = parsed.exportWhenLoaded = true;
            continue;
        }
        if (arg == "--version") {
            std::printf("tarvolin-decoder %s\n", TARVOLIN_VERSION);
            return 0;
        }
        if (arg == "--kiss-tcp" || arg == "--kiss-serial") {
            // A live option as the last argument has no value, which exits 2.
            if (i + 1 == arguments.size()) {
                std::fprintf(stderr, "tarvolin-decoder: %s needs a value\n%s",
                             arg.toLocal8Bit().constData(), kUsage);
                return 2;
            }
            // Consumes the value. A later live option replaces an earlier target.
            const std::string value = arguments[++i].toStdString();
            std::string error;
            parsed.liveTarget = arg == "--kiss-tcp" ? tarvolin::ParseTcpTarget(value, error)
                                                    : tarvolin::ParseSerialTarget(value, error);
            if (!parsed.liveTarget) {
                std::fprintf(stderr, "tarvolin-decoder: %s\n%s", error.c_str(), kUsage);
                return 2;
            }
            continue;
        }
        parsed.logs.push_back(QFileInfo(arg).absoluteFilePath());
    }
    // Exits 2 when a live peer is given together with logs or --quit-when-loaded.
    if (parsed.liveTarget && (!parsed.logs.isEmpty() || parsed.quitWhenLoaded)) {
        std::fprintf(stderr,
                     "tarvolin-decoder: a live peer goes with neither logs nor "
                     "--quit-when-loaded\n%s",
                     kUsage);
        return 2;
    }
    return parsed;
}

// Reads the logs once the window is painted, (with --export-when-loaded) writes the files of the
// TLM File menu, and ends the program.
void QuitWhenLoaded(tarvolin::MainWindow& window, const WindowArguments& arguments) {
    // The connection is made before the logs are opened, so a load that finishes later still
    // reaches this handler. Repainting first lets the window show the loaded data before quitting.
    // The three TLM File menu actions are found by object name and triggered in the order CSV,
    // TLM, HEX.
    QObject::connect(
        &window, &tarvolin::MainWindow::LoadFinished, &window,
        [&window, exportWhenLoaded = arguments.exportWhenLoaded] {
            window.repaint();
            if (exportWhenLoaded) {
                for (const char* name : {"writeCsvAction", "writeTlmAction", "writeHexAction"}) {
                    window.findChild<QAction*>(name)->trigger();
                }
            }
            QCoreApplication::quit();
        });
    // The logs are copied into the lambda. When no load is under way once OpenChosenLogs returns,
    // the program repaints and quits here instead of waiting for LoadFinished. The window is
    // captured by reference and lives in main until exec returns.
    tarvolin::RunWhenShown(&window, [&window, logs = arguments.logs] {
        window.OpenChosenLogs(logs);
        if (!window.Loading()) {
            window.repaint();
            QCoreApplication::quit();
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvolin Telemetry Decoder");
    QApplication::setApplicationVersion(TARVOLIN_VERSION);
    QApplication::setDesktopFileName("tarvolin-decoder");

    // mid(1) drops the program's own name.
    const auto parsed = ParseArguments(QApplication::arguments().mid(1));
    const auto* given = std::get_if<WindowArguments>(&parsed);
    // An int in the variant is the exit status of help, version or a bad argument; no window is
    // made.
    if (given == nullptr) {
        return *std::get_if<int>(&parsed);
    }
    const WindowArguments& arguments = *given;
    tarvolin::MainWindow window;
    window.show();
    // Quitting is checked first. ParseArguments forbids a live peer together with logs or
    // quitting, so at most one branch applies.
    if (arguments.quitWhenLoaded) {
        QuitWhenLoaded(window, arguments);
    } else if (arguments.liveTarget) {
        window.StartLiveWhenShown(*arguments.liveTarget);
    } else if (!arguments.logs.isEmpty()) {
        window.OpenLogsWhenShown(arguments.logs);
    }
    return QApplication::exec();
}
