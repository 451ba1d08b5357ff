// Start, switch and stop on the service's clock, keeping at most one running entry per user and
// entries that never overlap.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/entries.h"
#include "util/time.h"

namespace orvella {

class Db;

struct TrackingChange {
    std::optional<EntryRow> stopped;  // the entry that was running and is now finished
    std::optional<EntryRow> started;  // the new running entry
    bool changed = false;             // false when nothing was stored (the activity already ran)
};

// Where an entry begun at `now` starts: never before the end of the user's latest entry, nor
// before the start of the running one it ends (the service's clock may have stepped back).
Millis begin_at(Millis now, Millis latest_end, std::optional<Millis> running_start);

// Start with something already running behaves as a switch; starting the running activity again
// changes nothing (started = the running entry, stopped = none).
TrackingChange start_tracking(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now);
TrackingChange switch_tracking(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now);
// stopped = none when nothing was running.
TrackingChange stop_tracking(Db& db, std::int64_t user_id, Millis now);
// Deletes the user's entry; false when there is no such entry of this user.
bool delete_entry(Db& db, std::int64_t user_id, std::int64_t entry_id);

}  // namespace orvella
