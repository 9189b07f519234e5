#pragma once

#include "archive/archive_store.h"

#include <memory>
#include <string>

namespace tarvolin {

// The archive on a PostgreSQL server (a postgresql:// connection string; libpq takes the
// password from PGPASSWORD or ~/.pgpass). Stations on many machines import at once: each batch
// is a transaction whose rows go in with ON CONFLICT DO NOTHING, and a batch that two importers
// deadlocked over is tried again. A server that does not answer the connection within 10 s (or
// the address's connect_timeout), a lock held for 60 s, a statement of a batch that runs for
// 5 minutes and a server silent for 5.5 minutes in the middle of a statement end the call with the
// reason.
std::unique_ptr<ArchiveStore> OpenPostgresqlArchive(const std::string& location, std::string& error,
                                                    const ArchiveAccess& access);

} // namespace tarvolin
