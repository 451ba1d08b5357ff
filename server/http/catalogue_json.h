// The catalogue's wire form: request bodies read into the domain's inputs, and areas, activities
// and tile positions written as the JSON the client reads. Answers are written straight into one
// string, since the activity list is the largest answer the service sends on every refresh.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// The activity list written once per state of a user's catalogue. The records are kept as text
// up to today's time, which changes with every tracked minute and is written in per answer. A
// kept list is used only while the catalogue's stamp, read from the store for each request, is
// the one it was written from, so a write made anywhere (another service on the same database
// included) is seen by the next answer.
class ActivityListCache {
public:
    struct Rendered {
        CatalogueStamp stamp;
        std::string heads;              // every record without today's time and its last '}'
        std::vector<std::size_t> ends;  // where each record's head ends in `heads`
        std::vector<std::int64_t> ids;  // each record's activity id
    };

    // Keeps at most `max_users` lists of at most `max_bytes` together.
    ActivityListCache(std::size_t max_users, std::size_t max_bytes);
    // The answer of GET activities/: one query for the stamp and one for today's time when the
    // kept list is current, the whole catalogue otherwise.
    std::string list(Db& db, std::int64_t user_id, std::string_view zone, Millis now);
    // The user's kept list when it was written from `stamp`.
    std::shared_ptr<const Rendered> find(std::int64_t user_id, const CatalogueStamp& stamp);
    // Writes the listing and keeps it for the user, forgetting the users served longest ago
    // while full (a list larger than the whole budget is answered but not kept).
    std::shared_ptr<const Rendered> keep(std::int64_t user_id, const CatalogueListing& listing);
    // The answer: the kept records with `today` (activity id, finished time today) written in.
    static std::string answer(const Rendered& rendered,
                              std::vector<std::pair<std::int64_t, Millis>> today);

private:
    struct Slot {
        std::shared_ptr<const Rendered> rendered;
        std::uint64_t last_use = 0;
    };
    std::size_t m_max_users;
    std::size_t m_max_bytes;
    std::size_t m_bytes = 0;  // of the kept lists' text
    std::mutex m_mutex;
    std::unordered_map<std::int64_t, Slot> m_users;
    std::uint64_t m_clock = 0;
};

}  // namespace orvella
