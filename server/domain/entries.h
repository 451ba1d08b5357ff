// Time entries as stored and as the TimeEntry record the clients read.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The TimeEntry record: `today_start_time` for a running entry is the later of its start and the
// zone's local midnight at `now`; `duration` is in seconds.
boost::json::object entry_json(const EntryRow& entry, std::string_view time_zone, Millis now);
// The record as a list of one local day shows it: `today_start_time` is the day's start for an
// entry (finished or running) that began before it, null for one that began inside it.
boost::json::object entry_json_for_day(const EntryRow& entry, std::string_view time_zone,
                                       Millis now, Millis day_start);

// The same record as `entry_json_for_day`, appended to `out` as JSON text without building a value
// tree first: a busy day's list has hundreds of them.
void append_entry_json_for_day(std::string& out, const EntryRow& entry, Millis day_start);

}  // namespace orvella
