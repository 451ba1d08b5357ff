#include "domain/edit_log.h"

#include <algorithm>
#include <boost/json.hpp>
#include <set>
#include <unordered_map>

#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

const char* const kChanged = "This was changed on another device.";

std::optional<EntrySpan> image(const Row& r, int at) {
    if (!r.int64(at)) return std::nullopt;
    return EntrySpan{0, r.int64(at + 1), r.int64(at + 2), r.opt_int64(at + 3)};
}

std::vector<EditImage> group_images(Db& db, std::int64_t group_id) {
    return db.query_all(
        "SELECT entry_id, before_exists, before_activity_id, before_start_ms, before_end_ms, "
        "after_exists, after_activity_id, after_start_ms, after_end_ms FROM edit_rows "
        "WHERE group_id=? ORDER BY entry_id",
        [](const Row& r) {
            EditImage out{r.int64(0), image(r, 1), image(r, 5)};
            if (out.before) out.before->id = out.entry_id;
            if (out.after) out.after->id = out.entry_id;
            return out;
        },
        group_id);
}

std::vector<RecordImage> group_records(Db& db, std::int64_t group_id) {
    auto image = [](const Row& r, int at) -> std::optional<boost::json::object> {
        if (r.is_null(at)) return std::nullopt;
        auto parsed = boost::json::parse(r.text(at));
        if (!parsed.is_object()) return std::nullopt;
        return std::move(parsed.as_object());
    };
    std::vector<RecordImage> out;
    auto rows = db.query_all(
        "SELECT kind, record_id, before_json, after_json FROM edit_records WHERE group_id=? "
        "ORDER BY kind, record_id",
        [&](const Row& r) {
            return std::pair(
                record_kind_from(r.text(0)),
                RecordImage{RecordKind::Activity, r.int64(1), image(r, 2), image(r, 3)});
        },
        group_id);
    for (auto& [kind, record] : rows) {
        // A record of a kind this build does not know cannot be written back safely.
        if (!kind) throw detail_error(ErrorKind::Conflict, kChanged);
        record.kind = *kind;
        out.push_back(std::move(record));
    }
    return out;
}

std::int64_t write_group(Db& db, std::int64_t user_id, const char* kind,
                         std::optional<std::int64_t> target, const std::vector<EditImage>& images,
                         const std::vector<RecordImage>& records, const std::string& summary,
                         Millis now) {
    auto group = db.insert(
        "INSERT INTO edit_groups (user_id, kind, target_id, undone, summary, created_at) "
        "VALUES (?, ?, ?, 0, ?, ?)",
        user_id, std::string(kind), target, summary, now);
    auto exists = [](const std::optional<EntrySpan>& e) -> std::int64_t { return e ? 1 : 0; };
    auto activity = [](const std::optional<EntrySpan>& e) {
        return e ? std::optional<std::int64_t>(e->activity_id) : std::nullopt;
    };
    auto start = [](const std::optional<EntrySpan>& e) {
        return e ? std::optional<Millis>(e->start) : std::nullopt;
    };
    auto end = [](const std::optional<EntrySpan>& e) { return e ? e->end : std::nullopt; };
    for (const auto& im : images)
        db.exec(
            "INSERT INTO edit_rows (group_id, entry_id, before_exists, before_activity_id, "
            "before_start_ms, before_end_ms, after_exists, after_activity_id, after_start_ms, "
            "after_end_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            group, im.entry_id, exists(im.before), activity(im.before), start(im.before),
            end(im.before), exists(im.after), activity(im.after), start(im.after), end(im.after));
    auto text = [](const std::optional<boost::json::object>& o) {
        return o ? std::optional<std::string>(boost::json::serialize(*o)) : std::nullopt;
    };
    for (const auto& r : records)
        db.exec(
            "INSERT INTO edit_records (group_id, kind, record_id, before_json, after_json) VALUES "
            "(?, ?, ?, ?, ?)",
            group, std::string(record_kind_name(r.kind)), r.id, text(r.before), text(r.after));
    // The newest kEditGroupsKept edits within kEditGroupsKeptMs stay, with the undos and redos
    // of those edits (which do not count against the limit, so every kept edit can be undone).
    auto oldest_kept = db.query_value<std::int64_t>(
        "SELECT id FROM edit_groups WHERE user_id=? AND kind='edit' ORDER BY id DESC LIMIT 1 "
        "OFFSET ?",
        user_id, std::int64_t(kEditGroupsKept - 1));
    const char* gone =
        "SELECT id FROM edit_groups WHERE user_id=? AND (created_at < ? OR (kind='edit' AND id < "
        "?) OR (kind<>'edit' AND target_id < ?))";
    Millis cutoff = now - kEditGroupsKeptMs;
    std::int64_t below = oldest_kept.value_or(0);
    db.exec(std::string("DELETE FROM edit_rows WHERE group_id IN (") + gone + ")", user_id, cutoff,
            below, below);
    db.exec(std::string("DELETE FROM edit_records WHERE group_id IN (") + gone + ")", user_id,
            cutoff, below, below);
    db.exec(std::string("DELETE FROM edit_groups WHERE id IN (") + gone + ")", user_id, cutoff,
            below, below);
    return group;
}

