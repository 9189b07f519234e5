#pragma once

#include "ui/settings/forwarding_settings_store.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <optional>
#include <ostream>

namespace tarvolin {

// What a failed comparison shows (found by GoogleTest beside the type).
inline void PrintTo(const ForwardingSettings& settings, std::ostream* out) {
    *out << (settings.enabled ? "on " : "off ") << settings.url.toStdString() << " "
         << settings.callsign.toStdString() << " " << settings.latitude.toStdString() << " "
         << settings.longitude.toStdString() << " " << settings.noradId.toStdString();
}

namespace testing {

// Runs the event loop until the callback has given its answer.
template <typename T> T WaitFor(const std::optional<T>& answer) {
    while (!answer) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return *answer;
}

struct LoadAnswer {
    ForwardingSettings settings;
    QString note;
};

inline LoadAnswer Load(ForwardingSettingsStore& store) {
    std::optional<LoadAnswer> answer;
    store.Load([&answer](const ForwardingSettings& settings, const QString& note) {
        answer = LoadAnswer{settings, note};
    });
    return WaitFor(answer);
}

// What the save said: empty when all went well.
inline QString Save(ForwardingSettingsStore& store, const ForwardingSettings& settings) {
    std::optional<QString> problem;
    store.Save(settings, [&problem](const QString& text) { problem = text; });
    return WaitFor(problem);
}

inline ForwardingSettings ForwardingTo(const QString& url) {
    ForwardingSettings settings;
    settings.enabled = true;
    settings.url = url;
    settings.callsign = "QR5TV/1";
    settings.latitude = "48.1N";
    settings.longitude = "11.6E";
    return settings;
}

} // namespace testing
} // namespace tarvolin
