#include "domain/tiles.h"

#include <boost/json.hpp>
#include <set>
#include <tuple>
#include <vector>

#include "store/db.h"
#include "util/error.h"
#include "util/json_util.h"

namespace orvella {

boost::json::array list_tile_positions(Db& db, std::int64_t user_id) {
    auto s =
        db.statement(
              "SELECT t.activity_id, t.col, t.row FROM tile_positions t JOIN activities a ON a.id "
              "= t.activity_id "
              "WHERE t.user_id=? AND a.deleted_at IS NULL ORDER BY t.row, t.col, t.activity_id")
            .with(user_id);
    boost::json::array out;
    while (s.step())
        out.push_back(boost::json::object{
            {"activityId", s.int64(0)}, {"col", s.int64(1)}, {"row", s.int64(2)}});
    return out;
}

boost::json::array save_tile_positions(Db& db, std::int64_t user_id,
                                       const boost::json::object& body) {
    auto* list = body.if_contains("positions");
    if (!list || !list->is_array())
        throw field_error("positions", "A list of positions is required.");
    if (list->as_array().size() > 5000) throw field_error("positions", "Too many positions.");
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> rows;
    std::set<std::int64_t> seen;
    for (auto& item : list->as_array()) {
        auto* o = item.if_object();
        if (!o) throw field_error("positions", "Each position must be {activityId, col, row}.");
        auto id = o->contains("activityId") ? as_whole(o->at("activityId")) : std::nullopt;
        auto col = o->contains("col") ? as_whole(o->at("col")) : std::nullopt;
        auto row = o->contains("row") ? as_whole(o->at("row")) : std::nullopt;
        if (!id || !col || !row)
            throw field_error("positions", "Each position must be {activityId, col, row}.");
        if (*col < 0 || *col > 11) throw field_error("positions", "col must be from 0 to 11.");
        if (*row < 0 || *row > 100000) throw field_error("positions", "row must be 0 or more.");
        if (!seen.insert(*id).second) throw field_error("positions", "An activity appears twice.");
        if (!db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL",
                       *id, user_id))
            throw field_error("positions", "Activity " + std::to_string(*id) + " not found.");
        rows.emplace_back(*id, *col, *row);
    }
    Transaction tx(db);
    db.exec("DELETE FROM tile_positions WHERE user_id=?", user_id);
    for (auto& [id, col, row] : rows)
        db.exec("INSERT INTO tile_positions(user_id, activity_id, col, row) VALUES (?, ?, ?, ?)",
                user_id, id, col, row);
    tx.commit();
    return list_tile_positions(db, user_id);
}

}  // namespace orvella
