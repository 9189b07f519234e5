/*
 * Turns the tool's command-line arguments into DecodeOptions and checks them, and puts the
 * forwarding password into the --forward address. ParseDecodeOptions goes through the arguments
 * once, sorting each into a LOG, a flag from kFlagOptions, an option that takes the next argument,
 * or --tlm. It then has UsageProblem check the options taken together: forwarding first, then the
 * KISS link, live session against LOGs, and the archive. TakeForwardPassword is a separate step
 * run on parsed options: it picks the password from the environment or from --password-file, and
 * InsertForwardPassword splices it percent-encoded into forwardUrl. Every failure returns nullopt
 * or false and puts its reason in the error string.
 */
#include "app/decode_options.h"

#include "app/forward_address.h"

#include "core/station_values.h"

#include "platform/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>

namespace tarvolin {
namespace {

// Accepts only a whole decimal number of 1 or more that fits int32. For example, "3x" stops at 'x'
// and "0" is below 1, so both give nullopt; "" fails from_chars itself.
std::optional<std::int32_t> RecordNumber(const std::string& text) {
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

// The field that an option with a value sets, if arg is one.
std::optional<std::string*> ValueOption(const std::string& arg, DecodeOptions& options) {
    if (arg == "--forward") {
        return &options.forwardUrl;
    }
    if (arg == "--callsign") {
        return &options.callsign;
    }
    if (arg == "--lat") {
        return &options.latitude;
    }
    if (arg == "--lon") {
        return &options.longitude;
    }
    if (arg == "--norad") {
        return &options.noradId;
    }
    if (arg == "--kiss-tcp") {
        return &options.kissTcp;
    }
    if (arg == "--kiss-serial") {
        return &options.kissSerial;
    }
    if (arg == "--record") {
        return &options.record;
    }
    if (arg == "--password-file") {
        return &options.passwordFile;
    }
    if (arg == "--limits") {
        return &options.limitsFile;
    }
    if (arg == "--archive") {
        return &options.archive;
    }
    if (arg == "--station") {
        return &options.station;
    }
    if (arg == "--from") {
        return &options.from;
    }
    if (arg == "--to") {
        return &options.to;
    }
    // Not an option with a value: the caller then tries --tlm and otherwise reports an unknown
    // option.
    return std::nullopt;
}

// Names the option behind a field in usage messages; "" is reached only for a value outside the
// four enumerators.
const char* StationOption(StationField field) {
    switch (field) {
    case StationField::Callsign:
        return "--callsign";
    case StationField::Latitude:
        return "--lat";
    case StationField::Longitude:
        return "--lon";
    case StationField::NoradId:
        return "--norad";
    }
    return "";
}

// NoradId breaks out to the final return, so every path returns a reference to a member, including
// a value outside the enum.
const std::string& ValueOfField(const DecodeOptions& options, StationField field) {
    switch (field) {
    case StationField::Callsign:
        return options.callsign;
    case StationField::Latitude:
        return options.latitude;
    case StationField::Longitude:
        return options.longitude;
    case StationField::NoradId:
        break;
    }
    return options.noradId;
}

// The bytes of text that may stand in a URL's user information as they are; the rest as %XX.
std::string PercentEncoded(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            encoded.push_back(c);
        } else {
            char hex[4];
            // "%%%02X" writes '%' and two upper-case hex digits plus the terminating NUL, 4 bytes,
            // so hex[4] fits; ' ' becomes "%20" and '@' becomes "%40".
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            encoded += hex;
        }
    }
    return encoded;
}

} // namespace

