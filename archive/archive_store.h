#pragma once

#include "archive/archive_frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// What an import added to the archive.
struct ImportCounts {
    std::uint64_t samplesAdded = 0;
    std::uint64_t samplesThere = 0; // the archive held them already
    std::uint64_t conflicts = 0;    // added, though a sample of the same time has other values
    std::uint64_t framesAdded = 0;
    std::uint64_t receptions = 0; // receptions added (a frame, a time, a station, a source)

    ImportCounts& operator+=(const ImportCounts& other);
};

// Frames of one source, received by one station, added in one transaction.
struct ImportBatch {
    std::string station; // empty: unknown
    std::string source;  // the log's path, or the live session's name
    std::int64_t importedMs = 0;
    std::vector<ArchiveFrame> frames;
};

// Which frames a range read wants: those whose samples may lie in [from, to] (mission seconds),
// and, with a station, only those that station received.
struct FrameQuery {
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::optional<std::string> station;
};

// A stored frame that carried samples, with its first reception (of the station asked for).
struct StoredFrame {
    std::int64_t id = 0;
    std::span<const std::uint8_t> bytes;
    std::optional<std::int64_t> receivedMs;
    std::string_view source;
};

// One archive, on SQLite or PostgreSQL, with one schema. Every call either does all it was asked
// or, with the reason in error, leaves the archive as it was.
class ArchiveStore {
  public:
    virtual ~ArchiveStore() = default;
    // Adds the batch in one transaction: each frame once (by its bytes), the samples of new
    // frames once (by time and values), each reception once.
    virtual bool AddBatch(const ImportBatch& batch, ImportCounts& counts, std::string& error) = 0;
    // Hands on the frames of the query in the order of their first sample's time, then of their
    // arrival in the archive; stops when frame returns false.
    virtual bool ReadFrames(const FrameQuery& query,
                            const std::function<bool(const StoredFrame&)>& frame,
                            std::string& error) = 0;
    // The earliest and latest sample time (of the station's frames, with a station); empty when
    // there is none.
    virtual bool TimeSpan(const std::optional<std::string>& station,
                          std::optional<std::pair<std::int32_t, std::int32_t>>& span,
                          std::string& error) = 0;
    // The archive's name for messages: its path, or the server address without a password.
    virtual const std::string& Name() const = 0;
};

// How an archive is used.
struct ArchiveAccess {
    // Only read (a range read): an existing SQLite file is opened read-only, so that one on a
    // read-only disk can be read.
    bool readOnly = false;
    // Readable once the program is asked to stop (a stop signal): waiting for a server or for
    // another program's lock then ends, with the reason in the error. -1: never.
    int stopDescriptor = -1;
};

// The archive at location: a postgresql:// or postgres:// connection string (when this build has
// PostgreSQL), else a SQLite file, created with its schema on first use, migrated when older.
std::unique_ptr<ArchiveStore> OpenArchive(const std::string& location, std::string& error,
                                          const ArchiveAccess& access = {});

// Whether location names a server rather than a file.
bool IsServerLocation(std::string_view location);

// The location as messages show it: a password in a server address, as user information or as a
// "password=" parameter, becomes "***", whatever characters it holds.
std::string LocationForMessages(std::string_view location);

// Whether a server address holds a password (which the process list shows to every user).
bool LocationHoldsPassword(std::string_view location);

// text with the location and each written form of its password (as given, percent-decoded,
// percent-encoded) replaced, the longest first, so that a server's message never shows them.
std::string WithoutLocationPassword(std::string text, std::string_view location);

// What a stopped wait for the archive says.
inline constexpr const char* kArchiveStopped = "stopped by a signal";

// The name that files read from the archive are given: the file's name up to its first "." (for
// /data/mission.db "mission"), or the server's database name ("archive" when none is named).
std::string ArchiveExportStem(std::string_view location);

// How far a frame's last sample lies after its first: 28 minutes.
inline constexpr std::int64_t kFrameSampleSpan = std::int64_t{28} * 60;

// The schema version this program writes and reads.
inline constexpr int kArchiveSchemaVersion = 1;

} // namespace tarvolin
