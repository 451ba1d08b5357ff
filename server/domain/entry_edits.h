// The hand edits of a day as whole operations on the store: each loads the entries it needs,
// applies the rule of domain/day_editing.h and stores the outcome in one transaction, then
// answers the stored records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/day_editing.h"
#include "domain/entries.h"

namespace orvella {

class Db;

struct BoundaryEdit {
    EntryRow entry;
    std::optional<EntryRow> adjacent;  // the neighbour whose edge moved or was trimmed
    std::vector<std::int64_t> removed_ids;
    // The running entry when the edit moved or cut it, so other devices can take it over.
    std::optional<EntryRow> running_changed;
    std::string summary;  // what the edit did, in words: "Sleep shortened, Running moved"
};
BoundaryEdit edit_boundary(Db& db, std::int64_t user_id, const EntryRow& entry, Boundary boundary,
                           Millis new_time, Millis now);

struct ActivityReplacement {
    EntryRow entry;
    std::vector<std::int64_t> merged_entry_ids;
    std::string summary;
};
ActivityReplacement edit_activity(Db& db, std::int64_t user_id, const EntryRow& entry,
                                  std::int64_t new_activity_id, Millis now);

struct EntrySplit {
    EntryRow first;
    EntryRow second;
    std::string summary;
};
EntrySplit edit_split(Db& db, std::int64_t user_id, const EntryRow& entry, Millis split_time,
                      std::int64_t new_activity_id, Millis now);

struct EntryCreation {
    EntryRow entry;
    std::vector<std::int64_t> merged_entry_ids;
    std::optional<EntryRow> running_changed;  // as for BoundaryEdit
    std::string summary;
};
EntryCreation edit_create(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis start,
                          Millis end, Millis now);

// Deletes one entry and logs it for undo; false when the user has no such entry.
bool edit_delete(Db& db, std::int64_t user_id, std::int64_t entry_id, Millis now);

}  // namespace orvella