bool InsertForwardPassword(DecodeOptions& options, const std::string& password,
                           std::string& error) {
    if (options.forwardUrl.empty() || password.empty()) {
        return true;
    }
    std::string& url = options.forwardUrl;
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        error = "--forward needs an http:// or https:// address";
        return false;
    }
    const auto authority = scheme + 3;
    // The authority runs from just after "://" to the first '/', '?' or '#', or to the end of the
    // address.
    const auto authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
    // Searches backwards from the authority's end, so the last '@' before the path is the one that
    // ends the user information. If the authority is empty, the search can reach before the
    // scheme, which the check below catches.
    const auto at = url.rfind('@', authorityEnd - 1);
    // Put together piece by piece: GCC 12 at -O3 takes an insert of ":" + text for an overlap.
    const auto withPassword = [&url, &password](std::size_t place, bool userNamed) {
        std::string result = url.substr(0, place);
        result += ':';
        result += PercentEncoded(password);
        if (!userNamed) {
            result += '@';
        }
        result.append(url, place, std::string::npos);
        url = std::move(result);
    };
    if (at == std::string::npos || at < authority) {
        withPassword(authority, false); // no user name
        return true;
    }
    // A ':' between the authority's start and the '@' means the user information already has a
    // password; find returns npos (above any at) when there is none.
    if (url.find(':', authority) < at) {
        error = std::string(kForwardPasswordVariable) +
                " is set, but the address of --forward holds a password of its own: give the "
                "password one way";
        return false;
    }
    withPassword(at, true);
    return true;
}

bool AddressHoldsPassword(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return false;
    }
    const auto at = url.find('@', scheme + 3);
    const auto colon = url.find(':', scheme + 3);
    // colon > at also covers colon == npos: with no ':' before the first '@' there is no password.
    if (at == std::string::npos || colon > at) {
        return false;
    }
    // "host:8080/path?by=me@home" has a port, not a password.
    const auto portEnd = url.find_first_of("/?#", colon + 1);
    const bool port =
        portEnd < at && std::all_of(url.begin() + static_cast<std::ptrdiff_t>(colon + 1),
                                    url.begin() + static_cast<std::ptrdiff_t>(portEnd),
                                    [](char c) { return c >= '0' && c <= '9'; });
    return !port;
}

std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error) {
    // A password is a short line: only so much is read, so that a device or a FIFO that never
    // ends (/dev/zero) cannot keep the tool reading.
    constexpr std::size_t kMostBytes = 4096;
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    // The buffer is sized to the limit up front; gcount then trims it to the bytes actually read.
    std::string start(kMostBytes, '\0');
    if (file) {
        file.read(start.data(), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(file.gcount()));
    }
    // A short read sets both eof and fail; fail without eof, including a file that did not open,
    // is a real error reported through errno.
    if (!file && !file.eof()) {
        error = "--password-file " + path + " could not be read: " + std::strerror(errno);
        return std::nullopt;
    }
    if (start.empty()) {
        error = "--password-file " + path + " could not be read: it is empty";
        return std::nullopt;
    }
    const std::size_t lineEnd = start.find('\n');
    // A full 4096 bytes without '\n' is refused, even a file exactly that long. A shorter file
    // without a line end is taken whole, because substr with npos runs to the end.
    if (lineEnd == std::string::npos && start.size() == kMostBytes) {
        error = "--password-file " + path + " is not a password file: its first line is longer " +
                "than " + std::to_string(kMostBytes) + " bytes";
        return std::nullopt;
    }
    std::string password = start.substr(0, lineEnd);
    // Drops the '\r' of a CRLF line end, so a file written with one still gives the bare password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    // A file that starts with a line end, or with "\r\n", has an empty first line.
    if (password.empty()) {
        error = "--password-file " + path + " holds no password on its first line";
        return std::nullopt;
    }
    return password;
}

bool TakeForwardPassword(DecodeOptions& options, const char* environmentPassword,
                         std::string& error) {
    if (options.passwordFile.empty()) {
        // Without a file, an environment password is used if set; an empty one leaves the address
        // unchanged, because InsertForwardPassword does nothing for an empty password.
        return environmentPassword == nullptr ||
               InsertForwardPassword(options, environmentPassword, error);
    }
    // Only a non-empty environment password conflicts with the file; an empty one is ignored.
    if (environmentPassword != nullptr && *environmentPassword != '\0') {
        error = std::string(kForwardPasswordVariable) +
                " is set and --password-file is given: give the password one way";
        return false;
    }
    const auto password = ReadPasswordFile(options.passwordFile, error);
    if (!password) {
        return false;
    }
    if (!InsertForwardPassword(options, *password, error)) {
        // InsertForwardPassword's own conflict message names the environment variable, so the
        // reason is replaced with one that names --password-file.
        error = "--password-file is given, but the address of --forward holds a password of its "
                "own: give the password one way";
        return false;
    }
    return true;
}

