#include "domain/day_editing_store.h"

#include <algorithm>
#include <unordered_map>

#include "store/db.h"

namespace orvella {

EntrySpan read_span(const Row& r) {
    return EntrySpan{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3)};
}

std::vector<EntrySpan> load_spans(Db& db, std::int64_t user_id, Millis from, Millis to) {
    // Entries never overlap, so at most one entry that starts before `from` can reach it: the
    // latest such one. Both reads then stay on the (user, start) index.
    auto before = db.query_one(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms < ? ORDER BY start_ms DESC, id DESC LIMIT 1",
        read_span, user_id, from);
    auto out = db.query_all(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms >= ? AND start_ms <= ? ORDER BY start_ms, id",
        read_span, user_id, from, to);
    if (before && (!before->end || *before->end >= from)) out.insert(out.begin(), *before);
    return out;
}

std::map<std::int64_t, std::int64_t> store_changes(Db& db, std::int64_t user_id,
                                                   const EntryChanges& changes, Millis now,
                                                   const std::vector<EntrySpan>* before) {
    std::unordered_map<std::int64_t, const EntrySpan*> stored;
    if (before) {
        stored.reserve(before->size());
        for (const auto& e : *before) stored[e.id] = &e;
    }
    for (auto id : changes.removed) {
        db.exec("DELETE FROM time_entries WHERE id=? AND user_id=?", id, user_id);
    }
    std::vector<EntrySpan> ordered = changes.upserts;
    std::stable_sort(ordered.begin(), ordered.end(), [](const EntrySpan& a, const EntrySpan& b) {
        return a.end.has_value() > b.end.has_value();
    });
    std::map<std::int64_t, std::int64_t> ids;
    for (const auto& e : ordered) {
        auto was = e.id > 0 ? stored.find(e.id) : stored.end();
        if (was != stored.end() && was->second->activity_id == e.activity_id &&
            was->second->start == e.start) {
            db.exec("UPDATE time_entries SET end_ms=?, updated_at=? WHERE id=? AND user_id=?",
                    e.end, now, e.id, user_id);
        } else if (e.id > 0) {
            db.exec(
                "UPDATE time_entries SET activity_id=?, start_ms=?, end_ms=?, updated_at=? "
                "WHERE id=? AND user_id=?",
                e.activity_id, e.start, e.end, now, e.id, user_id);
        } else {
            ids[e.id] = db.insert(
                "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
                user_id, e.activity_id, e.start, e.end, now, now);
        }
    }
    return ids;
}

}  // namespace orvella
