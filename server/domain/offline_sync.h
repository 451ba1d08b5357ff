// Merges the segments a device recorded offline into the user's entries.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/day_editing.h"

namespace orvella {

struct OfflineSegment {
    std::string client_id;
    std::optional<std::int64_t> server_id;
    std::int64_t activity_id = 0;
    Millis start = 0;
    std::optional<Millis> end;  // none for the open segment
};

struct SyncPlan {
    EntryChanges changes;
    // Every client id to answer as applied: new ones, discarded ones and ones applied before.
    std::vector<std::string> applied;
    // Client ids to record in the ledger now.
    std::vector<std::string> newly_applied;
    // The entry each applied segment became: a stored id, or a negative id of a new entry.
    std::unordered_map<std::string, std::int64_t> owner_of;
};

// `entries`: every entry of the user that overlaps or touches the stretch from the earliest
// segment start to the latest segment end (to the open end when a segment is open), with the
// continuation slack after it.
// `already_applied`: client ids in the user's ledger. `activity_usable`: the user owns the
// activity, it is trackable and not deleted.
// Rule: each instant belongs to the span, recorded on any device, that started last; a segment
// that continues the entry named by `server_id` is that entry.
SyncPlan plan_offline_sync(const std::vector<EntrySpan>& entries,
                           const std::vector<OfflineSegment>& segments,
                           const std::set<std::string>& already_applied,
                           const std::function<bool(std::int64_t)>& activity_usable, Millis now);

// Tolerance for a continuing segment's start against the entry it continues.
inline constexpr Millis kContinuationSlackMs = 1000;
// Tolerance for a segment continuing the device's unconfirmed entry (its start is the device's).
inline constexpr Millis kProvisionalSlackMs = 10000;

}  // namespace orvella
