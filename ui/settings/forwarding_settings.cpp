/*
 * Checks, reads and writes the forwarding settings under "forwarding/" keys, and splits a password
 * out of or back into the server address. ForwardingProblem checks the address first, then that
 * the callsign is present, then the station values through CheckStationValues. The first failure
 * becomes one sentence for the user. The URL helpers let the settings file hold the address
 * without its password while the password is kept elsewhere.
 */
#include "ui/settings/forwarding_settings.h"

#include "core/station_values.h"

#include <QSettings>
#include <QUrl>

namespace tarvolin {
namespace {

const QString kEnabledKey = "forwarding/enabled";
const QString kUrlKey = "forwarding/url";
const QString kCallsignKey = "forwarding/callsign";
const QString kLatitudeKey = "forwarding/latitude";
const QString kLongitudeKey = "forwarding/longitude";
const QString kNoradIdKey = "forwarding/noradId";

} // namespace

QString ForwardingProblem(const ForwardingSettings& settings) {
    if (!settings.enabled) {
        return {};
    }
    const QUrl url(settings.url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") ||
        url.host().isEmpty()) {
        return "The server address needs to be an http:// or https:// address, e.g. "
               "https://server.example/telemetry.";
    }
    if (settings.callsign.trimmed().isEmpty()) {
        return "Forwarding needs the callsign of the receiving station.";
    }
    const auto problem =
        CheckStationValues(settings.callsign.toStdString(), settings.latitude.toStdString(),
                           settings.longitude.toStdString(), settings.noradId.toStdString());
    if (!problem) {
        return {};
    }
    // Indexed by the field that CheckStationValues reports, giving messages such as "The latitude
    // needs …" followed by its stated need.
    const char* names[] = {"callsign", "latitude", "longitude", "NORAD ID"};
    return QString("The %1 needs %2.")
        .arg(names[static_cast<int>(problem->field)], QString::fromStdString(problem->need));
}

ForwardingSettings ReadForwardingSettings(const QSettings& store) {
    // A default-constructed ForwardingSettings supplies each fallback. A missing key therefore
    // reads as the struct's default, for example noradId "99999" and enabled false.
    const ForwardingSettings defaults;
    ForwardingSettings settings;
    settings.enabled = store.value(kEnabledKey, defaults.enabled).toBool();
    settings.url = store.value(kUrlKey, defaults.url).toString();
    settings.callsign = store.value(kCallsignKey, defaults.callsign).toString();
    settings.latitude = store.value(kLatitudeKey, defaults.latitude).toString();
    settings.longitude = store.value(kLongitudeKey, defaults.longitude).toString();
    settings.noradId = store.value(kNoradIdKey, defaults.noradId).toString();
    return settings;
}

void WriteForwardingSettings(QSettings& store, const ForwardingSettings& settings) {
    store.setValue(kEnabledKey, settings.enabled);
    store.setValue(kUrlKey, settings.url);
    store.setValue(kCallsignKey, settings.callsign);
    store.setValue(kLatitudeKey, settings.latitude);
    store.setValue(kLongitudeKey, settings.longitude);
    store.setValue(kNoradIdKey, settings.noradId);
}

QString UrlWithoutPassword(const QString& url) {
    const QUrl parsed(url);
    if (parsed.password().isEmpty()) {
        // An address with no password, even one with a user name, comes back exactly as typed, not
        // re-encoded by QUrl.
        return url; // as the user wrote it
    }
    // With no user name either, no "@" is left standing.
    return parsed.toString(
        (parsed.userName().isEmpty() ? QUrl::RemoveUserInfo : QUrl::RemovePassword) |
        QUrl::FullyEncoded);
}

QString UrlPassword(const QString& url) {
    // FullyDecoded turns escapes back into characters: "p%40ss" gives "p@ss". UrlWithPassword sets
    // it in DecodedMode, so the pair round-trips.
    return QUrl(url).password(QUrl::FullyDecoded);
}

QString UrlWithPassword(const QString& url, const QString& password) {
    if (password.isEmpty()) {
        return url;
    }
    QUrl parsed(url);
    parsed.setPassword(password, QUrl::DecodedMode);
    return parsed.toString(QUrl::FullyEncoded);
}

} // namespace tarvolin
