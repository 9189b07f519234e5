#include "archive/postgresql_archive.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <set>
#include <utility>

namespace tarvolin {
namespace {

// Any number that other programs on the same server are unlikely to lock on.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7245915102218337)";
constexpr int kTries = 10; // of a batch that deadlocked with another importer's

using Clock = std::chrono::steady_clock;

// How long the server may take to answer a connection, unless the address says otherwise.
constexpr int kConnectTimeoutSeconds = 10;
// How long a statement waits for rows or tables that another program holds (as long as a SQLite
// importer waits for another's batch), and how long a batch's statement may run.
constexpr const char* kLockTimeout = "SET lock_timeout = '60s'";
constexpr const char* kStatementTimeout = "SET LOCAL statement_timeout = '5min'";
// A server that sends nothing for this long while a statement runs is taken for lost: beyond the
// statement's own limit, so that the server's message comes first.
constexpr auto kSilenceLimit = std::chrono::seconds{330};

const std::vector<std::vector<const char*>>& Migrations() {
    static const std::vector<std::vector<const char*>> kSteps = {
        {
            "CREATE TABLE archive_schema(version integer NOT NULL)",
            "INSERT INTO archive_schema(version) VALUES (0)",
            "CREATE TABLE station(id bigserial PRIMARY KEY, call text NOT NULL UNIQUE)",
            "CREATE TABLE source(id bigserial PRIMARY KEY, name text NOT NULL UNIQUE)",
            "CREATE TABLE frame(id bigserial PRIMARY KEY, digest bytea NOT NULL UNIQUE, "
            "first_time integer, sample_count integer NOT NULL, bytes bytea NOT NULL)",
            "CREATE INDEX frame_by_time ON frame(first_time) WHERE first_time IS NOT NULL",
            "CREATE TABLE sample(time integer NOT NULL, sequence integer NOT NULL, "
            "raw bigint NOT NULL, PRIMARY KEY(time, sequence, raw))",
            "CREATE TABLE reception(id bigserial PRIMARY KEY, frame_id bigint NOT NULL, "
            "station_id bigint NOT NULL, received_ms bigint, source_id bigint NOT NULL, "
            "imported_ms bigint NOT NULL)",
            "CREATE UNIQUE INDEX reception_once ON reception(frame_id, station_id, "
            "COALESCE(received_ms, 0), (CASE WHEN received_ms IS NULL THEN source_id ELSE 0 "
            "END))",
        },
    };
    return kSteps;
}

struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

struct ConnectionFinish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};

std::string HexOf(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

// Array literals of text-format parameters: {"\\x0102",NULL,...} and {1,NULL,3}.
class ArrayText {
  public:
    void Bytes(const std::uint8_t* bytes, std::size_t size) {
        Next();
        text_ += "\"\\\\x";
        text_ += HexOf(bytes, size);
        text_ += '"';
    }
    template <typename Number> void Value(std::optional<Number> value) {
        Next();
        text_ += value ? std::to_string(*value) : "NULL";
    }
    const std::string& Done() {
        text_ += '}';
        return text_;
    }

  private:
    void Next() { text_ += text_.empty() ? "{" : ","; }
    std::string text_;
};

std::int64_t BigEndian(const char* bytes, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    }
    return static_cast<std::int64_t>(value);
}

class PostgresqlArchive final : public ArchiveStore {
  public:
    PostgresqlArchive(const std::string& location, int stopDescriptor)
        : location_(location), name_(LocationForMessages(location)),
          stopDescriptor_(stopDescriptor) {}

    bool Open(std::string& error);
    bool AddBatch(const ImportBatch& batch, ImportCounts& counts, std::string& error) override;
    bool ReadFrames(const FrameQuery& query, const std::function<bool(const StoredFrame&)>& frame,
                    std::string& error) override;
    bool TimeSpan(const std::optional<std::string>& station,
                  std::optional<std::pair<std::int32_t, std::int32_t>>& span,
                  std::string& error) override;
    const std::string& Name() const override { return name_; }

