/*
 * Changes the user's running entry inside a transaction and reports which entries were stopped and
 * started. Starting and switching share `begin`, which validates, closes the running entry and
 * then inserts the new one. Times are clamped, so a clock that steps back cannot give an entry an
 * end before its start.
 */
#include "domain/tracking.h"

#include "domain/activities.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

// Opens a new entry at `now` (never before the end of the user's latest entry) after finishing
// the running one, in the caller's transaction.
TrackingChange begin(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now) {
    TrackingChange change;
    if (!is_trackable_activity(db, user_id, activity_id)) {
        // Asked only after a refusal, to choose between the two error messages. Both are thrown
        // before any write.
        if (!db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL",
                       activity_id, user_id))
            throw field_error("activity_id", "Activity not found.");
        throw field_error("activity_id", "This activity is a folder and cannot be tracked.");
    }
    auto running = running_entry(db, user_id);
    if (running && running->activity_id == activity_id) {
        change.started = running;
        return change;
    }
    Millis start = std::max(now, latest_end(db, user_id));
    if (running) {
        // If the running entry began at 10:00:05 and the clock reads 10:00:00, the old entry ends
        // and the new one starts at 10:00:05.
        start = std::max(start, running->start);
        // The old entry is closed before the insert, so two are never open at once, and both share
        // `start`, leaving no gap. `updated_at` keeps the unclamped clock.
        db.exec("UPDATE time_entries SET end_ms=?, updated_at=? WHERE id=?", start, now,
                running->id);
        change.stopped = find_entry(db, user_id, running->id);
    }
    auto id = db.insert(
        "INSERT INTO time_entries(user_id, activity_id, start_ms, end_ms, created_at, "
        "updated_at) "
        "VALUES (?, ?, ?, NULL, ?, ?)",
        user_id, activity_id, start, now, now);
    change.started = find_entry(db, user_id, id);
    return change;
}

}  // namespace

TrackingChange start_tracking(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now) {
    Transaction tx(db);
    auto change = begin(db, user_id, activity_id, now);
    tx.commit();
    return change;
}

TrackingChange switch_tracking(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now) {
    return start_tracking(db, user_id, activity_id, now);
}

TrackingChange stop_tracking(Db& db, std::int64_t user_id, Millis now) {
    Transaction tx(db);
    TrackingChange change;
    if (auto running = running_entry(db, user_id)) {
        // ?1 is used twice, so the numbered parameters must match the order of the bound values.
        // An end that would precede the start becomes a zero-length entry.
        db.exec(
            "UPDATE time_entries SET end_ms=CASE WHEN ?1 > start_ms THEN ?1 ELSE start_ms END, "
            "updated_at=?2 WHERE id=?3",
            now, now, running->id);
        change.stopped = find_entry(db, user_id, running->id);
    }
    tx.commit();
    return change;
}

bool delete_entry(Db& db, std::int64_t user_id, std::int64_t entry_id) {
    // RETURNING yields a row only if one was deleted, so a missing entry and another user's entry
    // both give false.
    return db
        .query_value<std::int64_t>("DELETE FROM time_entries WHERE id=? AND user_id=? RETURNING id",
                                   entry_id, user_id)
        .has_value();
}

}  // namespace orvella
