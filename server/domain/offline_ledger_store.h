// The offline-sync ledger as stored (offline_sync_ledger): one row per applied client id of a
// user, with the entry an open segment became as a small JSON image. Its SQL lives in
// offline_ledger_store.cpp alone; the rules over it are in offline_ledger.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/offline_ledger.h"

namespace orvella {

class Db;

// The records of the given client ids that the user's ledger holds.
std::map<std::string, LedgerRecord> read_ledger(Db& db, std::int64_t user_id,
                                                const std::vector<const std::string*>& ids);

// One client id to record, with the entry its open segment became, if any.
struct LedgerRow {
    const std::string* client_id;
    std::optional<std::int64_t> open_entry_id;
};

// What a row does to a record the ledger already holds for its client id.
enum class LedgerWrite { KeepExisting, Replace };

// Records the rows (of unique client ids) as applied at `now`.
void write_ledger(Db& db, std::int64_t user_id, const std::vector<LedgerRow>& rows, Millis now,
                  LedgerWrite mode);

}  // namespace orvella
