#pragma once

#include <QString>

class QSettings;

namespace tarvolin {

// Where and as which station the window forwards the frames of a load that carry a reception
// time. The address may hold a user name and password; in memory only (see
// ForwardingSettingsStore for how they are remembered).
struct ForwardingSettings {
    bool enabled = false;
    QString url;
    QString callsign;
    QString latitude;  // e.g. 48.1N
    QString longitude; // e.g. 11.6E
    QString noradId = "99999";

    bool operator==(const ForwardingSettings&) const = default;
};

// Why the settings cannot be used, for the user to read; empty when they can. Settings that are
// switched off are always fine.
QString ForwardingProblem(const ForwardingSettings& settings);

// The settings as the settings file holds them, the defaults where nothing is; and writing them
// there as they are given (the address included as it is: ForwardingSettingsStore gives it
// without its password).
ForwardingSettings ReadForwardingSettings(const QSettings& store);
void WriteForwardingSettings(QSettings& store, const ForwardingSettings& settings);

// The address without its password, and its password alone (empty when it has none).
QString UrlWithoutPassword(const QString& url);
QString UrlPassword(const QString& url);
// The address with the password put in (an empty password leaves it as it is).
QString UrlWithPassword(const QString& url, const QString& password);

} // namespace tarvolin
