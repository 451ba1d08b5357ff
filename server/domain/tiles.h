// Where each activity's tile sits on the user's 12-column board.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>

namespace orvella {

class Db;

boost::json::array list_tile_positions(Db& db, std::int64_t user_id);
// Replaces the user's positions with the given list ({"positions": [{activityId, col, row}]}).
boost::json::array save_tile_positions(Db& db, std::int64_t user_id,
                                       const boost::json::object& body);

}  // namespace orvella
