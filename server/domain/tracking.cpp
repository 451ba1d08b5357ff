/*
 * Starts, switches and stops the user's running entry. Starting and stopping each try a single
 * store call first and, when that gives no result, do the same work step by step inside a
 * transaction. Both routes of a start end in refused_or, which turns a refusal into a field error.
 */
#include "domain/tracking.h"

#include <algorithm>

#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

TrackingChange refused_or(BeginOutcome&& outcome) {
    switch (outcome.refusal) {
        case BeginOutcome::Refusal::UnknownActivity:
            throw field_error("activity_id", "Activity not found.");
        case BeginOutcome::Refusal::Folder:
            throw field_error("activity_id", "This activity is a folder and cannot be tracked.");
        case BeginOutcome::Refusal::None:
            break;
    }
    return TrackingChange{std::move(outcome.stopped), std::move(outcome.started), outcome.changed};
}

// Opens a new entry at `now` after finishing the running one, in the caller's transaction.
BeginOutcome begin(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now) {
    BeginOutcome out;
    auto trackable = activity_trackable(db, user_id, activity_id);
    // An empty optional means the activity was not found, while a stored false means a folder.
    // Both return before anything is written.
    if (!trackable || !*trackable) {
        out.refusal =
            trackable ? BeginOutcome::Refusal::Folder : BeginOutcome::Refusal::UnknownActivity;
        return out;
    }
    auto running = running_entry(db, user_id);
    if (running && running->activity_id == activity_id) {
        out.started = std::move(running);
        return out;
    }
    // One instant ends the old entry and starts the new one, so they meet without gap or overlap.
    Millis start = begin_at(now, latest_end(db, user_id),
                            running ? std::optional<Millis>(running->start) : std::nullopt);
    if (running) out.stopped = end_entry(db, user_id, running->id, start, now);
    out.started = insert_running_entry(db, user_id, activity_id, start, now);
    out.changed = true;
    return out;
}

}  // namespace

Millis begin_at(Millis now, Millis latest_end, std::optional<Millis> running_start) {
    // With now = 100, latest_end = 120 and nothing running the result is 120; a running start of
    // 130 would make it 130. A missing running start falls back to `now`, which cannot alter the
    // maximum.
    return std::max({now, latest_end, running_start.value_or(now)});
}

TrackingChange start_tracking(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now) {
    if (auto done = begin_entry_at_once(db, user_id, activity_id, now))
        return refused_or(std::move(*done));
    Transaction tx(db);
    // A refusal throws here, before the commit.
    auto change = refused_or(begin(db, user_id, activity_id, now));
    tx.commit();
    return change;
}

TrackingChange switch_tracking(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis now) {
    return start_tracking(db, user_id, activity_id, now);
}

TrackingChange stop_tracking(Db& db, std::int64_t user_id, Millis now) {
    TrackingChange change;
    if (auto done = stop_entry_at_once(db, user_id, now)) {
        change.stopped = std::move(done->stopped);
    } else {
        // Finding the running entry and ending it share one transaction.
        Transaction tx(db);
        // Never before its start: the service's clock may have stepped back.
        if (auto running = running_entry(db, user_id))
            change.stopped =
                end_entry(db, user_id, running->id, std::max(now, running->start), now);
        tx.commit();
    }
    change.changed = change.stopped.has_value();
    return change;
}

bool delete_entry(Db& db, std::int64_t user_id, std::int64_t entry_id) {
    return delete_entry_row(db, user_id, entry_id);
}

}  // namespace orvella
