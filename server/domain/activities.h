// The activity catalogue: a tree of trackable activities and folders, with area shares and goals.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

// Live (not removed) activities as Activity records, with `todayTrackedTime` for the local day of
// `now` in the zone (finished entries only).
boost::json::array list_activities(Db& db, std::int64_t user_id, std::string_view zone, Millis now);
// One live activity as a record; nullopt when unknown, removed or another user's.
std::optional<boost::json::object> find_activity(Db& db, std::int64_t user_id, std::int64_t id,
                                                 std::string_view zone, Millis now);

boost::json::object create_activity(Db& db, std::int64_t user_id, const boost::json::object& body,
                                    std::string_view zone, Millis now);
struct ActivityUpdate {
    boost::json::object activity;  // the record as it now is
    // The running entry finished because the activity became a folder.
    std::optional<std::int64_t> stopped_entry_id;
};
ActivityUpdate update_activity(Db& db, std::int64_t user_id, std::int64_t id,
                               const boost::json::object& body, std::string_view zone, Millis now);

enum class DeleteMode { Check, KeepEntries, Force };

struct DeleteOutcome {
    std::optional<std::int64_t>
        stopped_entry_id;  // running entry finished by a removal that keeps entries
    std::optional<std::int64_t>
        deleted_running_id;  // running entry erased with the activity's time
};
// Check: refuses with {"detail", "time_entry_count"} when the activity has entries.
// KeepEntries: hides the activity, keeps its entries, stops it if running.
// Force: erases the activity and its entries. Children move up to the activity's parent.
DeleteOutcome delete_activity(Db& db, std::int64_t user_id, std::int64_t id, DeleteMode mode,
                              Millis now);

// {"activities": [...], "rebalanced": bool}
boost::json::object reorder_activity(Db& db, std::int64_t user_id, const boost::json::object& body,
                                     std::string_view zone, Millis now);

// Live, owned and trackable.
bool is_trackable_activity(Db& db, std::int64_t user_id, std::int64_t id);

}  // namespace orvella
