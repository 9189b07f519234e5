// tarvolin-decoder: the desktop program. Logs named on the command line are opened at start.
#include "ui/main_window.h"
#include "ui/when_shown.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvolin Telemetry Decoder");
    QApplication::setApplicationVersion(TARVOLIN_VERSION);
    QApplication::setDesktopFileName("tarvolin-decoder");

    QStringList logs;
    bool quitWhenLoaded = false;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: tarvolin-decoder [--quit-when-loaded] [LOG...]\n"
                "Opens the logs in the window.\n"
                "  --quit-when-loaded  quit once the window is painted with the logs read\n"
                "                      (to time the start and a load as a user sees them)\n");
            return 0;
        }
        if (arg == "--quit-when-loaded") {
            quitWhenLoaded = true;
            continue;
        }
        if (arg == "--version") {
            std::printf("tarvolin-decoder %s\n", TARVOLIN_VERSION);
            return 0;
        }
        logs.push_back(QFileInfo(arg).absoluteFilePath());
    }

    tarvolin::MainWindow window;
    window.show();
    if (quitWhenLoaded) {
        tarvolin::RunWhenShown(&window, [&window, logs] {
            if (!logs.isEmpty()) {
                window.OpenChosenLogs(logs);
            }
            window.repaint();
            QCoreApplication::quit();
        });
    } else if (!logs.isEmpty()) {
        window.OpenLogsWhenShown(logs);
    }
    return QApplication::exec();
}
