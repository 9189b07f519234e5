#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

namespace tarvolin::bench {

// Shows the window and lets the X server map and paint it before anything is measured.
inline void ShowAndSettle(QWidget& window) {
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) {
        QApplication::processEvents();
    }
}

} // namespace tarvolin::bench
