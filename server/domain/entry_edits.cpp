/*
 * Carries out the hand edits of a user's entries, each within one transaction. An edit loads the
 * spans around it, lets a rule function work out the changes in memory, writes them with
 * store_changes, logs them for undo and reads the stored rows back for the answer. log_edit needs
 * the spans as they were before the change and the id map from store_changes, so it comes after
 * both. edit_delete uses no rule function and builds its one span from the row it removes.
 */
#include "domain/entry_edits.h"

#include "domain/day_editing_store.h"
#include "domain/edit_log.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

constexpr Millis kDayMs = 24LL * 60 * 60 * 1000;
// How far around an edit touching entries of the same activity are looked for.
constexpr Millis kMergeReachMs = kDayMs;

// Throws when the row is missing. The edits call it before tx.commit(), so one that cannot read
// its own result back is never committed.
EntryRow stored(Db& db, std::int64_t user_id, std::int64_t id) {
    auto row = find_entry(db, user_id, id);
    if (!row) throw not_found_error("Time entry not found.");
    return *row;
}

// An id that store_changes did not map is already the stored one and comes back unchanged: with 5
// mapped to 57, 5 gives 57 and 12 stays 12.
std::int64_t real_id(const std::map<std::int64_t, std::int64_t>& ids, std::int64_t id) {
    auto it = ids.find(id);
    return it == ids.end() ? id : it->second;
}

// The running entry after the edit, when the edit touched it.
std::optional<EntryRow> running_if_changed(Db& db, std::int64_t user_id,
                                           const EntryChanges& changes) {
    auto running = running_entry(db, user_id);
    if (!running) return std::nullopt;
    // Matching against the upserts leaves out a running entry that was merely loaded as a
    // neighbour.
    for (const auto& e : changes.upserts)
        if (e.id == running->id) return running;
    return std::nullopt;
}

// Logs the edit for undo, in the edit's transaction, and answers what it did in words.
std::string log_edit(Db& db, std::int64_t user_id, const std::vector<EntrySpan>& spans,
                     const EntryChanges& changes, const std::map<std::int64_t, std::int64_t>& ids,
                     const std::string& lead, std::optional<std::int64_t> primary, Millis now) {
    // The summary is worded from the images, so they come first, and both go into the same log
    // record.
    auto images = images_of(spans, changes, ids);
    auto summary = summary_of(db, user_id, lead, primary, images);
    record_edit(db, user_id, images, summary, now);
    return summary;
}

}  // namespace

BoundaryEdit edit_boundary(Db& db, std::int64_t user_id, const EntryRow& entry, Boundary boundary,
                           Millis new_time, Millis now) {
    // The range spans the old and the new place of the edge, so entries the move runs into are
    // loaded too. Moving the start of a 9:00 to 10:00 entry to 8:00 loads 8:00 to 10:00.
    Millis from = std::min(entry.start, new_time);
    // A running entry counts as reaching to now, and a new time in the future widens the range
    // only up to now: old end 10:00, new time 12:00 and now 11:00 give 11:00.
    Millis to = std::max(entry.end.value_or(now), std::min(new_time, now));
    Transaction tx(db);
    auto spans = load_spans(db, user_id, from, to);
    auto out = adjust_boundary(spans, entry.id, boundary, new_time, now);
    auto ids = store_changes(db, user_id, out.changes, now);
    auto summary = log_edit(db, user_id, spans, out.changes, ids, "", std::nullopt, now);
    BoundaryEdit edit{stored(db, user_id, entry.id), std::nullopt, out.removed_ids, std::nullopt,
                      summary};
    if (out.adjacent) edit.adjacent = stored(db, user_id, out.adjacent->id);
    tx.commit();
    edit.running_changed = running_if_changed(db, user_id, out.changes);
    return edit;
}

ActivityReplacement edit_activity(Db& db, std::int64_t user_id, const EntryRow& entry,
                                  std::int64_t new_activity_id, Millis now) {
    Transaction tx(db);
    auto spans = load_spans(db, user_id, entry.start - kMergeReachMs,
                            entry.end.value_or(now) + kMergeReachMs);
    auto out = replace_activity(spans, entry.id, new_activity_id);
    auto ids = store_changes(db, user_id, out.changes, now);
    auto summary =
        log_edit(db, user_id, spans, out.changes, ids, "Activity replaced", out.entry.id, now);
    ActivityReplacement edit{stored(db, user_id, out.entry.id), out.merged_entry_ids, summary};
    tx.commit();
    return edit;
}

EntrySplit edit_split(Db& db, std::int64_t user_id, const EntryRow& entry, Millis split_time,
                      std::int64_t new_activity_id, Millis now) {
    Transaction tx(db);
    // No extra reach here, unlike the edits that may merge with neighbours.
    auto spans = load_spans(db, user_id, entry.start, entry.end.value_or(now));
    auto out = split_entry(spans, entry.id, split_time, new_activity_id, now);
    auto ids = store_changes(db, user_id, out.changes, now);
    auto summary = log_edit(db, user_id, spans, out.changes, ids, "Entry split", out.first.id, now);
    // The second half may get its id only when stored, so it is looked up through the id map.
    EntrySplit edit{stored(db, user_id, out.first.id),
                    stored(db, user_id, real_id(ids, out.second.id)), summary};
    tx.commit();
    return edit;
}

EntryCreation edit_create(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis start,
                          Millis end, Millis now) {
    Transaction tx(db);
    auto spans = load_spans(db, user_id, start - kMergeReachMs, end + kMergeReachMs);
    auto out = create_entry(spans, activity_id, start, end, now);
    auto ids = store_changes(db, user_id, out.changes, now);
    std::int64_t created = real_id(ids, out.entry.id);
    // Read before logging, because the activity's name opens the summary.
    auto row = stored(db, user_id, created);
    auto summary =
        log_edit(db, user_id, spans, out.changes, ids, row.activity_name + " added", created, now);
    EntryCreation edit{row, out.merged_entry_ids, std::nullopt, summary};
    tx.commit();
    // A running entry that absorbed or was cut by the new one keeps its id but not its start.
    edit.running_changed = running_if_changed(db, user_id, out.changes);
    return edit;
}

bool edit_delete(Db& db, std::int64_t user_id, std::int64_t entry_id, Millis now) {
    Transaction tx(db);
    auto row = find_entry(db, user_id, entry_id);
    // Nothing has been written yet, so leaving without a commit loses nothing.
    if (!row) return false;
    delete_entry_row(db, user_id, entry_id);
    // The row read before the deletion is the source of the image kept for undo. No row is added,
    // so the id map passed on is empty.
    std::vector<EntrySpan> spans{{row->id, row->activity_id, row->start, row->end}};
    EntryChanges changes;
    changes.removed.push_back(entry_id);
    log_edit(db, user_id, spans, changes, {}, "Entry deleted", entry_id, now);
    tx.commit();
    return true;
}

}  // namespace orvella
