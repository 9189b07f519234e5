/*
 * Keeps the archive in one SQLite file: opening it creates or updates the schema, or only checks
 * it when the caller asks for read-only access to a file that has content. A writable archive
 * prepares its insert and lookup statements once, and AddBatch reuses them for every frame inside
 * a single IMMEDIATE transaction. ReadFrames and TimeSpan prepare their own statements on each
 * call. The connection, the prepared statements and the busy-wait state (busySince_, stopped_) are
 * shared by all methods, and Open must succeed before any other call, as OpenSqliteArchive
 * ensures.
 */
#include "archive/sqlite_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <utility>

namespace tarvolin {
namespace {

// How long a writer waits for another one to finish its batch.
constexpr int kBusyTimeoutMs = 60000;

// The schema's steps, each taking the archive from one version to the next.
const std::vector<std::vector<const char*>>& Migrations() {
    // Entry i holds the statements that take version i to i+1, and Migrate indexes it for every
    // step below kArchiveSchemaVersion, so it must have at least that many entries. Unique indexes
    // in SQLite treat NULLs as distinct, so received_ms is passed through COALESCE in
    // reception_once; otherwise repeated receptions of unknown time would never collide.
    static const std::vector<std::vector<const char*>> kSteps = {
        {
            "CREATE TABLE archive_schema(version INTEGER NOT NULL)",
            "INSERT INTO archive_schema(version) VALUES (0)",
            "CREATE TABLE station(id INTEGER PRIMARY KEY, call TEXT NOT NULL UNIQUE)",
            "CREATE TABLE source(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
            "CREATE TABLE frame(id INTEGER PRIMARY KEY, digest BLOB NOT NULL UNIQUE, "
            "first_time INTEGER, sample_count INTEGER NOT NULL, bytes BLOB NOT NULL)",
            "CREATE INDEX frame_by_time ON frame(first_time) WHERE first_time IS NOT NULL",
            "CREATE TABLE sample(time INTEGER NOT NULL, sequence INTEGER NOT NULL, "
            "raw INTEGER NOT NULL, PRIMARY KEY(time, sequence, raw)) WITHOUT ROWID",
            "CREATE TABLE reception(id INTEGER PRIMARY KEY, frame_id INTEGER NOT NULL, "
            "station_id INTEGER NOT NULL, received_ms INTEGER, source_id INTEGER NOT NULL, "
            "imported_ms INTEGER NOT NULL)",
            // A reception is a frame heard by a station at a time; one of unknown time is told
            // apart by its source.
            "CREATE UNIQUE INDEX reception_once ON reception(frame_id, station_id, "
            "COALESCE(received_ms, 0), CASE WHEN received_ms IS NULL THEN source_id ELSE 0 END)",
        },
    };
    return kSteps;
}

// The file's URI that reads it without locks or a write-ahead log's index.
std::string ImmutableUri(const std::string& path) {
    // Only '?', '#' and '%' have a meaning inside the URI's path, so only they become %XX with two
    // upper-case hex digits; for example '#' (0x23) becomes "%23", and every other byte passes
    // through as it is.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            const auto byte = static_cast<unsigned char>(c);
            uri += {'%', kDigits[byte >> 4], kDigits[byte & 0x0F]};
        } else {
            uri.push_back(c);
        }
    }
    // immutable=1 makes SQLite assume the file cannot change, so it takes no locks and needs no
    // write-ahead log index beside the file.
    return uri + "?immutable=1";
}

// Deleter that lets Statement finalize its prepared statement when reset or destroyed; Migrate and
// CheckVersion rely on reset() to finish a statement early.
struct StatementFree {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFree>;

// sqlite3_close_v2 delays the real close until every statement of the connection is finalized.
struct DatabaseClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// One connection per archive, used from one thread; the busy handler keeps a pointer to this
// object, which stays at a fixed address because it lives behind a unique_ptr.
class SqliteArchive final : public ArchiveStore {
  public:
    SqliteArchive(std::string path, const ArchiveAccess& access)
        : path_(std::move(path)), access_(access) {}

