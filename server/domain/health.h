// Whether this instance can serve requests, for a proxy or an orchestrator deciding where to send
// traffic: the store answers, and its schema is the one this binary was built for.
#pragma once

#include <optional>
#include <string>

namespace orvella {

class Db;

// The schema version the store holds right now (read once at start-up, after migrating, it is
// the version this binary expects).
int store_schema_version(Db& db);

// nullopt when the store answers a trivial query and holds the expected schema version;
// otherwise a short reason fit to show to a probe (no connection details, no secrets).
std::optional<std::string> readiness_problem(Db& db, int expected_schema_version);

}  // namespace orvella