  private:
    enum class Waited { Ready, Stopped, TimedOut };
    // Waits until the server's socket is readable (or writable), a stop comes or deadline passes.
    Waited Wait(bool write, Clock::time_point deadline) const;
    // A failure of the connection: error says why; the connection is closed when it cannot be
    // used any more (a stop, a silent server), so that nothing else waits for it.
    bool Fail(std::string& error, const std::string& reason, bool close);
    bool Connect(std::string& error);
    // Sends sql with text parameters, all of it.
    bool Send(const char* sql, const std::vector<const char*>& parameters, int resultFormat,
              std::string& error);
    // The next result of what was sent (null once there is none); false when the server was lost.
    bool Next(PGresult*& result, std::string& error);
    // Runs sql with text parameters; empty, with the server's reason in error, when it failed.
    Result Run(const char* sql, const std::vector<const char*>& parameters, std::string& error,
               int resultFormat = 0);
    bool Execute(const char* sql, std::string& error) { return Run(sql, {}, error) != nullptr; }
    bool Migrate(std::string& error);
    bool AddFrames(const ImportBatch& batch, ImportCounts& counts, std::string& error);
    std::optional<std::string> NameId(const char* table, const char* column,
                                      const std::string& name, std::string& error);

    std::string location_; // never shown: it may hold a password
    std::string name_;
    int stopDescriptor_;
    std::unique_ptr<PGconn, ConnectionFinish> connection_;
    std::string lastState_; // SQLSTATE of the last failure
};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

PostgresqlArchive::Waited PostgresqlArchive::Wait(bool write, Clock::time_point deadline) const {
    pollfd watched[2] = {
        {PQsocket(connection_.get()), static_cast<short>(write ? POLLOUT : POLLIN), 0},
        {stopDescriptor_, POLLIN, 0}};
    if (watched[0].fd < 0) {
        return Waited::Ready; // libpq then says what became of the connection
    }
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return Waited::TimedOut;
        }
        const int ready = ::poll(watched, stopDescriptor_ >= 0 ? 2 : 1,
                                 static_cast<int>(std::min<long long>(left, 60000)));
        if (ready < 0 && errno != EINTR) {
            return Waited::Ready; // libpq then says what is wrong with the socket
        }
        if (ready > 0) {
            return stopDescriptor_ >= 0 && (watched[1].revents & POLLIN) != 0 ? Waited::Stopped
                                                                              : Waited::Ready;
        }
    }
}

bool PostgresqlArchive::Fail(std::string& error, const std::string& reason, bool close) {
    error = WithoutLocationPassword(name_ + ": " + reason, location_);
    lastState_.clear();
    if (close) {
        connection_.reset();
    }
    return false;
}

bool PostgresqlArchive::Connect(std::string& error) {
    // Ours come before the address, whose own settings then win; keepalives find a server that
    // went away in the middle of a statement.
    const char* keywords[] = {"connect_timeout",  "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "dbname",          nullptr};
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    const char* values[] = {timeout.c_str(), "30", "10", "3", location_.c_str(), nullptr};
    connection_.reset(PQconnectStartParams(keywords, values, 1));
    PGconn* connection = connection_.get();
    if (connection == nullptr) {
        return Fail(error, "could not connect: out of memory", true);
    }
    int seconds = kConnectTimeoutSeconds;
    if (PQconninfoOption* options = PQconninfo(connection)) {
        for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
            if (std::strcmp(option->keyword, "connect_timeout") == 0 && option->val != nullptr) {
                seconds = std::atoi(option->val);
            }
        }
        PQconninfoFree(options);
    }
    // As the library takes it: none is no limit, and less than 2 s is 2 s.
    const Clock::time_point deadline =
        seconds <= 0 ? Clock::time_point::max()
                     : Clock::now() + std::chrono::seconds{std::max(seconds, 2)};
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED || PQstatus(connection) == CONNECTION_BAD) {
            return Fail(error, "could not connect: " + Trimmed(PQerrorMessage(connection)), true);
        }
        switch (Wait(polling == PGRES_POLLING_WRITING, deadline)) {
        case Waited::Ready:
            break;
        case Waited::Stopped:
            return Fail(error, kArchiveStopped, true);
        case Waited::TimedOut:
            return Fail(error,
                        "could not connect: the server did not answer within " +
                            std::to_string(std::max(seconds, 2)) + " s",
                        true);
        }
        polling = PQconnectPoll(connection);
    }
    if (PQsetnonblocking(connection, 1) != 0) {
        return Fail(error, Trimmed(PQerrorMessage(connection)), true);
    }
    return true;
}

