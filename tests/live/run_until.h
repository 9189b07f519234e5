#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace tarvolin::testing {

// Runs the event loop until done() holds, at most for the limit.
inline bool RunUntil(const std::function<bool()>& done,
                     std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace tarvolin::testing