// Three cases: without --archive, the archive-only options are refused; with a live session only
// --station may join it; with LOGs the archive is written and range and output options are
// refused. Within each case the first option given in list order is reported.
std::string ArchiveUsageProblem(const DecodeOptions& options) {
    if (options.archive.empty()) {
        for (const auto& [given, name] : {std::pair{!options.station.empty(), "--station"},
                                          {!options.from.empty(), "--from"},
                                          {!options.to.empty(), "--to"},
                                          {options.coverage, "--coverage"}}) {
            if (given) {
                return std::string(name) + " goes with --archive";
            }
        }
        return {};
    }
    if (options.Live()) {
        // A live session adds its frames as they arrive; a range is read without one.
        for (const auto& [given, name] : {std::pair{!options.from.empty(), "--from"},
                                          {!options.to.empty(), "--to"},
                                          {options.coverage, "--coverage"}}) {
            if (given) {
                return std::string(name) + " reads a range of the archive, not a live session";
            }
        }
        return {};
    }
    // Applies both to adding LOGs and to reading a range, since live sessions have already
    // returned.
    if (!options.forwardUrl.empty() || options.merge) {
        return std::string(options.merge ? "--merge" : "--forward") + " does not go with --archive";
    }
    if (options.logs.empty()) {
        return {};
    }
    // Adding logs writes the archive only; a range read writes the files.
    for (const auto& [given, name] : {std::pair{!options.from.empty(), "--from"},
                                      {!options.to.empty(), "--to"},
                                      {options.coverage, "--coverage"},
                                      {options.csv, "--csv"},
                                      {options.hex, "--hex"},
                                      {options.tlmRecord.has_value(), "--tlm"},
                                      {options.jsonl, "--jsonl"},
                                      {!options.limitsFile.empty(), "--limits"}}) {
        if (given) {
            return std::string(name) + " reads a range of the archive and takes no LOG";
        }
    }
    return {};
}

