// The ledger of applied offline segments: what makes a repeated sync harmless, and the one
// exception that keeps a stop from being lost.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/entries.h"
#include "domain/offline_sync.h"

namespace orvella {

class Db;

// A device's journal as it arrives: what it closed, what still runs on it, and the client ids of
// segments too malformed to apply (answered as applied so that the journal drains).
struct OfflineJournal {
    std::vector<OfflineSegment> closed;
    std::optional<OfflineSegment> open;  // end is always empty
    std::vector<std::string> discarded;
};

// What the ledger holds for one applied client id.
struct LedgerRecord {
    // The entry the segment became, kept only while it was applied open.
    std::optional<std::int64_t> open_entry_id;
};

struct LedgerCheck {
    // Segments answered as applied again without changing anything.
    std::set<std::string> applied_before;
    // The journal's segments in order (closed ones, then the open one). A segment applied while
    // open that comes back closed names the entry it became in `server_id`, so that its end is
    // applied to that entry once.
    std::vector<OfflineSegment> segments;
};

// `ledger`: the records of the journal's client ids. `entry_of`: the user's entry with that id
// as it is now, if it still exists. A reopened segment only reaches its entry while that entry is
// still the one the segment started (same activity, same start); one deleted or reshaped
// elsewhere meanwhile is left as it is.
LedgerCheck check_ledger(const OfflineJournal& journal,
                         const std::map<std::string, LedgerRecord>& ledger,
                         const std::function<std::optional<EntrySpan>(std::int64_t)>& entry_of);

// The records to write for what a plan applied: the open segment keeps the entry it became
// (`stored_ids` maps the plan's negative ids to stored ones); any other segment has none.
std::unordered_map<std::string, LedgerRecord> ledger_updates(
    const OfflineJournal& journal, const SyncPlan& plan,
    const std::map<std::int64_t, std::int64_t>& stored_ids);

struct OfflineSyncResult {
    // Every client id applied: new, dropped or repeated.
    std::vector<std::string> applied;
    bool changed = false;
    std::optional<EntryRow> running;
};

// Applies a journal to the user's entries and ledger in one transaction.
OfflineSyncResult sync_offline(Db& db, std::int64_t user_id, const OfflineJournal& journal,
                               Millis now);

}  // namespace orvella
