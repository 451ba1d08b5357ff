// Time entries as stored: the record and the store functions that read and write it. Their SQL
// lives in entries_store.cpp alone; the rules over them are in tracking.cpp and entry_edits.cpp,
// and the TimeEntry record the clients read is written by http/entries_json.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

struct EntryRow {
    std::int64_t id = 0;
    std::int64_t user_id = 0;
    std::int64_t activity_id = 0;
    Millis start = 0;
    std::optional<Millis> end;  // nullopt while running
    Millis created_at = 0;
    Millis updated_at = 0;
    std::string activity_name;
    std::optional<std::string> activity_icon;
    std::optional<std::string> activity_icon_color;
    bool running() const { return !end.has_value(); }
};

// The user's entry with that id (nullopt for unknown ids and other users' entries).
std::optional<EntryRow> find_entry(Db& db, std::int64_t user_id, std::int64_t entry_id);
std::optional<EntryRow> running_entry(Db& db, std::int64_t user_id);
// Entries that overlap [from, to); a running entry counts as lasting until `now`. Oldest first.
std::vector<EntryRow> entries_overlapping(Db& db, std::int64_t user_id, Millis from, Millis to,
                                          Millis now);
// Latest end among the user's finished entries (0 when none).
Millis latest_end(Db& db, std::int64_t user_id);

// Ends the entry at `end`; answers it as stored.
EntryRow end_entry(Db& db, std::int64_t user_id, std::int64_t entry_id, Millis end, Millis now);
// Stores a new running entry from `start`; answers it as stored.
EntryRow insert_running_entry(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis start,
                              Millis now);
// Whether the user's activity may be tracked: nullopt when the user has no such activity (or it
// was deleted), false for a folder.
std::optional<bool> activity_trackable(Db& db, std::int64_t user_id, std::int64_t activity_id);
// Deletes the user's entry; false when there is no such entry of this user.
bool delete_entry_row(Db& db, std::int64_t user_id, std::int64_t entry_id);

// What beginning an entry of an activity found and did.
struct BeginOutcome {
    enum class Refusal { None, UnknownActivity, Folder };
    Refusal refusal = Refusal::None;
    std::optional<EntryRow> stopped;  // the entry that ran and was ended
    std::optional<EntryRow> started;  // the new running entry, or the one already running it
    bool changed = false;             // false when that activity was already running
};
// On PostgreSQL, begins an entry by tracking.cpp's rule (`begin_at`) in one statement: the
// checks, the end of the running entry and the new one in a single round trip, which is most of
// a switch's time there. Nullopt on SQLite, where the steps cost no round trips.
std::optional<BeginOutcome> begin_entry_at_once(Db& db, std::int64_t user_id,
                                                std::int64_t activity_id, Millis now);
// On PostgreSQL, ends the running entry at `now` (or at its start, when that is later) in one
// statement and answers it, or nullopt when none ran. Nullopt on SQLite as well: see `stopped`.
struct StopOutcome {
    std::optional<EntryRow> stopped;
};
std::optional<StopOutcome> stop_entry_at_once(Db& db, std::int64_t user_id, Millis now);

}  // namespace orvella
