/*
 * Turns edits into stored before and after images, and steps a user back and forth through them.
 * images_of and summary_of prepare what record_edit stores, while undo_edit and redo_edit pick a
 * group and pass it to write_back. That checks each row against the database, restores the
 * before-images and logs the step as a new group with the sides swapped. Because of the swap, a
 * redo is simply the write-back of an undo group. The state kept on the edit's own group decides
 * which step comes next.
 */
#include "domain/edit_log.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "domain/edit_log_store.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

const char* const kChanged = "This was changed on another device.";

// Stores a group, then lets go of the groups past the limits: the newest kEditGroupsKept edits
// within kEditGroupsKeptMs stay, with the undos and redos of those edits (which do not count
// against the limit, so every kept edit can be undone).
void write_group(Db& db, std::int64_t user_id, GroupKind kind, std::optional<std::int64_t> target,
                 const std::vector<EditImage>& images, const std::vector<RecordImage>& records,
                 const std::string& summary, Millis now) {
    // Inserted first, so the new group counts among the kept ones: a 51st edit pushes out the
    // oldest at once.
    insert_group(db, user_id, kind, target, images, records, summary, now);
    delete_groups_beyond(db, user_id, now - kEditGroupsKeptMs, kEditGroupsKept);
}

// Writes each row's before-image back over its after-image and records that as a group of
// `kind`. Raises the 409 before writing anything.
UndoOutcome write_back(Db& db, std::int64_t user_id, const LoggedGroup& group, GroupKind kind,
                       Millis now) {
    auto images = group_images(db, group.id);
    auto stored_records = group_records(db, group.id);
    // A record of a kind this build does not know cannot be written back safely.
    if (!stored_records) throw detail_error(ErrorKind::Conflict, kChanged);
    const auto& records = *stored_records;
    // Ids this step rewrites or deletes itself; the overlap check below ignores them, since their
    // current times do not outlast it.
    std::set<std::int64_t> in_group;
    for (const auto& im : images) in_group.insert(im.entry_id);
    if (!records.empty())
        check_records(db, user_id, records, in_group, group_created_at(db, group.id).value_or(0));
    for (const auto& im : images) {
        // Both sides may be nullopt: an entry the group deleted must still be absent.
        if (logged_entry_now(db, user_id, im.entry_id) != im.after)
            throw detail_error(ErrorKind::Conflict, kChanged);
        // An entry the group created is about to be deleted, so neither its activity nor its time
        // slot matters.
        if (!im.before) continue;
        const auto& e = *im.before;
        if (!restores_activity(records, e.activity_id) &&
            !logged_activity_exists(db, user_id, e.activity_id))
            throw detail_error(ErrorKind::Conflict, kChanged);
        // Entries outside the group that the restored one would overlap were made since.
        for (auto id :
             entry_ids_overlapping(db, user_id, e.start, e.end.value_or(Timeline::kOpenEnd)))
            if (!in_group.count(id)) throw detail_error(ErrorKind::Conflict, kChanged);
    }
    UndoOutcome out;
    out.summary = group.summary;
    for (const auto& im : images) {
        if ((im.after && !im.after->end) || (im.before && !im.before->end))
            out.running_touched = true;
        if (!im.before) out.removed_entry_ids.push_back(im.entry_id);
    }
    // Deletions, then the catalogue, then the written entries: entries go before the activity
    // they name, and an activity comes back before its entries.
    delete_logged_entries(db, user_id, out.removed_entry_ids);
    write_records_gone(db, user_id, records);
    write_records_kept(db, user_id, records, now);
    out.catalogue_changed = !records.empty();
    write_before_images(db, user_id, images, now);
    // The swapped sides describe this step: if an edit moved a start from 60 to 90, its undo is
    // logged as 90 to 60, and redo, restoring that group's before side, gives 90 again.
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
    // The target is the edit in both directions: undo passes the edit's own id, redo the edit that
    // the undo group names. Pruning relies on this to drop a step along with its edit.
    write_group(db, user_id, kind, group.target, reversed, records_reversed, group.summary, now);
    return out;
}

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
        // Ids of 0 or below stand for new entries. One without a stored id in the map is skipped,
        // as there is no row to log.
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
        // With no span found, `was` is nullopt and differs from any entry, so the image is kept
        // without a before side.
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
        return logged_activity_name(db, user_id, activity_id).value_or("Entry");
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
    // The first matching case wins: an entry whose start and end both changed is only called
    // moved.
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
            // An open end counts as the longest: 60 to 120 becoming 60 to open is lengthened, and
            // the reverse is shortened.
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
    // Returning ahead of end_redos matters: an edit that changed nothing leaves the pending redos
    // available.
    if (images.empty() && records.empty()) return;
    end_redos(db, user_id);
    write_group(db, user_id, GroupKind::Edit, std::nullopt, images, records, summary, now);
}

UndoOutcome undo_edit(Db& db, std::int64_t user_id, Millis now) {
    Transaction tx(db);
    auto found = latest_applied_edit(db, user_id, now - kEditGroupsKeptMs);
    if (!found) throw not_found_error("Nothing to undo.");
    auto out = write_back(db, user_id, *found, GroupKind::Undo, now);
    // Marked in the same transaction as the rows. Left applied, this edit would be picked again by
    // the next undo and refused, as its rows no longer match their after-images.
    set_edit_state(db, found->id, EditState::Undone);
    tx.commit();
    return out;
}

UndoOutcome redo_edit(Db& db, std::int64_t user_id, Millis now) {
    Transaction tx(db);
    auto found = latest_redoable_undo(db, user_id, now - kEditGroupsKeptMs);
    if (!found) throw not_found_error("Nothing to redo.");
    auto out = write_back(db, user_id, *found, GroupKind::Redo, now);
    // Here found->id is the undo group, so the state goes on its target, the edit itself, which
    // can then be undone again.
    set_edit_state(db, found->target, EditState::Applied);
    tx.commit();
    return out;
}

}  // namespace orvella
