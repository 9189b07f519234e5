#pragma once

#include "live/link_target.h"

#include <QString>

#include <optional>

class QSettings;

namespace tarvolin {

// Where a live session in the window takes its frames from and where it records them.
struct LiveSettings {
    bool serial = false;
    QString host = "127.0.0.1";
    int port = 8001;
    QString device;
    int baud = kDefaultBaud;
    QString recordingFolder; // empty: the frames are not recorded
    bool toArchive = false;  // each frame is added to the archive too
    QString archive;         // a SQLite file or a postgresql:// server

    bool operator==(const LiveSettings&) const = default;
};

// The link the settings describe; nothing, with the reason, when they do not describe one.
std::optional<LinkTarget> LiveTarget(const LiveSettings& settings, QString& problem);

// The settings as remembered, the defaults where nothing is; and remembering them.
LiveSettings ReadLiveSettings(const QSettings& store);
void WriteLiveSettings(QSettings& store, const LiveSettings& settings);

} // namespace tarvolin
