#include "domain/health.h"

#include "store/db.h"
#include "store/schema.h"

namespace orvella {

int store_schema_version(Db& db) { return schema_version(db); }

std::optional<std::string> readiness_problem(Db& db, int expected_schema_version) {
    int version = 0;
    try {
        if (db.query_value<std::int64_t>("SELECT 1") != 1) return "store did not answer";
        version = schema_version(db);
    } catch (const std::exception&) {
        return "store unavailable";
    }
    // Another instance of a newer release migrated the shared database past this binary.
    if (version != expected_schema_version)
        return "schema version " + std::to_string(version) + ", this service expects " +
               std::to_string(expected_schema_version);
    return std::nullopt;
}

}  // namespace orvella
