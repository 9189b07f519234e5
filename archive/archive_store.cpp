#include "archive/archive_store.h"

#include "archive/sqlite_archive.h"

#include <algorithm>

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

std::string LocationForMessages(std::string_view location) {
    std::string shown(location);
    if (!IsServerLocation(location)) {
        return shown;
    }
    const std::size_t authority = shown.find("://") + 3;
    const std::size_t authorityEnd = std::min(shown.find_first_of("/?#", authority), shown.size());
    const std::size_t at = shown.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = shown.find(':', authority);
        if (colon < at) {
            shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    for (std::size_t at2 = shown.find("password=", authority); at2 != std::string::npos;
         at2 = shown.find("password=", at2 + 1)) {
        if (at2 > 0 && shown[at2 - 1] != '?' && shown[at2 - 1] != '&') {
            continue;
        }
        const std::size_t valueStart = at2 + 9;
        const std::size_t valueEnd = std::min(shown.find_first_of("&#", valueStart), shown.size());
        shown.replace(valueStart, valueEnd - valueStart, "***");
    }
    return shown;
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
        name = name.substr(0, name.find('.'));
    }
    // A name that could leave the current folder or hide is not taken.
    if (name.empty() || name.find_first_of("/\\%") != std::string_view::npos) {
        return "archive";
    }
    return std::string(name);
}

std::unique_ptr<ArchiveStore> OpenArchive(const std::string& location, std::string& error) {
    if (IsServerLocation(location)) {
#ifdef TARVOLIN_ARCHIVE_POSTGRESQL
        return OpenPostgresqlArchive(location, error);
#else
        error = "a PostgreSQL archive is not available in this build";
        return nullptr;
#endif
    }
    return OpenSqliteArchive(location, error);
}

} // namespace tarvolin