bool PostgresqlArchive::Send(const char* sql, const std::vector<const char*>& parameters,
                             int resultFormat, std::string& error) {
    PGconn* connection = connection_.get();
    if (connection == nullptr) {
        return Fail(error, "the connection was closed after an earlier failure", false);
    }
    if (PQsendQueryParams(connection, sql, static_cast<int>(parameters.size()), nullptr,
                          parameters.data(), nullptr, nullptr, resultFormat) != 1) {
        return Fail(error, Trimmed(PQerrorMessage(connection)), false);
    }
    Clock::time_point deadline = Clock::now() + kSilenceLimit;
    for (;;) {
        const int flushed = PQflush(connection);
        if (flushed == 0) {
            return true;
        }
        if (flushed < 0) {
            return Fail(error, Trimmed(PQerrorMessage(connection)), false);
        }
        switch (Wait(true, deadline)) {
        case Waited::Ready:
            deadline = Clock::now() + kSilenceLimit;
            break;
        case Waited::Stopped:
            return Fail(error, kArchiveStopped, true);
        case Waited::TimedOut:
            return Fail(error, "the server took nothing for 330 s", true);
        }
    }
}

bool PostgresqlArchive::Next(PGresult*& result, std::string& error) {
    PGconn* connection = connection_.get();
    Clock::time_point deadline = Clock::now() + kSilenceLimit;
    while (PQisBusy(connection) != 0) {
        switch (Wait(false, deadline)) {
        case Waited::Ready:
            if (PQconsumeInput(connection) != 1) {
                return Fail(error, Trimmed(PQerrorMessage(connection)), false);
            }
            deadline = Clock::now() + kSilenceLimit;
            break;
        case Waited::Stopped:
            return Fail(error, kArchiveStopped, true);
        case Waited::TimedOut:
            return Fail(error, "the server did not answer for 330 s", true);
        }
    }
    result = PQgetResult(connection);
    return true;
}

Result PostgresqlArchive::Run(const char* sql, const std::vector<const char*>& parameters,
                              std::string& error, int resultFormat) {
    if (!Send(sql, parameters, resultFormat, error)) {
        return nullptr;
    }
    Result last;
    bool failed = false;
    for (;;) {
        PGresult* raw = nullptr;
        if (!Next(raw, error)) {
            return nullptr;
        }
        if (raw == nullptr) {
            break;
        }
        Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            last = std::move(result);
        } else if (!failed) {
            failed = true;
            std::string reason = Trimmed(PQresultErrorMessage(raw));
            Fail(error, reason.empty() ? "the server did not answer" : reason, false);
            const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
            lastState_ = state != nullptr ? state : "";
        }
    }
    return failed ? nullptr : std::move(last);
}

bool PostgresqlArchive::Open(std::string& error) {
    if (!Connect(error)) {
        return false;
    }
    // A new archive's tables look empty to the planner, which then scans them whole for each
    // sample of a batch; the keys' indexes are always the way.
    return Execute("SET client_min_messages = warning", error) &&
           Execute("SET enable_seqscan = off", error) && Execute(kLockTimeout, error) &&
           Migrate(error);
}

bool PostgresqlArchive::Migrate(std::string& error) {
    if (!Execute("BEGIN", error)) {
        return false;
    }
    const auto rollback = [this](bool ok) {
        if (!ok) {
            std::string ignored;
            Execute("ROLLBACK", ignored);
        }
        return ok;
    };
    // Importers that start together on a new archive create its schema once.
    if (!Execute(kSchemaLock, error)) {
        return rollback(false);
    }
    const Result exists = Run("SELECT to_regclass('archive_schema') IS NOT NULL", {}, error);
    if (!exists) {
        return rollback(false);
    }
    int version = 0;
    if (std::strcmp(PQgetvalue(exists.get(), 0, 0), "t") == 0) {
        const Result read = Run("SELECT version FROM archive_schema", {}, error);
        if (!read || PQntuples(read.get()) != 1) {
            error = name_ + " is not an archive of this program: its schema version is missing";
            return rollback(false);
        }
        version = std::atoi(PQgetvalue(read.get(), 0, 0));
    }
    if (version > kArchiveSchemaVersion) {
        error = name_ + " is an archive of schema version " + std::to_string(version) +
                "; this program knows versions up to " + std::to_string(kArchiveSchemaVersion);
        return rollback(false);
    }
    for (int step = version; step < kArchiveSchemaVersion; ++step) {
        for (const char* sql : Migrations()[static_cast<std::size_t>(step)]) {
            if (!Execute(sql, error)) {
                return rollback(false);
            }
        }
    }
    const std::string update =
        "UPDATE archive_schema SET version = " + std::to_string(kArchiveSchemaVersion);
    return rollback(Execute(update.c_str(), error) && Execute("COMMIT", error));
}

