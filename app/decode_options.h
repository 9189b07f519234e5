#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin {

struct DecodeOptions {
    bool csv = false;
    bool hex = false;
    std::optional<std::int32_t> tlmRecord;
    bool quiet = false;
    bool merge = false;     // leave out samples and frames that an earlier log held already
    bool jsonl = false;     // the records as JSON Lines on standard output
    std::string limitsFile; // every record checked against the limits it holds; empty: none
    // Forwarding frames with a known reception time to a telemetry server.
    std::string forwardUrl; // empty: no forwarding
    std::string callsign, latitude, longitude;
    std::string noradId = "99999"; // the catalogue's placeholder until the satellite has its own
    bool dryRun = false;           // print the requests instead of sending them
    std::string passwordFile;      // holds the server's password, kept off the command line
    // A live session instead of logs: a KISS TCP server ("HOST:PORT") or a serial TNC
    // ("DEVICE[:BAUD]"), the log to record it in, and whether to end with the first connection.
    std::string kissTcp;
    std::string kissSerial;
    std::string record;
    bool once = false;
    // The mission's archive: the logs are added to it, or, without logs, a range is read from it.
    std::string archive; // a SQLite file or a postgresql:// address; empty: none
    std::string station; // who received the logs, or whose receptions a range reads
    std::string from, to;
    bool coverage = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> logs;

    bool Live() const { return !kissTcp.empty() || !kissSerial.empty(); }
};

// Whether the options given go with the archive, and which one does not; empty when all do.
std::string ArchiveUsageProblem(const DecodeOptions& options);

// Where the forwarding password can be given without showing it on the command line.
inline constexpr const char* kForwardPasswordVariable = "TARVOLIN_FORWARD_PASSWORD";

// Parses the command line (without the program name); empty on bad usage, with the reason.
std::optional<DecodeOptions> ParseDecodeOptions(const std::vector<std::string>& args,
                                                std::string& error);

// Puts the password (percent-encoded) into the address of --forward, in memory only. Nothing to
// do without --forward or with an empty password; false with the reason (which never shows the
// password) when the address holds a password of its own.
bool InsertForwardPassword(DecodeOptions& options, const std::string& password, std::string& error);

// Whether the address holds a password of its own (which ps shows to every local user).
bool AddressHoldsPassword(const std::string& url);

// The password that --password-file names: the file's first line, without its line end. Empty,
// with the reason, when the file cannot be read or holds no password.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);

// The server's password for --forward, from TARVOLIN_FORWARD_PASSWORD (environmentPassword,
// null when unset) or --password-file, put into the address; false with the reason (which never
// shows the password) when both are given, the file cannot be read, or the address holds a
// password of its own.
bool TakeForwardPassword(DecodeOptions& options, const char* environmentPassword,
                         std::string& error);

} // namespace tarvolin
