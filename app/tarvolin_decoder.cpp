// tarvolin-decoder: the desktop program. Logs named on the command line are opened at start.
#include "ui/main_window.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvolin Telemetry Decoder");
    QApplication::setApplicationVersion(TARVOLIN_VERSION);
    QApplication::setDesktopFileName("tarvolin-decoder");

    QStringList logs;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: tarvolin-decoder [LOG...]\nOpens the KISS logs in the window.\n");
            return 0;
        }
        if (arg == "--version") {
            std::printf("tarvolin-decoder %s\n", TARVOLIN_VERSION);
            return 0;
        }
        logs.push_back(QFileInfo(arg).absoluteFilePath());
    }

    tarvolin::MainWindow window;
    window.show();
    if (!logs.isEmpty()) {
        window.OpenLogsWhenShown(logs);
    }
    return QApplication::exec();
}