std::optional<std::string> PostgresqlArchive::NameId(const char* table, const char* column,
                                                     const std::string& name, std::string& error) {
    const std::string insert =
        std::string("INSERT INTO ") + table + "(" + column + ") VALUES ($1) ON CONFLICT DO NOTHING";
    const std::string select =
        std::string("SELECT id FROM ") + table + " WHERE " + column + " = $1";
    if (!Run(insert.c_str(), {name.c_str()}, error)) {
        return std::nullopt;
    }
    const Result id = Run(select.c_str(), {name.c_str()}, error);
    if (!id || PQntuples(id.get()) != 1) {
        return std::nullopt;
    }
    return std::string(PQgetvalue(id.get(), 0, 0));
}

bool PostgresqlArchive::AddBatch(const ImportBatch& batch, ImportCounts& counts,
                                 std::string& error) {
    for (int attempt = 1;; ++attempt) {
        ImportCounts added;
        if (Execute("BEGIN", error) && Execute(kStatementTimeout, error) &&
            AddFrames(batch, added, error) && Execute("COMMIT", error)) {
            counts += added;
            error.clear(); // what a tried-again batch failed with is over
            return true;
        }
        const std::string state = lastState_;
        std::string ignored;
        Execute("ROLLBACK", ignored);
        lastState_ = state;
        // Importers that add the same rows in another order can deadlock; the server ends one
        // transaction, which is then tried again.
        const bool retry = lastState_ == "40P01" || lastState_ == "40001";
        if (!retry || attempt == kTries || !connection_ ||
            PQstatus(connection_.get()) != CONNECTION_OK) {
            return false;
        }
    }
}

