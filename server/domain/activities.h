// The activity catalogue: a tree of trackable activities and folders, with area shares and goals.
// The rules are in activities.cpp; every statement they run is in activities_store.cpp (the
// stamp's read among them), and http/catalogue_json.cpp writes the records the clients read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/catalogue_input.h"
#include "domain/goals.h"
#include "util/time.h"

namespace orvella {

class Db;

struct AreaShare {
    std::int64_t area_id = 0;
    std::int64_t percentage = 0;
};

struct Activity {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> icon_color;
    std::optional<std::int64_t> parent_id;
    std::int64_t order = 0;  // position among its siblings
    bool trackable = true;
    std::vector<AreaShare> assignments;
    std::optional<ActivityGoal> goal;
    Millis created_at = 0;
    Millis updated_at = 0;
    // Finished entries' time within the local day of "now" in the user's zone.
    Millis tracked_today = 0;
};

// An area share as the body gave it; the rules check it against the user's areas.
struct ShareDraft {
    std::optional<std::int64_t> area_id;     // when a whole number
    std::optional<std::int64_t> percentage;  // when a whole number
};

// The fields a body sets. Text fields are already in form (trimmed, within their limits); ids,
// shares and the goal are checked by the rules.
struct ActivityInput {
    std::optional<std::string> name;
    std::optional<std::optional<std::string>> icon;        // absent / cleared / set
    std::optional<std::optional<std::string>> icon_color;  // absent / cleared / set
    std::optional<std::optional<std::int64_t>> parent_id;  // absent / top level / under it
    std::optional<bool> trackable;
    std::optional<std::vector<ShareDraft>> assignments;
    std::optional<std::optional<GoalDraft>> goal;  // absent / cleared / set
    BodyProblems problems;
};

struct ActivityMove {
    std::int64_t activity_id = 0;
    std::int64_t new_order = 0;
    std::optional<std::int64_t> new_parent_id;
};

struct ReorderResult {
    std::vector<Activity> activities;
    bool rebalanced = false;
};

// Live (not removed) activities, folders first in tree order.
std::vector<Activity> list_activities(Db& db, std::int64_t user_id, std::string_view zone,
                                      Millis now);
// What the live activities' records are made of, summed so one query tells whether any of them
// changed: every write to a live record or its shares moves its updated_at strictly forward, and
// ids are never handed out again, so equal stamps mean the same records (count and id sum only
// match when the same ids are live; then the updated_at sum only matches when none moved).
struct CatalogueStamp {
    std::int64_t count = 0;
    std::int64_t id_sum = 0;
    std::int64_t updated_sum = 0;
    bool operator==(const CatalogueStamp&) const = default;
};
CatalogueStamp catalogue_stamp(Db& db, std::int64_t user_id);

// The live activities in list order with their shares, without today's time, and the stamp of
// the records read.
struct CatalogueListing {
    std::vector<Activity> activities;
    CatalogueStamp stamp;
};
CatalogueListing list_catalogue(Db& db, std::int64_t user_id);

// Finished time per activity id within the local day of `now`; activities without any are left
// out.
std::vector<std::pair<std::int64_t, Millis>> tracked_today(Db& db, std::int64_t user_id,
                                                           std::string_view zone, Millis now);

// One live activity; nullopt when unknown, removed or another user's.
std::optional<Activity> find_activity(Db& db, std::int64_t user_id, std::int64_t id,
                                      std::string_view zone, Millis now);

Activity create_activity(Db& db, std::int64_t user_id, const ActivityInput& input,
                         std::string_view zone, Millis now);
struct ActivityUpdate {
    Activity activity;  // the record as it now is
    // The running entry finished because the activity became a folder.
    std::optional<std::int64_t> stopped_entry_id;
};
ActivityUpdate update_activity(Db& db, std::int64_t user_id, std::int64_t id,
                               const ActivityInput& input, std::string_view zone, Millis now);

enum class DeleteMode { Check, KeepEntries, Force };

struct DeleteOutcome {
    std::optional<std::int64_t>
        stopped_entry_id;  // running entry finished by a removal that keeps entries
    std::optional<std::int64_t>
        deleted_running_id;  // running entry erased with the activity's time
    std::string summary;     // what the user reads, and what undo takes back: "Work deleted"
};
// Check: refuses with {"detail", "time_entry_count"} when the activity has entries.
// KeepEntries: hides the activity, keeps its entries, stops it if running.
// Force: erases the activity and its entries. Children move up to the activity's parent.
// Either deletion is one group of the user's edit log, so it can be undone.
DeleteOutcome delete_activity(Db& db, std::int64_t user_id, std::int64_t id, DeleteMode mode,
                              Millis now);

ReorderResult reorder_activity(Db& db, std::int64_t user_id, const ActivityMove& move,
                               std::string_view zone, Millis now);

// Live, owned and trackable.
bool is_trackable_activity(Db& db, std::int64_t user_id, std::int64_t id);

}  // namespace orvella