    // Not part of ArchiveStore; OpenSqliteArchive calls it once, straight after construction.
    bool Open(std::string& error);
    bool AddBatch(const ImportBatch& batch, ImportCounts& counts, std::string& error) override;
    bool ReadFrames(const FrameQuery& query, const std::function<bool(const StoredFrame&)>& frame,
                    std::string& error) override;
    bool TimeSpan(const std::optional<std::string>& station,
                  std::optional<std::pair<std::int32_t, std::int32_t>>& span,
                  std::string& error) override;
    const std::string& Name() const override { return path_; }

  private:
    // Called while another program holds the lock: waits a little and says whether to try again,
    // until kBusyTimeoutMs have passed or a stop comes.
    static int WhileBusy(void* self, int tries);
    // Builds error from the connection's last result and always returns false, so callers can
    // write return Fail(...).
    bool Fail(std::string& error, const std::string& what);
    bool Execute(const char* sql, std::string& error);
    // SQLITE_PREPARE_PERSISTENT suits statements kept for the archive's whole life. On failure the
    // statement is left unchanged.
    bool Prepare(Statement& statement, const char* sql, std::string& error);
    bool Migrate(std::string& error);
    // The schema's version, read; false when it is not one this program reads.
    bool CheckVersion(std::string& error);
    // Runs inside the transaction that AddBatch opened and adds to the counts it is given.
    bool AddFrames(const ImportBatch& batch, ImportCounts& counts, std::string& error);
    // Returns the row id for name, adding the row when it is missing.
    std::optional<std::int64_t> NameId(Statement& insert, Statement& select,
                                       const std::string& name, std::string& error);

    std::string path_;
    ArchiveAccess access_;
    // Start of the current wait for a lock, set on a wait's first try.
    std::chrono::steady_clock::time_point busySince_;
    // Set once the stop descriptor becomes readable, and never cleared; Fail uses it to tell a
    // stop from a timeout.
    bool stopped_ = false;
    // Declared before the statements, so it is destroyed after them and their finalize calls still
    // have a live connection.
    std::unique_ptr<sqlite3, DatabaseClose> db_;
    // Prepared only when Open takes the writable path; each use resets and rebinds them.
    Statement insertStation_, selectStation_, insertSource_, selectSource_, insertFrame_,
        selectFrame_, insertSample_, samplesAtTime_, insertReception_;
};

bool SqliteArchive::Fail(std::string& error, const std::string& what) {
    const int code = sqlite3_errcode(db_.get());
    std::string reason = sqlite3_errmsg(db_.get());
    // Extended result codes are on, so the low byte gives the primary code; for example
    // SQLITE_IOERR_WRITE & 0xFF is SQLITE_IOERR. An I/O error also gets the system's own message.
    if ((code & 0xFF) == SQLITE_IOERR && sqlite3_system_errno(db_.get()) != 0) {
        reason += std::string(" (") + std::strerror(sqlite3_system_errno(db_.get())) + ")";
    }
    // BUSY reaches here only after WhileBusy has given up, either on a stop or after 60000 / 1000
    // = 60 s.
    if ((code & 0xFF) == SQLITE_BUSY) {
        reason = stopped_ ? std::string(kArchiveStopped) + " while another program kept it locked"
                          : "another program kept it locked for " +
                                std::to_string(kBusyTimeoutMs / 1000) + " s (" + reason + ")";
    }
    error = path_ + ": " + what + ": " + reason;
    return false;
}

// SQLite calls this with tries counting from 0 within each wait. Returning 0 ends the wait and the
// blocked call fails with SQLITE_BUSY, while 1 makes it try the lock again.
int SqliteArchive::WhileBusy(void* self, int tries) {
    auto& archive = *static_cast<SqliteArchive*>(self);
    const auto now = std::chrono::steady_clock::now();
    // A new wait restarts the clock, so the 60 s limit applies to each wait and not to the whole
    // batch.
    if (tries == 0) {
        archive.busySince_ = now;
    }
    if (now - archive.busySince_ >= std::chrono::milliseconds{kBusyTimeoutMs}) {
        return 0;
    }
    // Short naps first, as the other program's batch may be done at once.
    const int napMs = tries < 10 ? 1 : 10;
    // Without a stop descriptor the wait can only end by timeout.
    if (archive.access_.stopDescriptor < 0) {
        sqlite3_sleep(napMs);
        return 1;
    }
    // poll serves as the nap: it returns early only when the stop descriptor is readable. A poll
    // error counts as "try again".
    pollfd stop{archive.access_.stopDescriptor, POLLIN, 0};
    if (::poll(&stop, 1, napMs) > 0) {
        archive.stopped_ = true;
        return 0;
    }
    return 1;
}

// Used for statements that return no rows; every failure is worded as a write failure.
bool SqliteArchive::Execute(const char* sql, std::string& error) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Fail(error, "could not be written");
    }
    return true;
}

