// What an import reads of the account and writes into it: the user's activities and entries it
// plans against, and the areas, activities, shares, tiles and entries it adds. Their SQL lives in
// import_store.cpp alone; the reading of files and the plan are in import.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

// One of the user's activities as an import matches against it.
struct ActivityForImport {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> parent;
    bool trackable = true;
    bool deleted = false;
};

// Every activity of the user, deleted ones too, by id.
std::vector<ActivityForImport> activities_for_import(Db& db, std::int64_t user_id);

// The user's area of this name (ignoring case), the oldest when there are several.
std::optional<std::int64_t> area_named(Db& db, std::int64_t user_id, const std::string& name);

// One of the user's entries as stored; `end` nullopt while it runs.
struct EntryForImport {
    std::int64_t id = 0;
    std::int64_t activity_id = 0;
    Millis start = 0;
    std::optional<Millis> end;
};

// The user's entries that run or end at or after `from`, by start then id.
std::vector<EntryForImport> entries_for_import(Db& db, std::int64_t user_id, Millis from);

// Adds an area after the user's last one; answers its id.
std::int64_t add_imported_area(Db& db, std::int64_t user_id, const std::string& name,
                               const std::optional<std::string>& color, Millis now);

struct NewImportedActivity {
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> icon_color;
    std::optional<std::int64_t> parent;
    bool trackable = true;
    std::optional<std::string> goal_json;
    std::optional<Millis> deleted_at;
};

// Adds an activity after its last sibling; answers its id.
std::int64_t add_imported_activity(Db& db, std::int64_t user_id, const NewImportedActivity& a,
                                   Millis now);
// The activity's area shares, as (area id, percentage).
void add_imported_shares(Db& db, std::int64_t activity_id,
                         const std::vector<std::pair<std::int64_t, std::int64_t>>& shares);
void add_imported_tile(Db& db, std::int64_t user_id, std::int64_t activity_id, std::int64_t col,
                       std::int64_t row);

// Adds entries through one prepared statement: `next` fills in the following one (its id is
// ignored) and answers false when there are no more. Taken one at a time, so that a long file's
// entries are not copied once more.
void add_imported_entries(Db& db, std::int64_t user_id, Millis now,
                          const std::function<bool(EntryForImport&)>& next);

}  // namespace orvella
