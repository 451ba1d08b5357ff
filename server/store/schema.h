// Creates and migrates the service's database schema: the same numbered steps on SQLite (PRAGMA
// user_version counts them) and on PostgreSQL (a one-row schema_version table does).
#pragma once

#include "store/db.h"

namespace orvella {

// Applies every migration the file has not seen yet, each in its own transaction.
void migrate(Db& db);
// Applies the migrations up to step `version` only (tests build older databases with it).
void migrate_to(Db& db, int version);
int schema_version(Db& db);

}  // namespace orvella