// A statement naming tables or columns the file lacks fails to prepare, hence the wording of the
// error.
bool SqliteArchive::Prepare(Statement& statement, const char* sql, std::string& error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
        SQLITE_OK) {
        return Fail(error, "is not an archive of this program");
    }
    statement.reset(raw);
    return true;
}

bool SqliteArchive::Open(std::string& error) {
    // A range read opens an archive that is there read-only, so that one on a read-only disk can
    // be read; one that is not there is made, as an import makes it.
    std::error_code missing;
    // file_size sets missing for an absent file, so an absent or empty file takes the writable
    // path and is created and migrated even when read-only access was asked for.
    const bool readOnly = access_.readOnly &&
                          std::filesystem::file_size(std::filesystem::u8path(path_), missing) > 0 &&
                          !missing;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(
        path_.c_str(), &raw,
        readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Taken even on failure, because sqlite3_open_v2 may still return a handle, and Fail reads the
    // message from it.
    db_.reset(raw);
    if (opened != SQLITE_OK) {
        return Fail(error, "could not be opened");
    }
    sqlite3_extended_result_codes(db_.get(), 1);
    // Installed before any statement runs, so that the reads and writes below already wait on a
    // held lock.
    sqlite3_busy_handler(db_.get(), &SqliteArchive::WhileBusy, this);
    if (readOnly) {
        // Nothing is migrated here, because a read-only connection cannot write; the version must
        // already match.
        if (CheckVersion(error)) {
            return true;
        }
        if ((sqlite3_errcode(db_.get()) & 0xFF) != SQLITE_CANTOPEN) {
            return false;
        }
        // A write-ahead log's index that cannot be made beside the file (a read-only disk): the
        // file is read as it is, as nobody can change it there either.
        db_.reset();
        raw = nullptr;
        const int again = sqlite3_open_v2(ImmutableUri(path_).c_str(), &raw,
                                          SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        db_.reset(raw);
        if (again != SQLITE_OK) {
            return Fail(error, "could not be opened");
        }
        // No busy handler is set here, because an immutable connection takes no locks.
        sqlite3_extended_result_codes(db_.get(), 1);
        return CheckVersion(error);
    }
    // WAL lets readers go on while one writer commits; NORMAL keeps every commit through a
    // crash of the program (a power cut may lose the last ones, never the file).
    if (sqlite3_exec(db_.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
        return Fail(error, "could not be opened");
    }
    if (!Migrate(error)) {
        return false;
    }
    // The && chain stops at the first Prepare that fails, so error describes that statement.
    return Prepare(insertStation_, "INSERT OR IGNORE INTO station(call) VALUES (?1)", error) &&
           Prepare(selectStation_, "SELECT id FROM station WHERE call = ?1", error) &&
           Prepare(insertSource_, "INSERT OR IGNORE INTO source(name) VALUES (?1)", error) &&
           Prepare(selectSource_, "SELECT id FROM source WHERE name = ?1", error) &&
           Prepare(insertFrame_,
                   "INSERT OR IGNORE INTO frame(digest, first_time, sample_count, bytes) "
                   "VALUES (?1, ?2, ?3, ?4)",
                   error) &&
           Prepare(selectFrame_, "SELECT id, bytes FROM frame WHERE digest = ?1", error) &&
           Prepare(insertSample_,
                   "INSERT OR IGNORE INTO sample(time, sequence, raw) VALUES (?1, ?2, ?3)",
                   error) &&
           Prepare(samplesAtTime_,
                   "SELECT count(*) FROM (SELECT 1 FROM sample WHERE time = ?1 "
                   "LIMIT 2)",
                   error) &&
           Prepare(insertReception_,
                   "INSERT OR IGNORE INTO reception(frame_id, station_id, received_ms, "
                   "source_id, imported_ms) VALUES (?1, ?2, ?3, ?4, ?5)",
                   error);
}

bool SqliteArchive::Migrate(std::string& error) {
    // The write lock is taken before the schema is read, so two programs opening a new file at
    // once cannot both create the tables; the second one waits and then sees the version the first
    // one wrote.
    if (!Execute("BEGIN IMMEDIATE", error)) {
        return false;
    }
    // Passes the result through and rolls back only on failure, so every exit can be a single
    // return.
    const auto rollback = [this](bool ok) {
        if (!ok) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return ok;
    };
    Statement tables;
    Statement read;
    // Counts all tables, and separately those named archive_schema (0 or 1).
    if (!Prepare(tables,
                 "SELECT count(*), coalesce(sum(name = 'archive_schema'), 0) FROM sqlite_schema "
                 "WHERE type = 'table'",
                 error)) {
        return rollback(false);
    }
    if (sqlite3_step(tables.get()) != SQLITE_ROW) {
        return rollback(Fail(error, "could not be read"));
    }
    const int tableCount = sqlite3_column_int(tables.get(), 0);
    const bool ours = sqlite3_column_int(tables.get(), 1) == 1;
    tables.reset();
    // A file with no tables is new and starts at version 0; tables without archive_schema mean
    // some other database, which is left untouched.
    if (tableCount > 0 && !ours) {
        error = path_ + " is a SQLite database, but not an archive of this program";
        return rollback(false);
    }
    int version = 0;
    if (ours) {
        if (!Prepare(read, "SELECT version FROM archive_schema", error) ||
            sqlite3_step(read.get()) != SQLITE_ROW) {
            error = path_ + " is not an archive of this program: its schema version is missing";
            return rollback(false);
        }
        version = sqlite3_column_int(read.get(), 0);
        read.reset();
    }
    if (version > kArchiveSchemaVersion) {
        error = path_ + " is an archive of schema version " + std::to_string(version) +
                "; this program knows versions up to " + std::to_string(kArchiveSchemaVersion);
        return rollback(false);
    }
    // A file at version v runs steps v through kArchiveSchemaVersion - 1 in order; a new file runs
    // them all, starting with step 0, which creates archive_schema.
    for (int step = version; step < kArchiveSchemaVersion; ++step) {
        for (const char* sql : Migrations()[static_cast<std::size_t>(step)]) {
            if (!Execute(sql, error)) {
                return rollback(false);
            }
        }
    }
    // Step 0 stores version 0, so this update is what leaves a new file at the current version.
    if (version < kArchiveSchemaVersion) {
        const std::string update =
            "UPDATE archive_schema SET version = " + std::to_string(kArchiveSchemaVersion);
        if (!Execute(update.c_str(), error)) {
            return rollback(false);
        }
    }
    // A failed COMMIT is also rolled back, so no transaction is left open.
    return rollback(Execute("COMMIT", error));
}

// The read-only counterpart of Migrate: it never writes, and it accepts only the exact current
// version, where Migrate accepts any version up to it.
bool SqliteArchive::CheckVersion(std::string& error) {
    Statement tables;
    if (!Prepare(tables,
                 "SELECT coalesce(sum(name = 'archive_schema'), 0) FROM sqlite_schema "
                 "WHERE type = 'table'",
                 error)) {
        return false;
    }
    if (sqlite3_step(tables.get()) != SQLITE_ROW) {
        return Fail(error, "could not be read");
    }
    Statement read;
    // Exactly one archive_schema table is required; the table count that Migrate also checks is
    // not needed here.
    if (sqlite3_column_int(tables.get(), 0) != 1) {
        error = path_ + " is a SQLite database, but not an archive of this program";
        return false;
    }
    if (!Prepare(read, "SELECT version FROM archive_schema", error) ||
        sqlite3_step(read.get()) != SQLITE_ROW) {
        error = path_ + " is not an archive of this program: its schema version is missing";
        return false;
    }
    const int version = sqlite3_column_int(read.get(), 0);
    if (version != kArchiveSchemaVersion) {
        error =
            path_ + " is an archive of schema version " + std::to_string(version) +
            (version > kArchiveSchemaVersion
                 ? "; this program knows versions up to " + std::to_string(kArchiveSchemaVersion)
                 : "; adding logs to it updates it to the version this program reads");
        return false;
    }
    return true;
}

// INSERT OR IGNORE followed by SELECT returns the id whether the name is new or already stored.
// SQLITE_TRANSIENT makes SQLite copy the name.
std::optional<std::int64_t> SqliteArchive::NameId(Statement& insert, Statement& select,
                                                  const std::string& name, std::string& error) {
    sqlite3_reset(insert.get());
    sqlite3_bind_text(insert.get(), 1, name.data(), static_cast<int>(name.size()),
                      SQLITE_TRANSIENT);
    sqlite3_reset(select.get());
    sqlite3_bind_text(select.get(), 1, name.data(), static_cast<int>(name.size()),
                      SQLITE_TRANSIENT);
    // The SELECT is not stepped when the INSERT fails, and either failure yields nullopt with
    // error set.
    if (sqlite3_step(insert.get()) != SQLITE_DONE || sqlite3_step(select.get()) != SQLITE_ROW) {
        Fail(error, "could not be written");
        return std::nullopt;
    }
    const std::int64_t id = sqlite3_column_int64(select.get(), 0);
    // A statement left on a row would hold a read transaction past the commit.
    sqlite3_reset(select.get());
    return id;
}

// A batch is added entirely or not at all, and counts changes only after the commit succeeds, so a
// failed batch leaves the caller's totals unchanged.
bool SqliteArchive::AddBatch(const ImportBatch& batch, ImportCounts& counts, std::string& error) {
    if (!Execute("BEGIN IMMEDIATE", error)) {
        return false;
    }
    ImportCounts added;
    if (!AddFrames(batch, added, error)) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail(error, "could not be written");
        // A COMMIT that fails, for example on BUSY, can leave the transaction open, and this
        // ROLLBACK ends it.
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    counts += added;
    return true;
}

bool SqliteArchive::AddFrames(const ImportBatch& batch, ImportCounts& counts, std::string& error) {
    const auto station = NameId(insertStation_, selectStation_, batch.station, error);
    const auto source =
        station ? NameId(insertSource_, selectSource_, batch.source, error) : std::nullopt;
    if (!source) {
        return false;
    }
    sqlite3_stmt* insertFrame = insertFrame_.get();
    sqlite3_stmt* insertSample = insertSample_.get();
    sqlite3_stmt* insertReception = insertReception_.get();
    for (const ArchiveFrame& frame : batch.frames) {
        sqlite3_reset(insertFrame);
        // SQLITE_STATIC binds point into batch without copying, which holds because the step runs
        // before this call returns; every parameter is bound again for each frame.
        sqlite3_bind_blob(insertFrame, 1, frame.digest.data(),
                          static_cast<int>(frame.digest.size()), SQLITE_STATIC);
        if (frame.firstTime) {
            sqlite3_bind_int(insertFrame, 2, *frame.firstTime);
        } else {
            sqlite3_bind_null(insertFrame, 2);
        }
        sqlite3_bind_int(insertFrame, 3, static_cast<int>(frame.samples.size()));
        sqlite3_bind_blob64(insertFrame, 4, frame.bytes.data(), frame.bytes.size(), SQLITE_STATIC);
        if (sqlite3_step(insertFrame) != SQLITE_DONE) {
            return Fail(error, "could not be written");
        }
        std::int64_t frameId = 0;
        // OR IGNORE makes changes 0 when the digest is already stored, and 1 when a row was added.
        const bool newFrame = sqlite3_changes(db_.get()) == 1;
        if (newFrame) {
            frameId = sqlite3_last_insert_rowid(db_.get());
            ++counts.framesAdded;
        } else {
            sqlite3_stmt* select = selectFrame_.get();
            sqlite3_reset(select);
            sqlite3_bind_blob(select, 1, frame.digest.data(), static_cast<int>(frame.digest.size()),
                              SQLITE_STATIC);
            if (sqlite3_step(select) != SQLITE_ROW) {
                return Fail(error, "could not be read");
            }
            frameId = sqlite3_column_int64(select, 0);
            const auto* stored = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 1));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, 1));
            // An equal digest is trusted only if the stored bytes match too; a mismatch fails the
            // whole batch, which AddBatch then rolls back.
            const bool same = size == frame.bytes.size() &&
                              std::equal(frame.bytes.begin(), frame.bytes.end(), stored);
            sqlite3_reset(select);
            if (!same) {
                error = path_ + ": two different frames have the same digest; nothing of this "
                                "batch was added";
                return false;
            }
            // A frame's samples were added with it.
            counts.samplesThere += frame.samples.size();
        }
        // Samples are inserted only together with a new frame; for a frame already stored the loop
        // stops at once.
        for (const ArchiveSample& sample : frame.samples) {
            if (!newFrame) {
                break;
            }
            sqlite3_reset(insertSample);
            sqlite3_bind_int(insertSample, 1, sample.time);
            sqlite3_bind_int(insertSample, 2, sample.sequence);
            sqlite3_bind_int64(insertSample, 3, sample.raw);
            if (sqlite3_step(insertSample) != SQLITE_DONE) {
                return Fail(error, "could not be written");
            }
            // No change means the same (time, sequence, raw) row is already stored, since all
            // three columns form the key.
            if (sqlite3_changes(db_.get()) == 0) {
                ++counts.samplesThere;
                continue;
            }
            ++counts.samplesAdded;
            // LIMIT 2 keeps the count cheap; 2 means another sample shares this time with a
            // different sequence or raw value. For example, time T stored with raw 5 and a new
            // sample at T with raw 6 give 2, so one conflict is counted.
            sqlite3_stmt* atTime = samplesAtTime_.get();
            sqlite3_reset(atTime);
            sqlite3_bind_int(atTime, 1, sample.time);
            if (sqlite3_step(atTime) != SQLITE_ROW) {
                return Fail(error, "could not be read");
            }
            if (sqlite3_column_int(atTime, 0) > 1) {
                ++counts.conflicts;
            }
            sqlite3_reset(atTime);
        }
        // Added for both new and known frames; reception_once makes a repeat of the same frame,
        // station and time (or source) change nothing, which adds 0.
        sqlite3_reset(insertReception);
        sqlite3_bind_int64(insertReception, 1, frameId);
        sqlite3_bind_int64(insertReception, 2, *station);
        if (frame.receivedMs) {
            sqlite3_bind_int64(insertReception, 3, *frame.receivedMs);
        } else {
            sqlite3_bind_null(insertReception, 3);
        }
        sqlite3_bind_int64(insertReception, 4, *source);
        sqlite3_bind_int64(insertReception, 5, batch.importedMs);
        if (sqlite3_step(insertReception) != SQLITE_DONE) {
            return Fail(error, "could not be written");
        }
        counts.receptions += static_cast<std::uint64_t>(sqlite3_changes(db_.get()));
    }
    return true;
}

