// The store functions of tile places (domain/tiles_store.h): every statement that reads or writes
// the tile_positions table.
#include "domain/tiles_store.h"

#include "store/db.h"

namespace orvella {

std::vector<TilePosition> list_tile_positions(Db& db, std::int64_t user_id) {
    // The join hides places of deleted activities, though their rows may still be in the table.
    return db.query_all(
        "SELECT t.activity_id, t.col, t.row FROM tile_positions t JOIN activities a ON a.id "
        "= t.activity_id "
        "WHERE t.user_id=? AND a.deleted_at IS NULL ORDER BY t.row, t.col, t.activity_id",
        [](const Row& s) {
            return TilePosition{s.int64(0), s.int64(1), s.int64(2)};
        },
        user_id);
}

std::optional<TilePosition> find_tile(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    // Unlike the list above, this does not look at deleted_at, so a deleted activity's place is
    // still found.
    return db.query_one(
        "SELECT col, row FROM tile_positions WHERE user_id=? AND activity_id=?",
        [activity_id](const Row& r) {
            return TilePosition{activity_id, r.int64(0), r.int64(1)};
        },
        user_id, activity_id);
}

namespace {

void insert_tile(Db& db, std::int64_t user_id, const TilePosition& p) {
    db.exec("INSERT INTO tile_positions(user_id, activity_id, col, row) VALUES (?, ?, ?, ?)",
            user_id, p.activity_id, p.col, p.row);
}

}  // namespace

void replace_tile_positions(Db& db, std::int64_t user_id,
                            const std::vector<TilePosition>& positions) {
    // The old rows go first, so an empty `positions` clears the board. No transaction is opened
    // here: the caller holds one, as save_tile_positions does, or a failed insert would leave the
    // board partly filled.
    db.exec("DELETE FROM tile_positions WHERE user_id=?", user_id);
    for (const auto& p : positions) insert_tile(db, user_id, p);
}

void put_tile(Db& db, std::int64_t user_id, const TilePosition& tile) {
    // Deleting first makes this work for both a new and a moved tile; with no earlier place the
    // delete matches no row.
    delete_tile(db, user_id, tile.activity_id);
    insert_tile(db, user_id, tile);
}

void delete_tile(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    db.exec("DELETE FROM tile_positions WHERE user_id=? AND activity_id=?", user_id, activity_id);
}

void delete_tiles_of(Db& db, std::int64_t activity_id) {
    // Not limited to a user, unlike delete_tile.
    db.exec("DELETE FROM tile_positions WHERE activity_id=?", activity_id);
}

}  // namespace orvella
