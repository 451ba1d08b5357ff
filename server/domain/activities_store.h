// Activities as stored: the store functions that read and write activity rows, their area shares
// and what the catalogue asks of an activity's entries. Their SQL lives in activities_store.cpp
// alone; the rules over them are in activities.cpp, catalogue_records.cpp and catalogue_edit.cpp.
//
// Every write that changes a live activity's record or shares moves its updated_at forward, at
// least by one millisecond even within the same one: the catalogue's stamp relies on it. The
// functions below that say they touch the record do that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/activities.h"
#include "domain/day_editing.h"
#include "domain/ordering.h"
#include "util/time.h"

namespace orvella {

class Db;

// An activity's row as stored, a removed one too: what the edit log keeps of it.
struct ActivityRow {
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> icon_color;
    std::optional<std::int64_t> parent_id;
    std::int64_t position = 0;
    bool trackable = true;
    std::optional<std::string> goal_json;  // goals.h's stored form
    std::optional<Millis> deleted_at;
    Millis created_at = 0;
    Millis updated_at = 0;
};

// One of the user's area shares and the activity that holds it.
struct HeldShare {
    std::int64_t activity_id = 0;
    AreaShare share;
};

// The fields an edit sets on a record (nullopt: left as it is). Written without touching it.
struct ActivityFields {
    std::optional<std::string> name;
    std::optional<std::optional<std::string>> icon;
    std::optional<std::optional<std::string>> icon_color;
    std::optional<bool> trackable;
    std::optional<std::optional<std::string>> goal_json;
};

// Reads. The records come without shares and today's time, in no particular order.
std::vector<Activity> live_activity_records(Db& db, std::int64_t user_id);
std::optional<Activity> find_live_activity_record(Db& db, std::int64_t user_id, std::int64_t id);
// Every share of the user's activities, removed ones included, each activity's in the order they
// were given in.
std::vector<HeldShare> user_shares(Db& db, std::int64_t user_id);
// The activity's shares in the order they were given in (empty for none or another user's).
std::vector<AreaShare> shares_of(Db& db, std::int64_t user_id, std::int64_t id);
bool is_live_activity(Db& db, std::int64_t user_id, std::int64_t id);
// The ids of the user's trackable, not deleted activities.
std::vector<std::int64_t> trackable_activity_ids(Db& db, std::int64_t user_id);
// Live or removed.
bool activity_exists(Db& db, std::int64_t user_id, std::int64_t id);
std::optional<ActivityRow> find_activity_row(Db& db, std::int64_t user_id, std::int64_t id);
// By id alone, for an activity already known to be the user's.
std::optional<std::int64_t> parent_of(Db& db, std::int64_t id);
std::optional<bool> trackable_of(Db& db, std::int64_t id);
std::optional<std::string> name_of(Db& db, std::int64_t id);
// The user's live activities under `parent` (nullopt: top level) but `except`, in their order.
std::vector<Positioned> sibling_positions(Db& db, std::int64_t user_id,
                                          std::optional<std::int64_t> parent, std::int64_t except);
// The live activities directly under `id`, in their order.
std::vector<std::int64_t> live_children(Db& db, std::int64_t user_id, std::int64_t id);
// Live activities of the user named `name` made at or after `since`, `except` left out.
std::vector<std::int64_t> live_activities_named_since(Db& db, std::int64_t user_id,
                                                      const std::string& name, Millis since,
                                                      std::int64_t except);
// Finished time per activity within [from, to); activities without any are left out.
std::vector<std::pair<std::int64_t, Millis>> finished_time_per_activity(Db& db,
                                                                        std::int64_t user_id,
                                                                        Millis from, Millis to);

// The activity's entries.
std::int64_t entry_count_of(Db& db, std::int64_t user_id, std::int64_t activity_id);
// The user's running entry when it is one of the activity's.
std::optional<std::int64_t> running_entry_of(Db& db, std::int64_t user_id,
                                             std::int64_t activity_id);
// Ends that running entry now (at its start, when that is later); answers its id when it ran.
std::optional<std::int64_t> stop_running_entry_of(Db& db, std::int64_t user_id,
                                                  std::int64_t activity_id, Millis now);
// Oldest id first.
std::vector<EntrySpan> entry_spans_of(Db& db, std::int64_t user_id, std::int64_t activity_id);
void erase_entries_of(Db& db, std::int64_t user_id, std::int64_t activity_id);

// Writes of records.
// Stores a new live activity (`row.deleted_at` is not written); answers its id.
std::int64_t insert_activity(Db& db, std::int64_t user_id, const ActivityRow& row);
void set_activity_fields(Db& db, std::int64_t id, const ActivityFields& fields);
// Under `parent` at `position`, without touching the record.
void set_activity_place(Db& db, std::int64_t id, std::optional<std::int64_t> parent,
                        std::int64_t position);
void touch_activity(Db& db, std::int64_t user_id, std::int64_t id, Millis now);
// Under `parent` at `position`, touching the record (a child moving up on its parent's removal).
void move_activity(Db& db, std::int64_t id, std::optional<std::int64_t> parent,
                   std::int64_t position, Millis now);
// Puts `id` under `parent` and gives it and its siblings the positions of `changes`; each record
// whose place changes is touched.
void place_among_siblings(Db& db, std::int64_t id, std::optional<std::int64_t> parent,
                          const std::vector<Positioned>& changes, Millis now);
// Removes the activity from the catalogue but keeps its row (and so its entries' history).
void hide_activity(Db& db, std::int64_t id, Millis now);
void erase_activity(Db& db, std::int64_t user_id, std::int64_t id);
// Writes the row back with its id, over the one there or as a new one. Either way its updated_at
// moves on, past the one the row had.
void restore_activity_row(Db& db, std::int64_t user_id, std::int64_t id, const ActivityRow& row,
                          Millis now);

// Writes of shares.
// The activity's shares become `list`, in that order; the record is not touched.
void replace_shares(Db& db, std::int64_t id, const std::vector<AreaShare>& list);
void clear_shares(Db& db, std::int64_t user_id, std::int64_t id);
// The shares a record image held, written back in their order; touches the record.
void restore_shares(Db& db, std::int64_t user_id, std::int64_t id,
                    const std::vector<AreaShare>& list, Millis now);

}  // namespace orvella
