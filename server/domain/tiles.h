// Where each activity's tile sits on the user's 12-column board. The rule is in tiles.cpp; every
// statement (the board's read among them) is in tiles_store.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "domain/catalogue_input.h"

namespace orvella {

class Db;

struct TilePosition {
    std::int64_t activity_id = 0;
    std::int64_t col = 0;  // 0 to 11
    std::int64_t row = 0;
};

// The board a body asks for. When the body has a problem, `positions` holds the places read
// before it: those activities are checked first, as the list is read in order.
struct TileLayout {
    std::vector<TilePosition> positions;
    BodyProblems problems;
};

std::vector<TilePosition> list_tile_positions(Db& db, std::int64_t user_id);
// Replaces the user's positions with the given ones; answers the board as saved.
std::vector<TilePosition> save_tile_positions(Db& db, std::int64_t user_id,
                                              const TileLayout& layout);

}  // namespace orvella