bool PostgresqlArchive::AddFrames(const ImportBatch& batch, ImportCounts& counts,
                                  std::string& error) {
    const auto station = NameId("station", "call", batch.station, error);
    const auto source = station ? NameId("source", "name", batch.source, error) : std::nullopt;
    if (!source) {
        return false;
    }
    ArrayText digests, firstTimes, sampleCounts, bytes;
    for (const ArchiveFrame& frame : batch.frames) {
        digests.Bytes(frame.digest.data(), frame.digest.size());
        firstTimes.Value(frame.firstTime);
        sampleCounts.Value(std::optional<std::size_t>(frame.samples.size()));
        bytes.Bytes(frame.bytes.data(), frame.bytes.size());
    }
    // The new frames, numbered in the order they came (a range read takes a sample from the
    // frame that came first) but inserted in the order of their digests, so that importers adding
    // the same frames in other orders wait for each other rather than deadlock; then, in a
    // statement of its own that sees what other importers committed meanwhile, every frame's id
    // and whether the stored frame has the same bytes.
    const std::string digestArray = digests.Done();
    const std::string bytesArray = bytes.Done();
    const Result added =
        Run("WITH input AS (SELECT * FROM unnest($1::bytea[], $2::integer[], $3::integer[], "
            "  $4::bytea[]) WITH ORDINALITY AS t(digest, first_time, sample_count, bytes, ord)), "
            "numbered AS (SELECT nextval('frame_id_seq') AS id, * FROM (SELECT DISTINCT ON "
            "  (digest) * FROM input ORDER BY digest, ord) AS first_of_each ORDER BY ord) "
            "INSERT INTO frame(id, digest, first_time, sample_count, bytes) "
            "SELECT id, digest, first_time, sample_count, bytes FROM numbered ORDER BY digest "
            "ON CONFLICT DO NOTHING RETURNING encode(digest, 'hex')",
            {digestArray.c_str(), firstTimes.Done().c_str(), sampleCounts.Done().c_str(),
             bytesArray.c_str()},
            error);
    if (!added) {
        return false;
    }
    std::set<std::string> newDigests;
    for (int row = 0; row < PQntuples(added.get()); ++row) {
        newDigests.insert(PQgetvalue(added.get(), row, 0));
    }
    const Result frames = Run("SELECT f.id, f.bytes = i.bytes FROM unnest($1::bytea[], "
                              "$2::bytea[]) WITH ORDINALITY AS i(digest, bytes, ord) "
                              "JOIN frame f ON f.digest = i.digest ORDER BY i.ord",
                              {digestArray.c_str(), bytesArray.c_str()}, error);
    if (!frames || PQntuples(frames.get()) != static_cast<int>(batch.frames.size())) {
        if (frames) {
            error = name_ + ": a frame's row could not be found";
        }
        return false;
    }
    ArrayText times, sequences, raws, frameIds, received;
    std::uint64_t offered = 0;
    for (int row = 0; row < PQntuples(frames.get()); ++row) {
        const ArchiveFrame& frame = batch.frames[static_cast<std::size_t>(row)];
        if (std::strcmp(PQgetvalue(frames.get(), row, 1), "t") != 0) {
            error = name_ + ": two different frames have the same digest; nothing of this "
                            "batch was added";
            return false;
        }
        frameIds.Value(std::optional<std::int64_t>(std::atoll(PQgetvalue(frames.get(), row, 0))));
        received.Value(frame.receivedMs);
        // The first of a new frame's rows in the batch brings its samples.
        if (newDigests.erase(HexOf(frame.digest.data(), frame.digest.size())) == 0) {
            counts.samplesThere += frame.samples.size();
            continue;
        }
        ++counts.framesAdded;
        for (const ArchiveSample& sample : frame.samples) {
            times.Value(std::optional<std::int32_t>(sample.time));
            sequences.Value(std::optional<std::int32_t>(sample.sequence));
            raws.Value(std::optional<std::int64_t>(sample.raw));
            ++offered;
        }
    }
    if (offered > 0) {
        // Samples go in in key order, so that importers adding the same samples wait for each
        // other without deadlocking. A conflict is an added sample whose time had a sample before
        // it: all of a time's new samples but the first when the archive had none of that time.
        const Result samples = Run(
            "WITH input AS (SELECT * FROM unnest($1::integer[], $2::integer[], $3::bigint[]) "
            "  AS t(time, sequence, raw)), "
            "added AS (INSERT INTO sample(time, sequence, raw) SELECT DISTINCT time, sequence, "
            "  raw FROM input ORDER BY time, sequence, raw ON CONFLICT DO NOTHING RETURNING time) "
            "SELECT coalesce(sum(n), 0), coalesce(sum(n - CASE WHEN EXISTS (SELECT 1 FROM sample "
            "  s WHERE s.time = g.time) THEN 0 ELSE 1 END), 0) "
            "FROM (SELECT time, count(*) AS n FROM added GROUP BY time) g",
            {times.Done().c_str(), sequences.Done().c_str(), raws.Done().c_str()}, error);
        if (!samples) {
            return false;
        }
        const auto addedSamples =
            static_cast<std::uint64_t>(std::atoll(PQgetvalue(samples.get(), 0, 0)));
        counts.samplesAdded += addedSamples;
        counts.samplesThere += offered - addedSamples;
        counts.conflicts += static_cast<std::uint64_t>(std::atoll(PQgetvalue(samples.get(), 0, 1)));
    }
    const std::string imported = std::to_string(batch.importedMs);
    const Result receptions =
        Run("INSERT INTO reception(frame_id, station_id, received_ms, source_id, imported_ms) "
            "SELECT f, $3::bigint, r, $4::bigint, $5::bigint FROM unnest($1::bigint[], "
            "$2::bigint[]) WITH ORDINALITY AS t(f, r, ord) ORDER BY f, ord ON CONFLICT DO NOTHING",
            {frameIds.Done().c_str(), received.Done().c_str(), station->c_str(), source->c_str(),
             imported.c_str()},
            error);
    if (!receptions) {
        return false;
    }
    counts.receptions += static_cast<std::uint64_t>(std::atoll(PQcmdTuples(receptions.get())));
    return true;
}

