// The edit log as stored: its groups (edit_groups), the entries' images of each (edit_rows) and
// its catalogue records' JSON images (edit_records), with the reads and writes of the entries a
// group writes back. Their SQL lives in edit_log_store.cpp alone; the rules of undo and redo over
// them are in edit_log.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/catalogue_records.h"
#include "domain/edit_log.h"

namespace orvella {

class Db;

// What made a group: a user's edit, or the undo or redo that reversed another group.
enum class GroupKind { Edit, Undo, Redo };

// Where an edit stands (edit_groups.undone): applied, undone and so redoable, or undone with its
// redo ended by a newer edit.
enum class EditState : std::int64_t { Applied = 0, Undone = 1, RedoEnded = 2 };

// A group to write back: `id` is the group whose images are reversed, `target` the edit it
// concerns (the edit itself for an undo, the edit the undo reversed for a redo).
struct LoggedGroup {
    std::int64_t id = 0;
    std::int64_t target = 0;
    std::string summary;
};

// Stores a group with its images and answers its id. `target` is the reversed group of an undo or
// a redo; an edit has none.
std::int64_t insert_group(Db& db, std::int64_t user_id, GroupKind kind,
                          std::optional<std::int64_t> target, const std::vector<EditImage>& images,
                          const std::vector<RecordImage>& records, const std::string& summary,
                          Millis now);

// Removes, with their rows and records, the user's groups made before `cutoff`, the edits older
// than the newest `edits_kept`, and the undos and redos of those edits.
void delete_groups_beyond(Db& db, std::int64_t user_id, Millis cutoff, int edits_kept);

// The group's entry images, by entry id.
std::vector<EditImage> group_images(Db& db, std::int64_t group_id);
// The group's catalogue records, by kind and id; nullopt when one is of a kind this build does
// not know.
std::optional<std::vector<RecordImage>> group_records(Db& db, std::int64_t group_id);
std::optional<Millis> group_created_at(Db& db, std::int64_t group_id);

// The user's newest edit still applied, made at or after `since`.
std::optional<LoggedGroup> latest_applied_edit(Db& db, std::int64_t user_id, Millis since);
// The user's newest undo made at or after `since` whose edit is still undone.
std::optional<LoggedGroup> latest_redoable_undo(Db& db, std::int64_t user_id, Millis since);
void set_edit_state(Db& db, std::int64_t group_id, EditState state);
// Every undone edit of the user can no longer be redone.
void end_redos(Db& db, std::int64_t user_id);

// The user's entry as stored now; nullopt when there is none.
std::optional<EntrySpan> logged_entry_now(Db& db, std::int64_t user_id, std::int64_t entry_id);
// Whether the user's activity row still exists (a deleted one is written back by its group).
bool logged_activity_exists(Db& db, std::int64_t user_id, std::int64_t activity_id);
// The name of the user's activity, for a group's summary.
std::optional<std::string> logged_activity_name(Db& db, std::int64_t user_id,
                                                std::int64_t activity_id);
// The ids of the user's entries that overlap [start, end) (a running one lasting forever).
std::vector<std::int64_t> entry_ids_overlapping(Db& db, std::int64_t user_id, Millis start,
                                                Millis end);

// Deletes the user's entries of these ids, in this order.
void delete_logged_entries(Db& db, std::int64_t user_id, const std::vector<std::int64_t>& ids);
// Writes each image's before-image that exists: over the stored entry when the image has an
// after-image, and otherwise as that entry again, with its id. Ended entries go first, then the
// running one, so the one-running-entry index holds at every step.
void write_before_images(Db& db, std::int64_t user_id, const std::vector<EditImage>& images,
                         Millis now);

}  // namespace orvella
