#include "domain/tiles.h"

#include "domain/activities_store.h"
#include "domain/tiles_store.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

std::vector<TilePosition> save_tile_positions(Db& db, std::int64_t user_id,
                                              const TileLayout& layout) {
    // The places read before a problem in the body are checked first, in the body's order.
    for (const auto& p : layout.positions)
        if (!is_live_activity(db, user_id, p.activity_id))
            throw field_error("positions",
                              "Activity " + std::to_string(p.activity_id) + " not found.");
    layout.problems.raise_if_any();
    Transaction tx(db);
    replace_tile_positions(db, user_id, layout.positions);
    tx.commit();
    return list_tile_positions(db, user_id);
}

}  // namespace orvella
