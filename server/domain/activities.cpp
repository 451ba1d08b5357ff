/*
 * Applies the rules for a user's activity tree: listing it, adding and changing activities, moving
 * them among siblings and removing them, with the SQL left to store calls. A write first checks
 * that its targets are live and its input acceptable, throwing before a transaction opens, and
 * then makes its changes in one transaction. Create, update and reorder read their answer back
 * after the commit through the same functions that serve plain reads. Those reads load bare
 * records and then add area shares and today's tracked time by matching ids in memory.
 */
#include "domain/activities.h"

#include <algorithm>
#include <boost/json/object.hpp>
#include <set>
#include <tuple>

#include "domain/activities_store.h"
#include "domain/areas_store.h"
#include "domain/catalogue_edit.h"
#include "domain/entries.h"
#include "domain/goals.h"
#include "domain/ordering.h"
#include "domain/tiles_store.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

// Finds records by id; sorted once, so a whole list is decorated without a map per request.
class ById {
public:
    // The index keeps addresses of the vector's elements, so the vector must outlive it and must
    // not grow, shrink or be reordered while it is in use. Changing the records in place, as the
    // two callers do, is fine.
    explicit ById(std::vector<Activity>& records) {
        m_index.reserve(records.size());
        for (auto& a : records) m_index.emplace_back(a.id, &a);
        std::sort(m_index.begin(), m_index.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    // Binary search, which relies on the sort in the constructor. lower_bound stops at the first
    // id not below the key, so the id has to be compared again: with ids 3 and 8, looking for 5
    // lands on 8 and answers null.
    Activity* find(std::int64_t id) const {
        auto it =
            std::lower_bound(m_index.begin(), m_index.end(), id,
                             [](const auto& entry, std::int64_t key) { return entry.first < key; });
        return it != m_index.end() && it->first == id ? it->second : nullptr;
    }

private:
    std::vector<std::pair<std::int64_t, Activity*>> m_index;
};

// Adds the area shares to the records: one query whatever the list's length.
void add_shares(Db& db, std::int64_t user_id, std::vector<Activity>& records) {
    // The query covers all of the user's shares, while `records` may hold a single activity, as
    // from find_activity; shares of activities that are not in the vector find no record and are
    // passed over.
    ById by_id(records);
    for (const auto& held : user_shares(db, user_id))
        if (auto* record = by_id.find(held.activity_id)) record->assignments.push_back(held.share);
}

// Records for which no time comes back keep the tracked_today they came with.
void add_tracked_today(Db& db, std::int64_t user_id, std::vector<Activity>& records,
                       std::string_view zone, Millis now) {
    ById by_id(records);
    for (auto& [id, time] : tracked_today(db, user_id, zone, now))
        if (auto* record = by_id.find(id)) record->tracked_today = time;
}

// True when `candidate` is `id` or lies under it.
bool is_self_or_descendant(Db& db, std::int64_t id, std::int64_t candidate) {
    // Climbs from the candidate towards the root, one parent lookup per step. With 1 above 2 above
    // 3, moving 1 under 3 visits 3, 2, 1 and answers true; moving 3 under 1 visits only 1, which
    // has no parent, and answers false. A candidate equal to `id` is caught on the first step.
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> cur = candidate;
    while (cur) {
        if (*cur == id) return true;
        if (!seen.insert(*cur).second) return true;  // a loop would already be corrupt; refuse
        cur = parent_of(db, *cur);
    }
    return false;
}

// The input's goal and shares once the rules have accepted them.
struct Checked {
    // Two levels of optional: the outer one is empty when the input said nothing about the goal,
    // the inner one when it asked for the goal to be removed. Collapsing them would make an update
    // that leaves out the goal erase it.
    std::optional<std::optional<ActivityGoal>> goal;
    // Empty optional when no shares were given; an empty list is a real value and takes away the
    // shares the activity has.
    std::optional<std::vector<AreaShare>> assignments;
};

// The area shares' rule: distinct areas of the user, each 1 to 100 %, 100 % together. Reports
// the first problem in list order, as the form shows one message.
std::optional<std::vector<AreaShare>> check_shares(Db& db, std::int64_t user_id,
                                                   const std::vector<ShareDraft>& drafts,
                                                   FieldErrors& errors) {
    std::vector<AreaShare> list;
    std::set<std::int64_t> seen;
    std::int64_t total = 0;
    std::string problem;
    for (auto& item : drafts) {
        if (!item.area_id) {
            problem = "All assignments must have an area selected";
            break;
        }
        if (!item.percentage) {
            problem = "Each percentage must be between 1 and 100";
            break;
        }
        auto area = *item.area_id, pct = *item.percentage;
        if (!seen.insert(area).second) {
            problem = "Cannot assign the same area multiple times";
            break;
        }
        // Looked up with the user's id, so another user's area gets the same message as one that
        // does not exist.
        if (!area_exists(db, user_id, area)) {
            problem = "Area " + std::to_string(area) + " does not exist.";
            break;
        }
        if (pct < 1 || pct > 100) problem = "Each percentage must be between 1 and 100";
        total += pct;
        list.push_back({area, pct});
    }
    // An empty list skips the sum, since it means no shares at all. Shares of 60 and 30 add up to
    // 90 and are refused with "(current: 90%)"; 60 and 40 pass.
    if (problem.empty() && !list.empty() && total != 100)
        problem = "Total percentage must equal 100% (current: " + std::to_string(total) + "%)";
    if (!problem.empty()) {
        errors.add("assignments", problem);
        return std::nullopt;
    }
    return list;
}

// Checks the input against the store; raises every problem together, fields in body order.
Checked check_input(Db& db, std::int64_t user_id, const ActivityInput& in,
                    std::optional<std::int64_t> self) {
    Checked out;
    FieldErrors errors;
    in.problems.copy_to(errors, "name");
    // Only a new activity needs a name; an update may leave it out. The has() test keeps a name
    // that already has a problem from being called missing as well.
    if (!self && !in.name && !errors.has("name")) errors.add("name", "This field is required.");
    for (auto* field : {"icon", "icon_color", "parent_id"}) in.problems.copy_to(errors, field);
    // The first test asks whether a parent was given, the second whether it is an id; a given but
    // empty parent means the top level and needs no check. The loop check applies only to an
    // existing activity, as a new one has nothing under it yet.
    if (in.parent_id && *in.parent_id) {
        auto id = **in.parent_id;
        if (!is_live_activity(db, user_id, id))
            errors.add("parent_id", "Parent activity not found.");
        else if (self && is_self_or_descendant(db, *self, id))
            errors.add("parent_id",
                       "An activity cannot be placed under itself or one of its descendants.");
    }
    in.problems.copy_to(errors, "trackable");
    in.problems.copy_to(errors, "assignments");
    if (in.assignments) out.assignments = check_shares(db, user_id, *in.assignments, errors);
    in.problems.copy_to(errors, "goal");
    if (in.goal) {
        try {
            // The conditional yields an optional goal, so an input that clears the goal sets the
            // outer optional around an empty inner one, which is how Checked tells a removal from
            // silence.
            out.goal = *in.goal ? std::optional(validate_goal(**in.goal)) : std::nullopt;
        } catch (const ServiceError& e) {
            // The goal's own errors arrive as an exception whose body maps each field to an array
            // of messages. They are unpacked into `errors` so that they are raised together with
            // the other fields' problems instead of hiding them.
            for (auto& kv : e.body())
                for (auto& m : kv.value().as_array())
                    errors.add(std::string(kv.key()), std::string(m.as_string()));
        }
    }
    errors.raise_if_any();
    return out;
}

std::optional<std::string> goal_text(const std::optional<ActivityGoal>& goal) {
    if (!goal) return std::nullopt;
    return goal_to_stored(*goal);
}

}  // namespace

// list_catalogue is given neither zone nor time, so it leaves tracked_today unfilled; that is
// added here.
std::vector<Activity> list_activities(Db& db, std::int64_t user_id, std::string_view zone,
                                      Millis now) {
    auto out = list_catalogue(db, user_id).activities;
    add_tracked_today(db, user_id, out, zone, now);
    return out;
}

CatalogueListing list_catalogue(Db& db, std::int64_t user_id) {
    CatalogueListing out;
    out.activities = live_activity_records(db, user_id);
    // The stamp comes from the rows just read, before their shares: a write that lands between
    // the two reads can only make the shares newer than the stamp, never older.
    auto& stamp = out.stamp;
    // The stamp does not depend on row order. Activities 3 and 5, updated at 100 and 200, give
    // count 2, id sum 8 and updated sum 300; updating the first at 150 makes the last 350.
    for (const auto& a : out.activities) {
        ++stamp.count;
        stamp.id_sum += a.id;
        stamp.updated_sum += a.updated_at;
    }
    // Top level first, then by parent, position and id; sorted here rather than by SQLite, whose
    // sorter copied every row's columns a second time.
    std::sort(
        out.activities.begin(), out.activities.end(), [](const Activity& x, const Activity& y) {
            // False sorts before true, so the flag puts top-level activities first and the 0
            // standing in for their parent is never compared with a real parent id. The id settles
            // equal positions, which keeps the order the same from one read to the next.
            auto key = [](const Activity& a) {
                return std::tuple(a.parent_id.has_value(), a.parent_id.value_or(0), a.order, a.id);
            };
            return key(x) < key(y);
        });
    add_shares(db, user_id, out.activities);
    return out;
}

std::vector<std::pair<std::int64_t, Millis>> tracked_today(Db& db, std::int64_t user_id,
                                                           std::string_view zone, Millis now) {
    // The day is the user's local one: at 23:30 UTC on 1 March, in a zone two hours ahead, it is
    // already 2 March, and that day began at 22:00 UTC.
    auto day = local_day_bounds(zone, local_date_of(zone, now));
    return finished_time_per_activity(db, user_id, day.start, day.end);
}

std::optional<Activity> find_activity(Db& db, std::int64_t user_id, std::int64_t id,
                                      std::string_view zone, Millis now) {
    auto found = find_live_activity_record(db, user_id, id);
    if (!found) return std::nullopt;
    // Wrapped in a vector of one so that the list's own helpers fill it in, and a single record
    // cannot differ from the same one in a list.
    std::vector<Activity> one{std::move(*found)};
    add_shares(db, user_id, one);
    add_tracked_today(db, user_id, one, zone, now);
    return std::move(one.front());
}

Activity create_activity(Db& db, std::int64_t user_id, const ActivityInput& in,
                         std::string_view zone, Millis now) {
    Checked c = check_input(db, user_id, in, std::nullopt);
    bool trackable = in.trackable.value_or(true);
    if (!trackable && c.assignments && !c.assignments->empty())
        throw field_error("assignments", "Only trackable activities can have area assignments.");
    ActivityRow row;
    // Dereferenced without a test because check_input, called without `self`, throws when there is
    // no name.
    row.name = *in.name;
    row.icon = in.icon ? *in.icon : std::nullopt;
    row.icon_color = in.icon_color ? *in.icon_color : std::nullopt;
    row.parent_id = in.parent_id ? *in.parent_id : std::nullopt;
    row.trackable = trackable;
    row.goal_json = c.goal ? goal_text(*c.goal) : std::nullopt;
    row.created_at = row.updated_at = now;
    Transaction tx(db);
    // New activities go last among their siblings.
    row.position = append_position(sibling_positions(db, user_id, row.parent_id, 0));
    auto id = insert_activity(db, user_id, row);
    if (c.assignments) replace_shares(db, id, *c.assignments);
    tx.commit();
    return *find_activity(db, user_id, id, zone, now);
}

ActivityUpdate update_activity(Db& db, std::int64_t user_id, std::int64_t id,
                               const ActivityInput& in, std::string_view zone, Millis now) {
    if (!is_live_activity(db, user_id, id)) throw not_found_error();
    Checked c = check_input(db, user_id, in, id);
    // An input that does not mention trackable is judged by the stored value, so giving shares to
    // an existing folder is refused even when the request leaves that field out.
    bool trackable = in.trackable.value_or(trackable_of(db, id).value_or(false));
    if (!trackable && c.assignments && !c.assignments->empty())
        throw field_error("assignments", "Only trackable activities can have area assignments.");
    Transaction tx(db);
    ActivityFields fields{in.name, in.icon, in.icon_color, in.trackable, std::nullopt};
    // Set only when the input mentions the goal; a removed goal arrives here as an empty text.
    if (c.goal) fields.goal_json = goal_text(*c.goal);
    set_activity_fields(db, id, fields);
    // A move to another parent puts it last among its new siblings.
    if (in.parent_id && *in.parent_id != parent_of(db, id))
        set_activity_place(db, id, *in.parent_id,
                           append_position(sibling_positions(db, user_id, *in.parent_id, id)));
    if (!trackable)
        replace_shares(db, id, {});  // only trackable activities carry shares
    else if (c.assignments)
        replace_shares(db, id, *c.assignments);
    // The writes above are not given `now`. The catalogue stamp sums updated_at and does not look
    // at shares, so without this step a change of shares alone would leave the stamp as it was.
    touch_activity(db, user_id, id, now);
    ActivityUpdate out;
    // Nothing runs on a folder: a running entry stops as when the activity is removed.
    if (!trackable) out.stopped_entry_id = stop_running_entry_of(db, user_id, id, now);
    tx.commit();
    out.activity = *find_activity(db, user_id, id, zone, now);
    return out;
}

DeleteOutcome delete_activity(Db& db, std::int64_t user_id, std::int64_t id, DeleteMode mode,
                              Millis now) {
    if (!is_live_activity(db, user_id, id)) throw not_found_error();
    std::int64_t count = entry_count_of(db, user_id, id);
    // With three entries, Check stops here and hands the count to the caller, Force goes on to
    // erase, and any other mode goes on to hide the activity and keep its history.
    if (mode == DeleteMode::Check && count > 0) {
        boost::json::object body{{"detail", "Activity has " + std::to_string(count) +
                                                (count == 1 ? " time entry." : " time entries.")},
                                 {"time_entry_count", count}};
        throw ServiceError(ErrorKind::Invalid, std::move(body), "activity has entries");
    }
    DeleteOutcome out;
    Transaction tx(db);
    // Read before the entries are erased, as its id could not be found afterwards.
    auto running = running_entry_of(db, user_id, id);
    // Children move up to the removed activity's parent, after its siblings.
    auto parent = parent_of(db, id);
    auto children = live_children(db, user_id, id);
    // Everything the deletion touches goes into the edit log, so that undo brings it all back.
    CatalogueEdit edit(db, user_id);
    // The takes all come before the first write, while the records still hold what an undo has to
    // restore; a new step that changes other records needs its own take here.
    for (auto kind : {RecordKind::Activity, RecordKind::Shares, RecordKind::Tile})
        edit.take(kind, id);
    for (auto child : children) edit.take(RecordKind::Activity, child);
    edit.take_entries_of(id);
    auto name = name_of(db, id);
    // Check gets this far only with no entries, so an activity without history is erased in every
    // mode.
    bool erase = mode == DeleteMode::Force || count == 0;
    for (auto child : children)
        move_activity(db, child, parent,
                      append_position(sibling_positions(db, user_id, parent, id)), now);
    // The tiles go in both cases, whether the activity is erased or hidden.
    delete_tiles_of(db, id);
    if (erase) {
        erase_entries_of(db, user_id, id);
        erase_activity(db, user_id, id);
        out.deleted_running_id = running;
    } else {
        out.stopped_entry_id = stop_running_entry_of(db, user_id, id, now);
        hide_activity(db, id, now);
    }
    out.summary = name.value_or("Activity") + (erase ? " deleted" : " removed (history kept)");
    // Recorded inside the transaction, so the deletion and its log entry are committed together or
    // not at all.
    edit.record(out.summary, now);
    tx.commit();
    return out;
}

ReorderResult reorder_activity(Db& db, std::int64_t user_id, const ActivityMove& move,
                               std::string_view zone, Millis now) {
    auto id = move.activity_id;
    auto parent = move.new_parent_id;
    if (!is_live_activity(db, user_id, id)) throw not_found_error("Activity not found.");
    // No parent means a move to the top level, where neither check applies.
    if (parent) {
        if (!is_live_activity(db, user_id, *parent))
            throw field_error("new_parent_id", "Parent activity not found.");
        if (is_self_or_descendant(db, id, *parent))
            throw field_error(
                "new_parent_id",
                "An activity cannot be placed under itself or one of its descendants.");
    }
    Transaction tx(db);
    auto placement = place_at(sibling_positions(db, user_id, parent, id), id, move.new_order);
    place_among_siblings(db, id, parent, placement.changes, now);
    tx.commit();
    // Answers the whole list, read after the commit, so the caller gets the stored order and not
    // just the moved activity.
    return ReorderResult{list_activities(db, user_id, zone, now), placement.rebalanced};
}

bool is_trackable_activity(Db& db, std::int64_t user_id, std::int64_t id) {
    // An id that finds nothing for this user answers false, the same as a folder.
    return activity_trackable(db, user_id, id).value_or(false);
}

}  // namespace orvella
