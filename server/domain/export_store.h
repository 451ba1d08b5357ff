// What an export reads of the account: the catalogue its files name and the entries of its range,
// a page at a time. Their SQL lives in export_store.cpp alone; the files are written by
// export.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

struct ExportedArea {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> color;
    std::int64_t position = 0;
};

// The user's areas by position, then id.
std::vector<ExportedArea> exported_areas(Db& db, std::int64_t user_id);

struct ExportedActivity {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> icon, icon_color, goal_json;
    std::optional<std::int64_t> parent;
    std::int64_t position = 0;
    bool trackable = true;
    bool deleted = false;
};

// Every activity of the user, deleted ones too, by id.
std::vector<ExportedActivity> exported_activities(Db& db, std::int64_t user_id);
// The name and parent of the user's activity.
std::optional<std::pair<std::string, std::optional<std::int64_t>>> exported_activity_link(
    Db& db, std::int64_t user_id, std::int64_t activity_id);

// How an activity's area shares are listed.
enum class ShareOrder { ByArea, LargestFirst };
// The activity's shares as (area id, percentage); LargestFirst breaks ties by area.
std::vector<std::pair<std::int64_t, std::int64_t>> exported_shares(Db& db, std::int64_t activity_id,
                                                                   ShareOrder order);

struct ExportedTile {
    std::int64_t activity_id = 0;
    std::int64_t col = 0;
    std::int64_t row = 0;
};

// The user's tile positions by activity.
std::vector<ExportedTile> exported_tiles(Db& db, std::int64_t user_id);

struct ExportedEntry {
    std::int64_t id = 0;
    std::int64_t activity_id = 0;
    Millis start = 0;
    std::optional<Millis> end;
    Millis updated = 0;
};

// How many of the user's entries lie in [from, to): they overlap it, or start in it.
std::int64_t exported_entry_count(Db& db, std::int64_t user_id, Millis from, Millis to);
// Up to `limit` of those entries after (after_start, after_id), by start then id.
std::vector<ExportedEntry> exported_entries_page(Db& db, std::int64_t user_id, Millis from,
                                                 Millis to, Millis after_start,
                                                 std::int64_t after_id, std::int64_t limit);

}  // namespace orvella
