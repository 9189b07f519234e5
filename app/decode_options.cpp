#include "app/decode_options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tarvolin {
namespace {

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
    return std::nullopt;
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
    const auto authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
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
    if (url.find(':', authority) < at) {
        error = std::string(kForwardPasswordVariable) +
                " is set, but the address of --forward holds a password of its own: give the "
                "password one way";
        return false;
    }
    withPassword(at, true);
    return true;
}

std::optional<DecodeOptions> ParseDecodeOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    DecodeOptions options;
    bool onlyLogs = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyLogs || arg.empty() || arg[0] != '-' || arg == "-") {
            if (arg.empty()) {
                error = "a LOG must not be an empty name";
                return std::nullopt;
            }
            options.logs.push_back(arg);
        } else if (arg == "--") {
            onlyLogs = true;
        } else if (arg == "--csv") {
            options.csv = true;
        } else if (arg == "--hex") {
            options.hex = true;
        } else if (const auto field = ValueOption(arg, options)) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            **field = args[++i];
            if ((*field)->empty()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--once") {
            options.once = true;
        } else if (arg == "--merge") {
            options.merge = true;
        } else if (arg == "--jsonl") {
            options.jsonl = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--tlm" || arg.starts_with("--tlm=")) {
            std::string value;
            if (arg == "--tlm") {
                if (i + 1 >= args.size()) {
                    error = "--tlm needs a record number";
                    return std::nullopt;
                }
                value = args[++i];
            } else {
                value = arg.substr(6);
            }
            options.tlmRecord = RecordNumber(value);
            if (!options.tlmRecord) {
                error = "--tlm needs a record number from 1 up, not \"" + value + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (!options.forwardUrl.empty()) {
        if (!options.forwardUrl.starts_with("http://") &&
            !options.forwardUrl.starts_with("https://")) {
            error = "--forward needs an http:// or https:// address";
            return std::nullopt;
        }
        if (options.callsign.empty() || options.latitude.empty() || options.longitude.empty()) {
            error = "--forward needs --callsign, --lat and --lon";
            return std::nullopt;
        }
    } else if (options.dryRun) {
        error = "--dry-run goes with --forward";
        return std::nullopt;
    }
    if (!options.kissTcp.empty() && !options.kissSerial.empty()) {
        error = "--kiss-tcp and --kiss-serial go one at a time";
        return std::nullopt;
    }
    if (options.Live() && !options.logs.empty()) {
        error = "a live session reads no LOG (--record names the log it writes)";
        return std::nullopt;
    }
    if (!options.Live() && (!options.record.empty() || options.once)) {
        error = std::string(options.once ? "--once" : "--record") +
                " goes with --kiss-tcp or --kiss-serial";
        return std::nullopt;
    }
    if (options.logs.empty() && !options.Live() && !options.help && !options.version) {
        error = "no LOG given";
        return std::nullopt;
    }
    return options;
}

} // namespace tarvolin
