// The per-user log of edits behind undo and redo: each edit of the day or deletion from the
// catalogue is one group of rows (entries, and catalogue records) as they were before and after
// it. Undo writes the group's before-images back as a new group and redo reverses that undo, both
// only while every row of the group is still as the group left it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/catalogue_records.h"
#include "domain/day_editing.h"
#include "domain/entries.h"

namespace orvella {

class Db;

// How many groups a user keeps, and for how long.
constexpr int kEditGroupsKept = 50;
constexpr Millis kEditGroupsKeptMs = 30LL * 24 * 60 * 60 * 1000;

// One entry as a group found it and left it; nullopt: no such entry.
struct EditImage {
    std::int64_t entry_id = 0;
    std::optional<EntrySpan> before;
    std::optional<EntrySpan> after;
};

// The images of an edit computed over `spans` (the stored entries it was made from): `ids` maps
// the changes' negative ids to the stored ones. Entries the edit left alone are not included.
std::vector<EditImage> images_of(const std::vector<EntrySpan>& spans, const EntryChanges& changes,
                                 const std::map<std::int64_t, std::int64_t>& ids);

// What the user would read about the images: "Entry split", "Sleep shortened, Running moved".
// `lead` (may be empty) names the edit itself; `primary` is the entry it was made on, left out
// of the neighbours' phrases.
std::string summary_of(Db& db, std::int64_t user_id, const std::string& lead,
                       std::optional<std::int64_t> primary, const std::vector<EditImage>& images);

// Records a user's edit (inside the caller's transaction): a new edit ends what could be redone,
// and groups past the limits go. Nothing is recorded for an edit that changed nothing.
void record_edit(Db& db, std::int64_t user_id, const std::vector<EditImage>& images,
                 const std::string& summary, Millis now);
// The same for a catalogue deletion, with the records it touched besides the entries.
void record_edit(Db& db, std::int64_t user_id, const std::vector<EditImage>& images,
                 const std::vector<RecordImage>& records, const std::string& summary, Millis now);

struct UndoOutcome {
    std::string summary;            // of the edit undone or redone
    std::vector<EntryRow> entries;  // every entry the step wrote, as stored now
    std::vector<std::int64_t> removed_entry_ids;
    bool running_touched = false;    // the running entry started, stopped or moved
    bool catalogue_changed = false;  // activities, areas, shares or tiles were written back
};

// Undoes the user's latest applied edit / redoes the latest undone one, each in a transaction
// of its own. Raises 404 "Nothing to undo." / "Nothing to redo.", and 409 "This was changed on
// another device." (changing nothing) when a row of the group changed since, or when writing it
// back would overlap an entry made since, name an activity that is gone, or break the catalogue
// (see check_records).
UndoOutcome undo_edit(Db& db, std::int64_t user_id, Millis now);
UndoOutcome redo_edit(Db& db, std::int64_t user_id, Millis now);

}  // namespace orvella
