#include "domain/day_editing_store.h"

#include <algorithm>

namespace orvella {

std::vector<EntrySpan> load_spans(Db& db, std::int64_t user_id, Millis from, Millis to) {
    std::vector<EntrySpan> out;
    // Entries never overlap, so at most one entry that starts before `from` can reach it: the
    // latest such one. Both reads then stay on the (user, start) index.
    auto& before = db.prepare(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms < ? ORDER BY start_ms DESC, id DESC LIMIT 1");
    before.with(user_id, from);
    if (before.step()) {
        EntrySpan e{before.int64(0), before.int64(1), before.int64(2), before.opt_int64(3)};
        if (!e.end || *e.end >= from) out.push_back(e);
    }
    before.reset();
    auto& s = db.prepare(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms >= ? AND start_ms <= ? ORDER BY start_ms, id");
    s.with(user_id, from, to);
    while (s.step()) out.push_back(EntrySpan{s.int64(0), s.int64(1), s.int64(2), s.opt_int64(3)});
    s.reset();
    return out;
}

std::map<std::int64_t, std::int64_t> store_changes(Db& db, std::int64_t user_id,
                                                   const EntryChanges& changes, Millis now) {
    for (auto id : changes.removed) {
        db.prepare("DELETE FROM time_entries WHERE id=? AND user_id=?").with(id, user_id).run();
    }
    std::vector<EntrySpan> ordered = changes.upserts;
    std::stable_sort(ordered.begin(), ordered.end(), [](const EntrySpan& a, const EntrySpan& b) {
        return a.end.has_value() > b.end.has_value();
    });
    std::map<std::int64_t, std::int64_t> ids;
    for (const auto& e : ordered) {
        if (e.id > 0) {
            db.prepare(
                  "UPDATE time_entries SET activity_id=?, start_ms=?, end_ms=?, updated_at=? "
                  "WHERE id=? AND user_id=?")
                .with(e.activity_id, e.start, e.end, now, e.id, user_id)
                .run();
        } else {
            db.prepare(
                  "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, "
                  "updated_at) VALUES (?, ?, ?, ?, ?, ?)")
                .with(user_id, e.activity_id, e.start, e.end, now, now)
                .run();
            ids[e.id] = db.last_insert_id();
        }
    }
    return ids;
}

}  // namespace orvella