std::optional<EntrySpan> current_of(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.query_one(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE id=? AND user_id=?",
        [](const Row& r) {
            return EntrySpan{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3)};
        },
        id, user_id);
}

// Writes each row's before-image back over its after-image and records that as a group of
// `kind`. Raises the 409 before writing anything.
UndoOutcome write_back(Db& db, std::int64_t user_id, std::int64_t group_id, const char* kind,
                       std::int64_t target, const std::string& summary, Millis now) {
    auto images = group_images(db, group_id);
    auto records = group_records(db, group_id);
    std::set<std::int64_t> in_group;
    for (const auto& im : images) in_group.insert(im.entry_id);
    if (!records.empty()) {
        auto since =
            db.query_value<Millis>("SELECT created_at FROM edit_groups WHERE id=?", group_id);
        check_records(db, user_id, records, in_group, since.value_or(0));
    }
    for (const auto& im : images) {
        if (current_of(db, user_id, im.entry_id) != im.after)
            throw detail_error(ErrorKind::Conflict, kChanged);
        if (!im.before) continue;
        const auto& e = *im.before;
        if (!restores_activity(records, e.activity_id) &&
            !db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=?", e.activity_id, user_id))
            throw detail_error(ErrorKind::Conflict, kChanged);
        // Entries outside the group that the restored one would overlap were made since.
        auto others = db.query_all(
            "SELECT id FROM time_entries WHERE user_id=? AND start_ms < ? AND "
            "(end_ms IS NULL OR end_ms > ?)",
            [](const Row& r) { return r.int64(0); }, user_id, e.end.value_or(Timeline::kOpenEnd),
            e.start);
        for (auto id : others)
            if (!in_group.count(id)) throw detail_error(ErrorKind::Conflict, kChanged);
    }
    UndoOutcome out;
    out.summary = summary;
    // Deletions, then ended entries, then the one that runs: the one-running index holds.
    for (const auto& im : images) {
        if ((im.after && !im.after->end) || (im.before && !im.before->end))
            out.running_touched = true;
        if (im.before) continue;
        db.exec("DELETE FROM time_entries WHERE id=? AND user_id=?", im.entry_id, user_id);
        out.removed_entry_ids.push_back(im.entry_id);
    }
    // The catalogue between the entries' deletions and their writes: entries go before the
    // activity they name, and an activity comes back before its entries.
    write_records_gone(db, user_id, records);
    write_records_kept(db, user_id, records, now);
    out.catalogue_changed = !records.empty();
    for (bool running : {false, true}) {
        for (const auto& im : images) {
            if (!im.before || im.before->end.has_value() == running) continue;
            const auto& e = *im.before;
            if (im.after) {
                db.exec(
                    "UPDATE time_entries SET activity_id=?, start_ms=?, end_ms=?, updated_at=? "
                    "WHERE id=? AND user_id=?",
                    e.activity_id, e.start, e.end, now, e.id, user_id);
            } else {
                // The same id the reversed group removed: this entry is restored, not a new one,
                // so devices that still hold the id keep pointing at it.
                db.exec(
                    "INSERT INTO time_entries (id, user_id, activity_id, start_ms, end_ms, "
                    "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    e.id, user_id, e.activity_id, e.start, e.end, now, now);
            }
        }
    }
    std::vector<EditImage> reversed;
    reversed.reserve(images.size());
    for (const auto& im : images) {
        reversed.push_back(EditImage{im.entry_id, im.after, im.before});
        if (im.before)
            if (auto row = find_entry(db, user_id, im.entry_id)) out.entries.push_back(*row);
    }
    std::vector<RecordImage> records_reversed;
    records_reversed.reserve(records.size());
    for (const auto& r : records)
        records_reversed.push_back(RecordImage{r.kind, r.id, r.after, r.before});
    write_group(db, user_id, kind, target, reversed, records_reversed, summary, now);
    return out;
}

struct Found {
    std::int64_t id;
    std::int64_t target;
    std::string summary;
};

}  // namespace

std::vector<EditImage> images_of(const std::vector<EntrySpan>& spans, const EntryChanges& changes,
                                 const std::map<std::int64_t, std::int64_t>& ids) {
    std::unordered_map<std::int64_t, const EntrySpan*> before;
    for (const auto& e : spans) before[e.id] = &e;
    std::vector<EditImage> out;
    for (auto id : changes.removed) {
        auto it = before.find(id);
        if (it != before.end()) out.push_back(EditImage{id, *it->second, std::nullopt});
    }
    for (auto e : changes.upserts) {
        if (e.id <= 0) {
            auto it = ids.find(e.id);
            if (it == ids.end()) continue;
            e.id = it->second;
            out.push_back(EditImage{e.id, std::nullopt, e});
            continue;
        }
        auto it = before.find(e.id);
        std::optional<EntrySpan> was;
        if (it != before.end()) was = *it->second;
        if (was == e) continue;
        out.push_back(EditImage{e.id, was, e});
    }
    std::sort(out.begin(), out.end(),
              [](const EditImage& a, const EditImage& b) { return a.entry_id < b.entry_id; });
    return out;
}

std::string summary_of(Db& db, std::int64_t user_id, const std::string& lead,
                       std::optional<std::int64_t> primary, const std::vector<EditImage>& images) {
    auto name = [&](std::int64_t activity_id) {
        return db
            .query_value<std::string>("SELECT name FROM activities WHERE id=? AND user_id=?",
                                      activity_id, user_id)
            .value_or("Entry");
    };
    std::vector<std::string> phrases;
    if (!lead.empty()) phrases.push_back(lead);
    // Neighbours in time order, as the day shows them.
    std::vector<const EditImage*> order;
    for (const auto& im : images)
        if (!primary || im.entry_id != *primary) order.push_back(&im);
    auto start_of = [](const EditImage* im) {
        return im->before ? im->before->start : im->after->start;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](auto* a, auto* b) { return start_of(a) < start_of(b); });
    for (const auto* im : order) {
        if (!im->after) {
            phrases.push_back(name(im->before->activity_id) + " removed");
        } else if (!im->before) {
            if (lead.empty()) phrases.push_back(name(im->after->activity_id) + " added");
        } else if (im->before->activity_id != im->after->activity_id) {
            phrases.push_back(name(im->before->activity_id) + " merged");
        } else if (im->before->start != im->after->start) {
            phrases.push_back(name(im->after->activity_id) + " moved");
        } else {
            bool longer =
                !im->after->end || (im->before->end && *im->after->end > *im->before->end);
            phrases.push_back(name(im->after->activity_id) +
                              (longer ? " lengthened" : " shortened"));
        }
    }
    std::string out;
    for (const auto& p : phrases) out += (out.empty() ? "" : ", ") + p;
    return out.empty() ? "Entry changed" : out;
}