// Each frame whose first_time lies in the window is joined to its lowest-id reception, from the
// given station if one is set, and to that reception's source. A frame with no such reception, or
// with a NULL first_time, is skipped.
bool SqliteArchive::ReadFrames(const FrameQuery& query,
                               const std::function<bool(const StoredFrame&)>& frame,
                               std::string& error) {
    Statement select;
    if (!Prepare(select,
                 "SELECT f.id, f.bytes, r.received_ms, s.name FROM frame f "
                 "JOIN reception r ON r.id = (SELECT min(r2.id) FROM reception r2 "
                 "  WHERE r2.frame_id = f.id AND (?3 IS NULL OR r2.station_id = "
                 "  (SELECT id FROM station WHERE call = ?3))) "
                 "JOIN source s ON s.id = r.source_id "
                 "WHERE f.first_time BETWEEN ?1 AND ?2 ORDER BY f.first_time, f.id",
                 error)) {
        return false;
    }
    // A frame's samples reach 28 minutes beyond its first one.
    sqlite3_bind_int64(select.get(), 1, std::int64_t{query.from} - kFrameSampleSpan);
    sqlite3_bind_int64(select.get(), 2, query.to);
    // An unbound ?3 is NULL, which makes the query match receptions from every station.
    if (query.station) {
        sqlite3_bind_text(select.get(), 3, query.station->data(),
                          static_cast<int>(query.station->size()), SQLITE_TRANSIENT);
    }
    int step = SQLITE_ROW;
    // A callback returning false stops the read early, and this still counts as success.
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        StoredFrame stored;
        stored.id = sqlite3_column_int64(select.get(), 0);
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select.get(), 1));
        // Column pointers are valid only until the next step or reset of select.
        stored.bytes = {bytes, static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 1))};
        if (sqlite3_column_type(select.get(), 2) != SQLITE_NULL) {
            stored.receivedMs = sqlite3_column_int64(select.get(), 2);
        }
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 3));
        stored.source = {name, static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 3))};
        if (!frame(stored)) {
            return true;
        }
    }
    // Any end of the loop other than SQLITE_DONE is a read error.
    return step == SQLITE_DONE || Fail(error, "could not be read");
}

