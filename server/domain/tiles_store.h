// Tile places as stored: the store functions that read and write the user's board. Their SQL
// lives in tiles_store.cpp alone; the rules over them are in tiles.cpp, activities.cpp and
// catalogue_records.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/tiles.h"

namespace orvella {

class Db;

// The activity's place on the user's board; nullopt when it has none.
std::optional<TilePosition> find_tile(Db& db, std::int64_t user_id, std::int64_t activity_id);
// The user's board becomes `positions`.
void replace_tile_positions(Db& db, std::int64_t user_id,
                            const std::vector<TilePosition>& positions);
// The activity gets the place `tile` names, replacing any it had.
void put_tile(Db& db, std::int64_t user_id, const TilePosition& tile);
void delete_tile(Db& db, std::int64_t user_id, std::int64_t activity_id);
// Every place of the activity, whoever's board holds it.
void delete_tiles_of(Db& db, std::int64_t activity_id);

}  // namespace orvella