void record_edit(Db& db, std::int64_t user_id, const std::vector<EditImage>& images,
                 const std::string& summary, Millis now) {
    record_edit(db, user_id, images, {}, summary, now);
}

void record_edit(Db& db, std::int64_t user_id, const std::vector<EditImage>& images,
                 const std::vector<RecordImage>& records, const std::string& summary, Millis now) {
    if (images.empty() && records.empty()) return;
    db.exec("UPDATE edit_groups SET undone=2 WHERE user_id=? AND undone=1", user_id);
    write_group(db, user_id, "edit", std::nullopt, images, records, summary, now);
}

UndoOutcome undo_edit(Db& db, std::int64_t user_id, Millis now) {
    Transaction tx(db);
    auto found = db.query_one(
        "SELECT id, summary FROM edit_groups WHERE user_id=? AND kind='edit' AND undone=0 AND "
        "created_at >= ? ORDER BY id DESC LIMIT 1",
        [](const Row& r) {
            return Found{r.int64(0), r.int64(0), r.text(1)};
        },
        user_id, now - kEditGroupsKeptMs);
    if (!found) throw not_found_error("Nothing to undo.");
    auto out = write_back(db, user_id, found->id, "undo", found->id, found->summary, now);
    db.exec("UPDATE edit_groups SET undone=1 WHERE id=?", found->id);
    tx.commit();
    return out;
}

UndoOutcome redo_edit(Db& db, std::int64_t user_id, Millis now) {
    Transaction tx(db);
    auto found = db.query_one(
        "SELECT u.id, g.id, g.summary FROM edit_groups u JOIN edit_groups g ON g.id=u.target_id "
        "WHERE u.user_id=? AND g.user_id=? AND u.kind='undo' AND g.undone=1 AND u.created_at >= ? "
        "ORDER BY u.id DESC LIMIT 1",
        [](const Row& r) {
            return Found{r.int64(0), r.int64(1), r.text(2)};
        },
        user_id, user_id, now - kEditGroupsKeptMs);
    if (!found) throw not_found_error("Nothing to redo.");
    auto out = write_back(db, user_id, found->id, "redo", found->target, found->summary, now);
    db.exec("UPDATE edit_groups SET undone=0 WHERE id=?", found->target);
    tx.commit();
    return out;
}

}  // namespace orvella
