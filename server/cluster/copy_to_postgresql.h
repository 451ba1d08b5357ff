// Moves a one-machine service's SQLite database into PostgreSQL, for running several instances:
// every table copied in one PostgreSQL transaction, ids kept, identity sequences moved past every
// id ever handed out (deleted rows' included).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvella {

class Db;

struct CopyReport {
    int schema_version = 0;
    std::vector<std::pair<std::string, std::int64_t>> rows;  // per table, in the order copied
};

// Copies everything in `source` (SQLite) into `target` (PostgreSQL). Both are first migrated to
// this binary's schema. Refuses a target that holds any row, and rolls everything back when a
// table's row count differs after the copy. Throws std::runtime_error with the reason.
CopyReport copy_sqlite_to_postgresql(Db& source, Db& target);

// `orvella-server migrate-to-postgresql --data-dir DIR --database URL`: answers the exit status.
int migrate_to_postgresql_command(int argc, char** argv);

}  // namespace orvella
