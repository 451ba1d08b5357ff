#include "domain/day_editing_store.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/db.h"

namespace orvella {

EntrySpan read_span(const Row& r) {
    return EntrySpan{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3)};
}

std::vector<EntrySpan> latest_start_per_activity(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT activity_id, MAX(start_ms) FROM time_entries WHERE user_id=? GROUP BY activity_id",
        [](const Row& r) {
            return EntrySpan{0, r.int64(0), r.int64(1), std::nullopt};
        },
        user_id);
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

namespace {

// Rows per insert statement: few statements for a long journal, within every engine's parameter
// limit (six per row).
constexpr std::size_t kEntriesPerInsert = 256;

// The insert of `count` entries, answering each new row's id with its start.
const std::string& insert_entries_sql(std::size_t count) {
    // One text per power of two, built once: the statement cache finds it by its text.
    static const auto texts = [] {
        std::vector<std::string> out(kEntriesPerInsert + 1);
        for (std::size_t n = 1; n <= kEntriesPerInsert; n *= 2) {
            std::string sql =
                "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, "
                "updated_at) VALUES ";
            for (std::size_t i = 0; i < n; ++i)
                sql += i ? ", (?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?)";
            out[n] = sql + " RETURNING id, start_ms";
        }
        return out;
    }();
    return texts[count];
}

// Inserts new entries many to a statement, in their order, and records each one's stored id.
// Neither engine promises RETURNING's row order, so rows are matched by their start, which is
// unique among them (the caller checks).
void insert_entries(Db& db, std::int64_t user_id, const std::vector<const EntrySpan*>& added,
                    Millis now, std::map<std::int64_t, std::int64_t>& ids) {
    std::vector<std::pair<Millis, std::int64_t>> temp_of;  // start -> negative id, one group
    temp_of.reserve(std::min(added.size(), kEntriesPerInsert));
    std::size_t from = 0;
    for (std::size_t group = kEntriesPerInsert; group > 0; group /= 2) {
        for (; added.size() - from >= group; from += group) {
            auto s = db.statement(insert_entries_sql(group));
            temp_of.clear();
            int at = 1;
            for (std::size_t i = from; i < from + group; ++i) {
                const EntrySpan& e = *added[i];
                s.bind(at++, user_id);
                s.bind(at++, e.activity_id);
                s.bind(at++, e.start);
                s.bind(at++, e.end);
                s.bind(at++, now);
                s.bind(at++, now);
                temp_of.emplace_back(e.start, e.id);
            }
            std::sort(temp_of.begin(), temp_of.end());
            std::size_t returned = 0;
            while (s.step()) {
                auto it = std::lower_bound(temp_of.begin(), temp_of.end(),
                                           std::make_pair(s.int64(1), INT64_MIN));
                if (it == temp_of.end() || it->first != s.int64(1))
                    throw DbError("An inserted entry came back with a start it was not given.");
                ids[it->second] = s.int64(0);
                ++returned;
            }
            if (returned != group) throw DbError("An insert answered fewer entries than it wrote.");
        }
    }
}

// Whether no two of the entries start at the same instant.
bool starts_unique(const std::vector<const EntrySpan*>& entries) {
    std::vector<Millis> starts;
    starts.reserve(entries.size());
    for (const auto* e : entries) starts.push_back(e->start);
    std::sort(starts.begin(), starts.end());
    return std::adjacent_find(starts.begin(), starts.end()) == starts.end();
}

}  // namespace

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
    std::map<std::int64_t, std::int64_t> ids;
    // Ended entries first, then the one that runs: within each part, updates and then the new
    // entries in their order (so ids are handed out as one insert at a time would).
    std::vector<const EntrySpan*> added;
    for (bool running : {false, true}) {
        added.clear();
        for (const auto& e : changes.upserts) {
            if (e.end.has_value() == running) continue;
            if (e.id <= 0) {
                added.push_back(&e);
                continue;
            }
            auto was = stored.find(e.id);
            if (was != stored.end() && was->second->activity_id == e.activity_id &&
                was->second->start == e.start) {
                db.exec("UPDATE time_entries SET end_ms=?, updated_at=? WHERE id=? AND user_id=?",
                        e.end, now, e.id, user_id);
            } else {
                db.exec(
                    "UPDATE time_entries SET activity_id=?, start_ms=?, end_ms=?, updated_at=? "
                    "WHERE id=? AND user_id=?",
                    e.activity_id, e.start, e.end, now, e.id, user_id);
            }
        }
        if (starts_unique(added)) {
            insert_entries(db, user_id, added, now, ids);
            continue;
        }
        // Entries sharing a start (none of the edits make them) cannot be told apart in an
        // answer: one statement each.
        for (const auto* e : added)
            ids[e->id] = db.insert(
                "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
                user_id, e->activity_id, e->start, e->end, now, now);
    }
    return ids;
}

}  // namespace orvella
