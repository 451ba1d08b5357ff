// The store functions of the edit log (domain/edit_log_store.h): every statement that undo and
// redo run, on the log's tables and on the entries a group writes back.
#include "domain/edit_log_store.h"

#include <boost/json.hpp>
#include <utility>

#include "store/db.h"

namespace orvella {

namespace {

const char* kind_name(GroupKind kind) {
    switch (kind) {
        case GroupKind::Undo:
            return "undo";
        case GroupKind::Redo:
            return "redo";
        case GroupKind::Edit:
            break;
    }
    return "edit";
}

// One side of an edit_rows row: its exists flag at `at`, then activity, start and end.
std::optional<EntrySpan> image(const Row& r, int at) {
    if (!r.int64(at)) return std::nullopt;
    // The id 0 is a placeholder: the row holds one entry_id for both sides, and group_images fills
    // it in.
    return EntrySpan{0, r.int64(at + 1), r.int64(at + 2), r.opt_int64(at + 3)};
}

}  // namespace

// Writes the group row first, because its id links the entry and record rows. The group starts
// with undone=0, which for an edit means it can be undone. The several inserts belong in one
// transaction, or a failure could leave a group with only part of its images.
std::int64_t insert_group(Db& db, std::int64_t user_id, GroupKind kind,
                          std::optional<std::int64_t> target, const std::vector<EditImage>& images,
                          const std::vector<RecordImage>& records, const std::string& summary,
                          Millis now) {
    auto group = db.insert(
        "INSERT INTO edit_groups (user_id, kind, target_id, undone, summary, created_at) "
        "VALUES (?, ?, ?, 0, ?, ?)",
        user_id, std::string(kind_name(kind)), target, summary, now);
    auto exists = [](const std::optional<EntrySpan>& e) -> std::int64_t { return e ? 1 : 0; };
    auto activity = [](const std::optional<EntrySpan>& e) {
        return e ? std::optional<std::int64_t>(e->activity_id) : std::nullopt;
    };
    auto start = [](const std::optional<EntrySpan>& e) {
        return e ? std::optional<Millis>(e->start) : std::nullopt;
    };
    // Null both for a missing entry and for a running one. Only the exists flag tells the two
    // apart, so it must be written along with the times.
    auto end = [](const std::optional<EntrySpan>& e) { return e ? e->end : std::nullopt; };
    for (const auto& im : images)
        db.exec(
            "INSERT INTO edit_rows (group_id, entry_id, before_exists, before_activity_id, "
            "before_start_ms, before_end_ms, after_exists, after_activity_id, after_start_ms, "
            "after_end_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            group, im.entry_id, exists(im.before), activity(im.before), start(im.before),
            end(im.before), exists(im.after), activity(im.after), start(im.after), end(im.after));
    // The records' images are kept as the JSON text of their rows.
    auto text = [](const std::optional<boost::json::object>& o) {
        return o ? std::optional<std::string>(boost::json::serialize(*o)) : std::nullopt;
    };
    for (const auto& r : records)
        db.exec(
            "INSERT INTO edit_records (group_id, kind, record_id, before_json, after_json) VALUES "
            "(?, ?, ?, ?, ?)",
            group, std::string(record_kind_name(r.kind)), r.id, text(r.before), text(r.after));
    return group;
}

// Finds the oldest edit still within the count and deletes what lies before it, or before the
// cutoff. With a limit of 2 and edits 3, 7 and 9, the second newest is 7: edit 3 goes, and so does
// an undo whose target is 3, while an undo numbered 8 with target 7 stays.
void delete_groups_beyond(Db& db, std::int64_t user_id, Millis cutoff, int edits_kept) {
    auto oldest_kept = db.query_value<std::int64_t>(
        "SELECT id FROM edit_groups WHERE user_id=? AND kind='edit' ORDER BY id DESC LIMIT 1 "
        "OFFSET ?",
        user_id, std::int64_t(edits_kept - 1));
    // Undos and redos go with the edit they concern, not by their own age in the count.
    const char* gone =
        "SELECT id FROM edit_groups WHERE user_id=? AND (created_at < ? OR (kind='edit' AND id < "
        "?) OR (kind<>'edit' AND target_id < ?))";
    // With fewer edits than the limit the query finds no row; 0 then lies below every positive id,
    // so only age removes groups.
    std::int64_t below = oldest_kept.value_or(0);
    // The groups must go last, since each subquery reads edit_groups to find what to delete;
    // without those rows, the images would stay behind. All three statements bind the four
    // placeholders of `gone` in the same order.
    db.exec(std::string("DELETE FROM edit_rows WHERE group_id IN (") + gone + ")", user_id, cutoff,
            below, below);
    db.exec(std::string("DELETE FROM edit_records WHERE group_id IN (") + gone + ")", user_id,
            cutoff, below, below);
    db.exec(std::string("DELETE FROM edit_groups WHERE id IN (") + gone + ")", user_id, cutoff,
            below, below);
}

std::vector<EditImage> group_images(Db& db, std::int64_t group_id) {
    return db.query_all(
        "SELECT entry_id, before_exists, before_activity_id, before_start_ms, before_end_ms, "
        "after_exists, after_activity_id, after_start_ms, after_end_ms FROM edit_rows "
        "WHERE group_id=? ORDER BY entry_id",
        [](const Row& r) {
            EditImage out{r.int64(0), image(r, 1), image(r, 5)};
            // The ids must be set on both sides, because write_back compares the after side with
            // the stored entry, and write_before_images takes the row id from the before side.
            if (out.before) out.before->id = out.entry_id;
            if (out.after) out.after->id = out.entry_id;
            return out;
        },
        group_id);
}

// An empty vector means the group has no records, whereas nullopt means one of them has an unknown
// kind. write_back turns the latter into a conflict instead of restoring the group in part.
std::optional<std::vector<RecordImage>> group_records(Db& db, std::int64_t group_id) {
    auto image = [](const Row& r, int at) -> std::optional<boost::json::object> {
        // NULL is how insert_group stores a side on which the record did not exist.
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
            // RecordKind::Activity only fills the field until the loop below puts in the parsed
            // kind, which may be missing.
            return std::pair(
                record_kind_from(r.text(0)),
                RecordImage{RecordKind::Activity, r.int64(1), image(r, 2), image(r, 3)});
        },
        group_id);
    for (auto& [kind, record] : rows) {
        if (!kind) return std::nullopt;
        record.kind = *kind;
        out.push_back(std::move(record));
    }
    return out;
}

