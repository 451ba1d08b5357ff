// The store functions of time entries (domain/entries.h): every statement that reads or writes
// the entries aggregate for tracking and its answers.
#include <string>

#include "domain/entries.h"
#include "store/db.h"

namespace orvella {

namespace {

constexpr const char* kSelect =
    "SELECT e.id, e.user_id, e.activity_id, e.start_ms, e.end_ms, e.created_at, e.updated_at, "
    "a.name, a.icon, a.icon_color FROM time_entries e JOIN activities a ON a.id = e.activity_id ";

// The columns of kSelect from `first` on.
EntryRow read_row(const Row& s, int first = 0) {
    EntryRow r;
    r.id = s.int64(first);
    r.user_id = s.int64(first + 1);
    r.activity_id = s.int64(first + 2);
    r.start = s.int64(first + 3);
    r.end = s.opt_int64(first + 4);
    r.created_at = s.int64(first + 5);
    r.updated_at = s.int64(first + 6);
    r.activity_name = s.text(first + 7);
    r.activity_icon = s.opt_text(first + 8);
    r.activity_icon_color = s.opt_text(first + 9);
    return r;
}

EntryRow stored(Db& db, std::int64_t user_id, std::int64_t entry_id) {
    auto row = find_entry(db, user_id, entry_id);
    if (!row) throw DbError("A time entry just written could not be read back.");
    return *row;
}

// The rows of the statements below: a kind, then kSelect's columns.
enum RowKind : std::int64_t { kStopped = 1, kStarted = 2, kAlreadyRunning = 3, kFolder = 4 };

// tracking.cpp's begin in one statement: the same checks, the running entry ended where the new
// one starts, and the new one at GREATEST(now, latest end, running start). The insert waits for
// the update's count, so the running entry has ended before the one-running-entry index sees the
// new one.
constexpr const char* kBeginAtOnce =
    "WITH act AS (SELECT trackable FROM activities "
    "WHERE id = CAST(?2 AS BIGINT) AND user_id = CAST(?1 AS BIGINT) AND deleted_at IS NULL), "
    "run AS (SELECT id, activity_id, start_ms FROM time_entries "
    "WHERE user_id = ?1 AND end_ms IS NULL), "
    "go AS (SELECT GREATEST(CAST(?3 AS BIGINT), "
    "COALESCE((SELECT end_ms FROM time_entries WHERE user_id = ?1 AND end_ms IS NOT NULL "
    "ORDER BY start_ms DESC LIMIT 1), 0), "
    "COALESCE((SELECT start_ms FROM run), ?3)) AS start_ms "
    "FROM act WHERE act.trackable <> 0 AND NOT EXISTS (SELECT 1 FROM run WHERE activity_id = ?2)), "
    "stopped AS (UPDATE time_entries t SET end_ms = go.start_ms, updated_at = ?3 FROM go, run "
    "WHERE t.id = run.id "
    "RETURNING t.id, t.user_id, t.activity_id, t.start_ms, t.end_ms, t.created_at, t.updated_at), "
    "started AS (INSERT INTO time_entries(user_id, activity_id, start_ms, end_ms, created_at, "
    "updated_at) SELECT ?1, ?2, go.start_ms, CAST(NULL AS BIGINT), ?3, ?3 FROM go "
    "WHERE (SELECT COUNT(*) FROM stopped) >= 0 "
    "RETURNING id, user_id, activity_id, start_ms, end_ms, created_at, updated_at) "
    "SELECT 1, s.*, a.name, a.icon, a.icon_color FROM stopped s "
    "JOIN activities a ON a.id = s.activity_id "
    "UNION ALL SELECT 2, s.*, a.name, a.icon, a.icon_color FROM started s "
    "JOIN activities a ON a.id = s.activity_id "
    "UNION ALL SELECT 3, e.id, e.user_id, e.activity_id, e.start_ms, e.end_ms, e.created_at, "
    "e.updated_at, a.name, a.icon, a.icon_color FROM run "
    "JOIN time_entries e ON e.id = run.id JOIN activities a ON a.id = e.activity_id "
    "WHERE run.activity_id = ?2 AND EXISTS (SELECT 1 FROM act WHERE trackable <> 0) "
    "UNION ALL SELECT 4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM act "
    "WHERE trackable = 0";

// tracking.cpp's stop in one statement.
constexpr const char* kStopAtOnce =
    "WITH s AS (UPDATE time_entries SET end_ms = GREATEST(CAST(?2 AS BIGINT), start_ms), "
    "updated_at = ?2 WHERE user_id = CAST(?1 AS BIGINT) AND end_ms IS NULL "
    "RETURNING id, user_id, activity_id, start_ms, end_ms, created_at, updated_at) "
    "SELECT s.*, a.name, a.icon, a.icon_color FROM s JOIN activities a ON a.id = s.activity_id";

}  // namespace

std::optional<EntryRow> find_entry(Db& db, std::int64_t user_id, std::int64_t entry_id) {
    return db.query_one(
        std::string(kSelect) + "WHERE e.id=? AND e.user_id=?",
        [](const Row& r) { return read_row(r); }, entry_id, user_id);
}

std::optional<EntryRow> running_entry(Db& db, std::int64_t user_id) {
    return db.query_one(
        std::string(kSelect) + "WHERE e.user_id=? AND e.end_ms IS NULL",
        [](const Row& r) { return read_row(r); }, user_id);
}

std::vector<EntryRow> entries_overlapping(Db& db, std::int64_t user_id, Millis from, Millis to,
                                          Millis now) {
    return db.query_all(
        std::string(kSelect) +
            "WHERE e.user_id=?1 AND e.start_ms < ?2 AND "
            "COALESCE(e.end_ms, CASE WHEN ?3 > e.start_ms THEN ?3 ELSE e.start_ms END) > ?4 "
            // Entries never overlap: nothing that starts before the latest start ahead of `from`
            // can reach it, so the read begins there instead of at the user's first entry.
            "AND e.start_ms >= COALESCE((SELECT MAX(start_ms) FROM time_entries "
            "WHERE user_id=?1 AND start_ms < ?4), ?4) "
            "ORDER BY e.start_ms, e.id",
        [](const Row& r) { return read_row(r); }, user_id, to, now, from);
}

Millis latest_end(Db& db, std::int64_t user_id) {
    // Entries never overlap, so the finished entry that started last also ended last; walking the
    // (user, start) index backwards finds it without reading the user's whole history.
    return db
        .query_value<std::optional<Millis>>(
            "SELECT end_ms FROM time_entries WHERE user_id=? AND end_ms IS NOT NULL "
            "ORDER BY start_ms DESC LIMIT 1",
            user_id)
        .value_or(std::nullopt)
        .value_or(0);
}

EntryRow end_entry(Db& db, std::int64_t user_id, std::int64_t entry_id, Millis end, Millis now) {
    db.exec("UPDATE time_entries SET end_ms=?, updated_at=? WHERE id=? AND user_id=?", end, now,
            entry_id, user_id);
    return stored(db, user_id, entry_id);
}

EntryRow insert_running_entry(Db& db, std::int64_t user_id, std::int64_t activity_id, Millis start,
                              Millis now) {
    auto id = db.insert(
        "INSERT INTO time_entries(user_id, activity_id, start_ms, end_ms, created_at, "
        "updated_at) "
        "VALUES (?, ?, ?, NULL, ?, ?)",
        user_id, activity_id, start, now, now);
    return stored(db, user_id, id);
}

std::optional<bool> activity_trackable(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    return db.query_value<bool>(
        "SELECT trackable FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL",
        activity_id, user_id);
}

bool delete_entry_row(Db& db, std::int64_t user_id, std::int64_t entry_id) {
    return db
        .query_value<std::int64_t>("DELETE FROM time_entries WHERE id=? AND user_id=? RETURNING id",
                                   entry_id, user_id)
        .has_value();
}

std::optional<BeginOutcome> begin_entry_at_once(Db& db, std::int64_t user_id,
                                                std::int64_t activity_id, Millis now) {
    if (db.engine() != Engine::Postgres) return std::nullopt;
    BeginOutcome out;
    out.refusal = BeginOutcome::Refusal::UnknownActivity;  // unless a row says otherwise
    auto s = db.statement(kBeginAtOnce).with(user_id, activity_id, now);
    while (s.step()) {
        switch (s.int64(0)) {
            case kStopped:
                out.refusal = BeginOutcome::Refusal::None;
                out.stopped = read_row(s, 1);
                break;
            case kStarted:
                out.refusal = BeginOutcome::Refusal::None;
                out.started = read_row(s, 1);
                out.changed = true;
                break;
            case kAlreadyRunning:
                out.refusal = BeginOutcome::Refusal::None;
                out.started = read_row(s, 1);
                break;
            case kFolder:
                out.refusal = BeginOutcome::Refusal::Folder;
                break;
            default:
                throw DbError("The start of an entry answered a row it cannot have.");
        }
    }
    return out;
}

std::optional<StopOutcome> stop_entry_at_once(Db& db, std::int64_t user_id, Millis now) {
    if (db.engine() != Engine::Postgres) return std::nullopt;
    return StopOutcome{db.query_one(
        kStopAtOnce, [](const Row& r) { return read_row(r); }, user_id, now)};
}

}  // namespace orvella
