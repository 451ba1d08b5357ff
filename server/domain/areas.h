// Life areas: the user's ordered list of domains that activities are shared out over.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>

#include "util/time.h"

namespace orvella {

class Db;

boost::json::array list_areas(Db& db, std::int64_t user_id);
boost::json::object create_area(Db& db, std::int64_t user_id, const boost::json::object& body,
                                Millis now);
boost::json::object update_area(Db& db, std::int64_t user_id, std::int64_t area_id,
                                const boost::json::object& body, Millis now);
// Refuses (400 with a message) while a live activity is assigned to the area.
void delete_area(Db& db, std::int64_t user_id, std::int64_t area_id);
// {"areas": [...], "rebalanced": bool}
boost::json::object reorder_area(Db& db, std::int64_t user_id, const boost::json::object& body,
                                 Millis now);

// Shared field rules.
bool is_hex_color(const std::string& text);

}  // namespace orvella
