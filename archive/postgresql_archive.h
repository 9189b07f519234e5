#pragma once

#include "archive/archive_store.h"

#include <memory>
#include <string>

namespace tarvolin {

// The archive on a PostgreSQL server (a postgresql:// connection string; libpq takes the
// password from PGPASSWORD or ~/.pgpass). Stations on many machines import at once: each batch
// is a transaction whose rows go in with ON CONFLICT DO NOTHING, and a batch that two importers
// deadlocked over is tried again.
std::unique_ptr<ArchiveStore> OpenPostgresqlArchive(const std::string& location,
                                                    std::string& error);

} // namespace tarvolin