bool PostgresqlArchive::ReadFrames(const FrameQuery& query,
                                   const std::function<bool(const StoredFrame&)>& frame,
                                   std::string& error) {
    const std::string from = std::to_string(std::int64_t{query.from} - kFrameSampleSpan);
    const std::string to = std::to_string(query.to);
    // A frame's first reception is the least id among its receptions, found through the index
    // that begins with the frame's id: "+ 0" keeps the planner from finding the least id by
    // walking the primary key instead, which it would do for each frame of a new archive's
    // tables (whose sizes it does not know yet): a time that grows with the square of the frames.
    if (!Send("SELECT f.id, f.bytes, r.received_ms, s.name FROM frame f "
              "JOIN reception r ON r.id = (SELECT min(r2.id + 0) FROM reception r2 "
              "  WHERE r2.frame_id = f.id AND ($3::text IS NULL OR r2.station_id = "
              "  (SELECT id FROM station WHERE call = $3::text))) "
              "JOIN source s ON s.id = r.source_id "
              "WHERE f.first_time BETWEEN $1::bigint AND $2::bigint "
              "ORDER BY f.first_time, f.id",
              {from.c_str(), to.c_str(), query.station ? query.station->c_str() : nullptr}, 1,
              error)) {
        return false;
    }
    // Row by row, so that a range of any size needs no more memory than a frame.
    PGconn* connection = connection_.get();
    if (PQsetSingleRowMode(connection) != 1) {
        return Fail(error, Trimmed(PQerrorMessage(connection)), false);
    }
    bool go = true;
    bool ok = true;
    for (;;) {
        PGresult* raw = nullptr;
        if (!Next(raw, error)) {
            return false;
        }
        if (raw == nullptr) {
            break;
        }
        const Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE && go) {
            StoredFrame stored;
            stored.id = BigEndian(PQgetvalue(raw, 0, 0), 8);
            stored.bytes = {reinterpret_cast<const std::uint8_t*>(PQgetvalue(raw, 0, 1)),
                            static_cast<std::size_t>(PQgetlength(raw, 0, 1))};
            if (!PQgetisnull(raw, 0, 2)) {
                stored.receivedMs = BigEndian(PQgetvalue(raw, 0, 2), 8);
            }
            stored.source = {PQgetvalue(raw, 0, 3),
                             static_cast<std::size_t>(PQgetlength(raw, 0, 3))};
            go = frame(stored);
            if (!go) {
                // The rest is not wanted: the server is asked to stop sending it.
                if (PGcancel* cancel = PQgetCancel(connection)) {
                    char ignored[256];
                    PQcancel(cancel, ignored, sizeof ignored);
                    PQfreeCancel(cancel);
                }
            }
        } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && go) {
            Fail(error, Trimmed(PQresultErrorMessage(raw)), false);
            ok = false;
        }
    }
    return ok;
}

bool PostgresqlArchive::TimeSpan(const std::optional<std::string>& station,
                                 std::optional<std::pair<std::int32_t, std::int32_t>>& span,
                                 std::string& error) {
    const Result result =
        station ? Run("SELECT min(f.first_time), max(f.first_time + 60 * (f.sample_count - 1)) "
                      "FROM frame f WHERE f.first_time IS NOT NULL AND EXISTS (SELECT 1 FROM "
                      "reception r JOIN station s ON s.id = r.station_id WHERE r.frame_id = f.id "
                      "AND s.call = $1)",
                      {station->c_str()}, error)
                : Run("SELECT min(time), max(time) FROM sample", {}, error);
    if (!result) {
        return false;
    }
    span.reset();
    if (!PQgetisnull(result.get(), 0, 0)) {
        span.emplace(std::atoi(PQgetvalue(result.get(), 0, 0)),
                     std::atoi(PQgetvalue(result.get(), 0, 1)));
    }
    return true;
}

} // namespace

std::unique_ptr<ArchiveStore> OpenPostgresqlArchive(const std::string& location, std::string& error,
                                                    const ArchiveAccess& access) {
    auto archive = std::make_unique<PostgresqlArchive>(location, access.stopDescriptor);
    if (!archive->Open(error)) {
        return nullptr;
    }
    return archive;
}

} // namespace tarvolin
