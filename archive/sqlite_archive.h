#pragma once

#include "archive/archive_store.h"

#include <memory>
#include <string>

namespace tarvolin {

// The archive in a SQLite file: write-ahead log and a busy timeout, so that several importers on
// one machine take turns, each batch a transaction of its own.
std::unique_ptr<ArchiveStore> OpenSqliteArchive(const std::string& path, std::string& error,
                                                const ArchiveAccess& access);

} // namespace tarvolin