std::optional<Millis> group_created_at(Db& db, std::int64_t group_id) {
    return db.query_value<Millis>("SELECT created_at FROM edit_groups WHERE id=?", group_id);
}

// The age is tested here too, since old groups are deleted only when another group is written. A
// group created exactly at `since` still counts, matching the strict comparison in
// delete_groups_beyond.
std::optional<LoggedGroup> latest_applied_edit(Db& db, std::int64_t user_id, Millis since) {
    return db.query_one(
        "SELECT id, summary FROM edit_groups WHERE user_id=? AND kind='edit' AND undone=0 AND "
        "created_at >= ? ORDER BY id DESC LIMIT 1",
        [](const Row& r) {
            // An edit is its own target, so write_back can pass group.target on without knowing
            // which query found the group.
            return LoggedGroup{r.int64(0), r.int64(0), r.text(1)};
        },
        user_id, since);
}

// Takes the newest undo whose edit is still undone, so redo runs in the reverse order of undo. If
// edits 1 and 2 are undone as groups 3 (target 2) and 4 (target 1), redo picks 4 and then 3. The
// join also leaves out an undo whose edit has been deleted.
std::optional<LoggedGroup> latest_redoable_undo(Db& db, std::int64_t user_id, Millis since) {
    return db.query_one(
        "SELECT u.id, g.id, g.summary FROM edit_groups u JOIN edit_groups g ON g.id=u.target_id "
        "WHERE u.user_id=? AND g.user_id=? AND u.kind='undo' AND g.undone=1 AND u.created_at >= ? "
        "ORDER BY u.id DESC LIMIT 1",
        [](const Row& r) {
            return LoggedGroup{r.int64(0), r.int64(1), r.text(2)};
        },
        user_id, user_id, since);
}

void set_edit_state(Db& db, std::int64_t group_id, EditState state) {
    db.exec("UPDATE edit_groups SET undone=? WHERE id=?", static_cast<std::int64_t>(state),
            group_id);
}

// Moves undone edits from 1 to 2, a value that neither latest_applied_edit (0) nor
// latest_redoable_undo (1) selects. They can then be neither undone nor redone, but still count
// towards the limit on kept edits.
void end_redos(Db& db, std::int64_t user_id) {
    db.exec("UPDATE edit_groups SET undone=2 WHERE user_id=? AND undone=1", user_id);
}

std::optional<EntrySpan> logged_entry_now(Db& db, std::int64_t user_id, std::int64_t entry_id) {
    return db.query_one(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE id=? AND user_id=?",
        [](const Row& r) {
            return EntrySpan{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3)};
        },
        entry_id, user_id);
}

bool logged_activity_exists(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    return db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=?", activity_id, user_id);
}

std::optional<std::string> logged_activity_name(Db& db, std::int64_t user_id,
                                                std::int64_t activity_id) {
    return db.query_value<std::string>("SELECT name FROM activities WHERE id=? AND user_id=?",
                                       activity_id, user_id);
}

// The ranges are half-open, so entries that merely touch do not overlap: for 60 to 120, an entry
// from 120 to 150 is left out and one from 110 to 130 is found. A running entry has no end and
// overlaps whatever ends after its start. Note that `end` is bound before `start`.
std::vector<std::int64_t> entry_ids_overlapping(Db& db, std::int64_t user_id, Millis start,
                                                Millis end) {
    return db.query_all(
        "SELECT id FROM time_entries WHERE user_id=? AND start_ms < ? AND "
        "(end_ms IS NULL OR end_ms > ?)",
        [](const Row& r) { return r.int64(0); }, user_id, end, start);
}

void delete_logged_entries(Db& db, std::int64_t user_id, const std::vector<std::int64_t>& ids) {
    for (auto id : ids) db.exec("DELETE FROM time_entries WHERE id=? AND user_id=?", id, user_id);
}

// Expects write_back's checks and deletions to have run: rows with an after side must still exist,
// and the time slots being restored must be free.
void write_before_images(Db& db, std::int64_t user_id, const std::vector<EditImage>& images,
                         Millis now) {
    // Finished entries are written before running ones. If the group stopped entry A and started
    // B, or the reverse, the one that goes back to finished is closed before the other is opened,
    // so the two are not both running in between.
    for (bool running : {false, true}) {
        for (const auto& im : images) {
            if (!im.before || im.before->end.has_value() == running) continue;
            const auto& e = *im.before;
            // An after side means the row is still there to update. Otherwise the group had
            // deleted it, and the insert uses `now` as created_at because the images hold no
            // creation time.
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
}

}  // namespace orvella
