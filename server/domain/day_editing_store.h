// Reads a user's entries as spans for the day edits and stores what an edit changed.
#pragma once

#include <map>

#include "domain/day_editing.h"
#include "store/db.h"

namespace orvella {

// One row of (id, activity_id, start_ms, end_ms).
EntrySpan read_span(const Row& row);

// The user's entries that overlap or touch [from, to]; running entries included.
std::vector<EntrySpan> load_spans(Db& db, std::int64_t user_id, Millis from, Millis to);

// Each activity the user tracked, with its latest start (as a span without id or end).
std::vector<EntrySpan> latest_start_per_activity(Db& db, std::int64_t user_id);

// Writes the changes (inside the caller's transaction) and answers the stored id of every
// negative id. Entries that stop running are written before any that starts, so the store's
// one-running-entry index holds at every step. `before`, the stored entries the changes were
// made from, lets an entry whose only change is its end be written without touching the
// indexes of its start and activity.
std::map<std::int64_t, std::int64_t> store_changes(Db& db, std::int64_t user_id,
                                                   const EntryChanges& changes, Millis now,
                                                   const std::vector<EntrySpan>* before = nullptr);

}  // namespace orvella
