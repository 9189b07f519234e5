/*
 * Holds the archive code that is the same for both backends: summing import counts, choosing
 * SQLite or PostgreSQL by the location's scheme, deriving the export file stem, and keeping server
 * passwords out of messages. PasswordSpans finds the byte ranges that passwords occupy.
 * LocationForMessages masks those ranges, LocationHoldsPassword tests them, and
 * WithoutLocationPassword scrubs a message of the location and of every spelling of each password.
 */
#include "archive/archive_store.h"

#include "archive/sqlite_archive.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#ifdef TARVOLIN_ARCHIVE_POSTGRESQL
#include "archive/postgresql_archive.h"
#endif

namespace tarvolin {

ImportCounts& ImportCounts::operator+=(const ImportCounts& other) {
    samplesAdded += other.samplesAdded;
    samplesThere += other.samplesThere;
    conflicts += other.conflicts;
    framesAdded += other.framesAdded;
    receptions += other.receptions;
    return *this;
}

bool IsServerLocation(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

namespace {

// Where the passwords of a server address lie: the user information's, from the first ":" to the
// "@" before the host (the last one before the path, so that one in the password is covered, and
// a "#" or "?" in it too, as the server's library reads it), and each "password=" parameter's
// value, up to the next "&".
std::vector<std::pair<std::size_t, std::size_t>> PasswordSpans(std::string_view location) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (!IsServerLocation(location)) {
        return spans;
    }
    // IsServerLocation has already matched a scheme ending in "://", so find cannot return npos
    // here.
    const std::size_t authority = location.find("://") + 3;
    const std::size_t path = std::min(location.find('/', authority), location.size());
    const std::size_t at = location.rfind('@', path == 0 ? 0 : path - 1);
    if (at != std::string_view::npos && at >= authority) {
        const std::size_t colon = location.find(':', authority);
        // A colon that is missing, or that comes after the '@', means the user information holds
        // only a user name, so no span is added.
        if (colon < at) {
            spans.emplace_back(colon + 1, at);
        }
    }
    // Parameters are searched only after the user information, so a "password=" inside a password
    // is not read as a parameter.
    const std::size_t searchFrom = at != std::string_view::npos && at >= authority ? at : authority;
    for (std::size_t key = location.find("password=", searchFrom); key != std::string_view::npos;
         key = location.find("password=", key + 1)) {
        // The match counts only right after '?' or '&', so "oldpassword=" is skipped. key is at
        // least the authority's start, so key - 1 is in range.
        if (location[key - 1] != '?' && location[key - 1] != '&') {
            continue;
        }
        const std::size_t valueStart = key + 9;
        spans.emplace_back(valueStart, std::min(location.find('&', valueStart), location.size()));
    }
    return spans;
}

// The value of one hex digit in either case, or -1 for any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two hex digits follow. For example, "a%2Fb" gives "a/b",
        // while a trailing "50%" stays as written.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// Keeps letters, digits and the characters - . _ ~ as they are, and writes every other byte as %
// and two hex digits in the case asked for. For example, '/' becomes %2F or %2f.
std::string PercentEncoded(std::string_view text, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded.push_back(c);
        } else {
            encoded += {'%', digits[byte >> 4], digits[byte & 0x0F]};
        }
    }
    return encoded;
}

void ReplaceAll(std::string& text, std::string_view form, std::string_view by) {
    // The search resumes after the inserted text, so a replacement that contains form is not
    // matched again.
    for (std::size_t at = text.find(form); at != std::string::npos;
         at = text.find(form, at + by.size())) {
        text.replace(at, form.size(), by);
    }
}

} // namespace

std::string LocationForMessages(std::string_view location) {
    std::string shown(location);
    const auto spans = PasswordSpans(location);
    // From the last, so that the places before stay where they are.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        shown.replace(span->first, span->second - span->first, "***");
    }
    return shown;
}

bool LocationHoldsPassword(std::string_view location) {
    const auto spans = PasswordSpans(location);
    // An empty password, as in "u:@host", gives a zero-length span and does not count.
    return std::any_of(spans.begin(), spans.end(),
                       [](const auto& span) { return span.second > span.first; });
}

std::string WithoutLocationPassword(std::string text, std::string_view location) {
    std::vector<std::string> forms;
    for (const auto& [first, end] : PasswordSpans(location)) {
        const std::string_view written = location.substr(first, end - first);
        const std::string decoded = PercentDecoded(written);
        // For example, a written "a%2fb" adds "a%2fb", "a/b", "a%2Fb" and "a%2fb" again; the
        // duplicate is harmless.
        for (std::string form : {std::string(written), decoded, PercentEncoded(decoded, true),
                                 PercentEncoded(decoded, false)}) {
            if (!form.empty()) {
                forms.push_back(std::move(form));
            }
        }
    }
    // Without a password there is nothing to hide, and the text comes back unchanged.
    if (forms.empty()) {
        return text;
    }
    // A message that quotes the whole location then shows it as LocationForMessages does, with the
    // rest of the address still readable.
    ReplaceAll(text, location, LocationForMessages(location));
    // Longest first: a shorter form inside a longer one would leave the rest of it behind.
    std::sort(forms.begin(), forms.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& form : forms) {
        ReplaceAll(text, form, "***");
    }
    return text;
}

std::string ArchiveExportStem(std::string_view location) {
    std::string_view name;
    if (IsServerLocation(location)) {
        const std::size_t authority = location.find("://") + 3;
        const std::size_t slash = location.find('/', authority);
        if (slash != std::string_view::npos) {
            name = location.substr(slash + 1);
            name = name.substr(0, name.find_first_of("?#"));
        }
    } else {
        const std::size_t slash = location.find_last_of("/\\");
        name = slash == std::string_view::npos ? location : location.substr(slash + 1);
        // For "C:\logs\run.2.db" this gives "run", and for ".hidden" it gives an empty name.
        name = name.substr(0, name.find('.'));
    }
    // A name that could leave the current folder or hide is not taken.
    if (name.empty() || name.find_first_of("/\\%") != std::string_view::npos) {
        return "archive";
    }
    return std::string(name);
}

std::unique_ptr<ArchiveStore> OpenArchive(const std::string& location, std::string& error,
                                          const ArchiveAccess& access) {
    // Only the scheme decides. Any other text, including a relative path, opens as a SQLite file.
    if (IsServerLocation(location)) {
#ifdef TARVOLIN_ARCHIVE_POSTGRESQL
        return OpenPostgresqlArchive(location, error, access);
#else
        error = "a PostgreSQL archive is not available in this build";
        return nullptr;
#endif
    }
    return OpenSqliteArchive(location, error, access);
}

} // namespace tarvolin
