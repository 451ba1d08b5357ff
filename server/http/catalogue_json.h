// The catalogue's wire form: request bodies read into the domain's inputs, and areas, activities
// and tile positions written as the JSON the client reads. Answers are written straight into one
// string, since the activity list is the largest answer the service sends on every refresh.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/activities.h"
#include "domain/areas.h"
#include "domain/tiles.h"

namespace orvella {

// Bodies. Form problems are kept in the input for the rules to raise in order; the move bodies
// have no store checks before theirs and raise them at once (400).
AreaInput parse_area_input(const boost::json::object& body);
AreaMove parse_area_move(const boost::json::object& body);
ActivityInput parse_activity_input(const boost::json::object& body);
ActivityMove parse_activity_move(const boost::json::object& body);
TileLayout parse_tile_layout(const boost::json::object& body);

// Appends `text` as a JSON string, quoted and escaped.
void append_json_string(std::string& out, std::string_view text);

std::string area_json(const Area& area);
std::string areas_json(const std::vector<Area>& areas);
std::string area_reorder_json(const AreaReorderResult& result);

// An activity record; `extra_field`, when given, is added last with `extra_value`.
void append_activity(std::string& out, const Activity& activity, std::string_view extra_field = {},
                     std::int64_t extra_value = 0);
std::string activity_json(const Activity& activity);
std::string activities_json(const std::vector<Activity>& activities);
// The activities each with one more field, `extra_field`: `extra_values[i]` for the i-th.
std::string activities_json(const std::vector<Activity>& activities, std::string_view extra_field,
                            const std::vector<std::int64_t>& extra_values);
std::string activity_reorder_json(const ReorderResult& result);

std::string tile_positions_json(const std::vector<TilePosition>& positions);

}  // namespace orvella
