// Areas as stored: the store functions that read and write area rows and the shares that name an
// area. Their SQL lives in areas_store.cpp alone; the rules over them are in areas.cpp and
// catalogue_records.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/areas.h"
#include "domain/ordering.h"
#include "util/time.h"

namespace orvella {

class Db;

// An area's row as stored: what the edit log keeps of it.
struct AreaRow {
    std::string name;
    std::optional<std::string> color;
    std::int64_t position = 0;
    Millis created_at = 0;
};

// Reads.
// By id alone, for an area already known to be the user's.
std::optional<Area> find_area(Db& db, std::int64_t area_id);
bool area_exists(Db& db, std::int64_t user_id, std::int64_t area_id);
std::optional<AreaRow> find_area_row(Db& db, std::int64_t user_id, std::int64_t area_id);
// The user's areas but `except`, in their order.
std::vector<Positioned> area_positions(Db& db, std::int64_t user_id, std::int64_t except);
// Areas of the user named `name` made at or after `since`, `except` left out.
std::vector<std::int64_t> areas_named_since(Db& db, std::int64_t user_id, const std::string& name,
                                            Millis since, std::int64_t except);
// How many live activities hold a share of the area.
std::int64_t live_activities_sharing(Db& db, std::int64_t area_id);
// Every activity, live or removed, that holds a share of the area: lowest id first.
std::vector<std::int64_t> activities_sharing(Db& db, std::int64_t area_id);
// The same among the user's activities, in no particular order.
std::vector<std::int64_t> user_activities_sharing(Db& db, std::int64_t user_id,
                                                  std::int64_t area_id);

// Writes.
// Stores a new area, last written when it was made; answers its id.
std::int64_t insert_area(Db& db, std::int64_t user_id, const AreaRow& row);
// Sets what is given (nullopt: left as it is).
void set_area_fields(Db& db, std::int64_t area_id, const std::optional<std::string>& name,
                     const std::optional<std::optional<std::string>>& color, Millis now);
void set_area_positions(Db& db, const std::vector<Positioned>& changes, Millis now);
// Deletes the area and every share of it, removed activities' included.
void erase_area_and_shares(Db& db, std::int64_t area_id);
void erase_area(Db& db, std::int64_t user_id, std::int64_t area_id);
// Writes the row back with its id, over the one there or as a new one.
void restore_area_row(Db& db, std::int64_t user_id, std::int64_t area_id, const AreaRow& row,
                      Millis now);

}  // namespace orvella