// With a station, the span runs from the earliest first_time to the latest last sample, taken as
// first_time + 60 * (sample_count - 1); for example 1000 with 5 samples ends at 1240. Without a
// station, it is the min and max time of all samples.
bool SqliteArchive::TimeSpan(const std::optional<std::string>& station,
                             std::optional<std::pair<std::int32_t, std::int32_t>>& span,
                             std::string& error) {
    Statement select;
    const char* sql =
        station ? "SELECT min(f.first_time), max(f.first_time + 60 * (f.sample_count - 1)) "
                  "FROM frame f WHERE f.first_time IS NOT NULL AND EXISTS (SELECT 1 FROM "
                  "reception r JOIN station s ON s.id = r.station_id WHERE r.frame_id = f.id "
                  "AND s.call = ?1)"
                : "SELECT min(time), max(time) FROM sample";
    if (!Prepare(select, sql, error)) {
        return false;
    }
    if (station) {
        sqlite3_bind_text(select.get(), 1, station->data(), static_cast<int>(station->size()),
                          SQLITE_TRANSIENT);
    }
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        return Fail(error, "could not be read");
    }
    // An empty result makes min NULL, which leaves span empty.
    span.reset();
    if (sqlite3_column_type(select.get(), 0) != SQLITE_NULL) {
        // Values are narrowed to 32 bits to fit the pair's type.
        span.emplace(static_cast<std::int32_t>(sqlite3_column_int64(select.get(), 0)),
                     static_cast<std::int32_t>(sqlite3_column_int64(select.get(), 1)));
    }
    return true;
}

} // namespace

// Returns nullptr with error set when Open fails, so no caller ever gets an archive that is not
// open.
std::unique_ptr<ArchiveStore> OpenSqliteArchive(const std::string& path, std::string& error,
                                                const ArchiveAccess& access) {
    auto archive = std::make_unique<SqliteArchive>(path, access);
    if (!archive->Open(error)) {
        return nullptr;
    }
    return archive;
}

} // namespace tarvolin
