/*
 * Reads and replaces the tile positions of one user's board. A save validates everything first,
 * then swaps all rows in one transaction and returns what a fresh read gives.
 */
#include "domain/tiles.h"

#include "store/db.h"
#include "util/error.h"

namespace orvella {

// The join hides tiles of deleted activities, whose rows may remain in the table until the next
// save.
std::vector<TilePosition> list_tile_positions(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT t.activity_id, t.col, t.row FROM tile_positions t JOIN activities a ON a.id "
        "= t.activity_id "
        "WHERE t.user_id=? AND a.deleted_at IS NULL ORDER BY t.row, t.col, t.activity_id",
        [](const Row& s) {
            return TilePosition{s.int64(0), s.int64(1), s.int64(2)};
        },
        user_id);
}

std::vector<TilePosition> save_tile_positions(Db& db, std::int64_t user_id,
                                              const TileLayout& layout) {
    for (auto& p : layout.positions)
        if (!db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL",
                       p.activity_id, user_id))
            throw field_error("positions",
                              "Activity " + std::to_string(p.activity_id) + " not found.");
    // Raised after the activity checks, so an unknown activity listed before the problem is
    // reported first. Nothing has been written yet.
    layout.problems.raise_if_any();
    Transaction tx(db);
    // Clears the whole board, so an empty layout leaves the user with no tiles.
    db.exec("DELETE FROM tile_positions WHERE user_id=?", user_id);
    for (auto& p : layout.positions)
        db.exec("INSERT INTO tile_positions(user_id, activity_id, col, row) VALUES (?, ?, ?, ?)",
                user_id, p.activity_id, p.col, p.row);
    tx.commit();
    return list_tile_positions(db, user_id);
}

}  // namespace orvella