namespace {

// The options that only switch something on, with their short forms.
struct FlagOption {
    std::string_view name;
    std::string_view shortName;
    bool DecodeOptions::*field;
};
// FlagField scans this table in order; an empty shortName means the flag has no short form.
constexpr FlagOption kFlagOptions[] = {
    {"--csv", {}, &DecodeOptions::csv},           {"--hex", {}, &DecodeOptions::hex},
    {"--dry-run", {}, &DecodeOptions::dryRun},    {"--once", {}, &DecodeOptions::once},
    {"--coverage", {}, &DecodeOptions::coverage}, {"--merge", {}, &DecodeOptions::merge},
    {"--jsonl", {}, &DecodeOptions::jsonl},       {"--quiet", "-q", &DecodeOptions::quiet},
    {"--help", "-h", &DecodeOptions::help},       {"--version", {}, &DecodeOptions::version},
};

bool* FlagField(const std::string& arg, DecodeOptions& options) {
    for (const FlagOption& flag : kFlagOptions) {
        if (arg == flag.name || (!flag.shortName.empty() && arg == flag.shortName)) {
            return &(options.*flag.field);
        }
    }
    return nullptr;
}

// --tlm N or --tlm=N, at args[i] (i moves past the value): false, with the reason, when it names
// no record.
bool TakeTlmOption(const std::vector<std::string>& args, std::size_t& i, DecodeOptions& options,
                   std::string& error) {
    const std::string& arg = args[i];
    std::string value;
    if (arg == "--tlm") {
        if (i + 1 >= args.size()) {
            error = "--tlm needs a record number";
            return false;
        }
        // The next argument is taken even if it starts with '-', and is then refused as not being
        // a record number.
        value = args[++i];
    } else {
        // Skips the six characters of "--tlm="; a bare "--tlm=" leaves "" and fails in
        // RecordNumber.
        value = arg.substr(6);
    }
    options.tlmRecord = RecordNumber(value);
    if (!options.tlmRecord) {
        error = "--tlm needs a record number from 1 up, not \"" + value + "\"";
        return false;
    }
    return true;
}

// What is wrong with the forwarding options taken together; empty when nothing is.
std::string ForwardingUsageProblem(const DecodeOptions& options) {
    if (options.forwardUrl.empty()) {
        if (options.dryRun || !options.passwordFile.empty()) {
            return std::string(options.dryRun ? "--dry-run" : "--password-file") +
                   " goes with --forward";
        }
        return {};
    }
    // The address shape is checked before the station values, so a bad address is reported even
    // when --callsign is missing.
    if (std::string problem = ForwardAddressProblem(options.forwardUrl); !problem.empty()) {
        return problem;
    }
    if (options.callsign.empty() || options.latitude.empty() || options.longitude.empty()) {
        return "--forward needs --callsign, --lat and --lon";
    }
    // CheckStationValues names the first bad field; the message shows the option and the value
    // that was given for it.
    if (const auto problem = CheckStationValues(options.callsign, options.latitude,
                                                options.longitude, options.noradId)) {
        return std::string(StationOption(problem->field)) + " needs " + problem->need + ", not \"" +
               ValueOfField(options, problem->field) + "\"";
    }
    return {};
}

// What is wrong with the options taken together; empty when nothing is.
std::string UsageProblem(const DecodeOptions& options) {
    // Checks run in a fixed order and the first problem wins: forwarding, then the link, then live
    // against LOGs, then the archive.
    if (std::string problem = ForwardingUsageProblem(options); !problem.empty()) {
        return problem;
    }
    if (!options.kissTcp.empty() && !options.kissSerial.empty()) {
        return "--kiss-tcp and --kiss-serial go one at a time";
    }
    if (options.Live() && !options.logs.empty()) {
        return "a live session reads no LOG (--record names the log it writes)";
    }
    if (!options.Live() && (!options.record.empty() || options.once)) {
        return std::string(options.once ? "--once" : "--record") +
               " goes with --kiss-tcp or --kiss-serial";
    }
    if (std::string problem = ArchiveUsageProblem(options); !problem.empty()) {
        return problem;
    }
    // --help or --version lets an otherwise empty command line through; --archive without LOGs
    // reads a range.
    if (options.logs.empty() && !options.Live() && !options.help && !options.version &&
        options.archive.empty()) {
        return "no LOG given";
    }
    return {};
}

} // namespace

std::optional<DecodeOptions> ParseDecodeOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    DecodeOptions options;
    bool onlyLogs = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--", every argument is a LOG, even one starting with '-'; a lone "-" is also
        // taken as a LOG name.
        if (onlyLogs || arg.empty() || arg[0] != '-' || arg == "-") {
            if (arg.empty()) {
                error = "a LOG must not be an empty name";
                return std::nullopt;
            }
            options.logs.push_back(arg);
        } else if (arg == "--") {
            onlyLogs = true;
        } else if (bool* flag = FlagField(arg, options)) {
            *flag = true;
        } else if (const auto field = ValueOption(arg, options)) {
            // A value starting with '-' is accepted, as in "--lat -33.9"; only a missing or empty
            // value is refused. Repeating an option keeps its last value.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            **field = args[++i];
        } else if (arg == "--tlm" || arg.starts_with("--tlm=")) {
            if (!TakeTlmOption(args, i, options, error)) {
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // On success UsageProblem leaves error empty, so the caller gets no leftover reason.
    error = UsageProblem(options);
    if (!error.empty()) {
        return std::nullopt;
    }
    return options;
}

} // namespace tarvolin
