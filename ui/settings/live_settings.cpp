/*
 * Checks the live-link settings and reads or writes them under "live/" keys. LiveTarget builds
 * either a serial target or a KISS server target. It writes the first problem it finds into
 * problem and returns nullopt in that case. The archive location is written only when
 * HoldsPassword finds no password in it. HoldsPassword uses the archive library's parser when
 * TARVOLIN_SETTINGS_ARCHIVE is defined, and a looser check otherwise.
 */
#include "ui/settings/live_settings.h"

#ifdef TARVOLIN_SETTINGS_ARCHIVE
#include "archive/archive_store.h"
#endif

#include <QDir>
#include <QSettings>
#include <QUrl>

namespace tarvolin {
namespace {

const QString kSerialKey = "live/serial";
const QString kHostKey = "live/host";
const QString kPortKey = "live/port";
const QString kDeviceKey = "live/device";
const QString kBaudKey = "live/baud";
const QString kFolderKey = "live/recordingFolder";
const QString kToArchiveKey = "live/toArchive";
const QString kArchiveKey = "live/archive";

// A server's password is never remembered: libpq takes it from PGPASSWORD or ~/.pgpass.
bool HoldsPassword(const QString& location) {
#ifdef TARVOLIN_SETTINGS_ARCHIVE
    // As the server's library reads the address: a "#" or "?" in the password is part of it.
    return LocationHoldsPassword(location.toStdString());
#else
    return !QUrl(location).password().isEmpty() || location.contains("password=");
#endif
}

} // namespace

std::optional<LinkTarget> LiveTarget(const LiveSettings& settings, QString& problem) {
    LinkTarget target;
    // For serial, only the device and baud are checked. The host and port are ignored.
    if (settings.serial) {
        target.kind = LinkTarget::Kind::Serial;
        target.device = settings.device.trimmed().toStdString();
        target.baud = settings.baud;
        if (target.device.empty()) {
            problem = "Name the serial device of the TNC (e.g. /dev/ttyUSB0).";
            return std::nullopt;
        }
        if (target.baud < 1) {
            problem = "The speed of the serial port must be a positive number of baud.";
            return std::nullopt;
        }
        return target;
    }
    QString host = settings.host.trimmed();
    // Brackets around an IPv6 literal are stripped: "[::1]" gives "::1". "[]" becomes empty and
    // gets the host message.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.mid(1, host.size() - 2);
    }
    if (host.isEmpty()) {
        problem = "Name the host of the KISS server (e.g. 127.0.0.1).";
        return std::nullopt;
    }
    // The range is checked before the cast to uint16_t, so 70000 is refused rather than wrapping
    // to 4464.
    if (settings.port < 1 || settings.port > 65535) {
        problem = "The port must be a number from 1 to 65535.";
        return std::nullopt;
    }
    target.host = host.toStdString();
    target.port = static_cast<std::uint16_t>(settings.port);
    return target;
}

LiveSettings ReadLiveSettings(const QSettings& store) {
    LiveSettings settings;
    settings.serial = store.value(kSerialKey, settings.serial).toBool();
    settings.host = store.value(kHostKey, settings.host).toString();
    settings.port = store.value(kPortKey, settings.port).toInt();
    settings.device = store.value(kDeviceKey, settings.device).toString();
    settings.baud = store.value(kBaudKey, settings.baud).toInt();
    // When no folder is stored, the user's home directory is used.
    settings.recordingFolder = store.value(kFolderKey, QDir::homePath()).toString();
    settings.toArchive = store.value(kToArchiveKey, false).toBool();
    settings.archive = store.value(kArchiveKey).toString();
    return settings;
}

void WriteLiveSettings(QSettings& store, const LiveSettings& settings) {
    store.setValue(kSerialKey, settings.serial);
    store.setValue(kHostKey, settings.host);
    store.setValue(kPortKey, settings.port);
    store.setValue(kDeviceKey, settings.device);
    store.setValue(kBaudKey, settings.baud);
    store.setValue(kFolderKey, settings.recordingFolder);
    store.setValue(kToArchiveKey, settings.toArchive);
    // When the location holds a password the key is left untouched, so a location stored earlier
    // stays in the file.
    if (!HoldsPassword(settings.archive)) {
        store.setValue(kArchiveKey, settings.archive);
    }
}

} // namespace tarvolin
