#include "domain/offline_ledger.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "domain/day_editing_store.h"
#include "domain/offline_ledger_store.h"
#include "domain/statistics_store.h"
#include "store/db.h"

namespace orvella {

LedgerCheck check_ledger(const OfflineJournal& journal,
                         const std::map<std::string, LedgerRecord>& ledger,
                         const std::function<std::optional<EntrySpan>(std::int64_t)>& entry_of) {
    LedgerCheck out;
    out.segments = journal.closed;
    if (journal.open) out.segments.push_back(*journal.open);
    for (auto& seg : out.segments) {
        auto record = ledger.find(seg.client_id);
        if (record == ledger.end()) continue;
        // Applied before and still open, or applied closed: nothing more to do.
        if (!seg.end || !record->second.open_entry_id) {
            out.applied_before.insert(seg.client_id);
            continue;
        }
        auto entry = entry_of(*record->second.open_entry_id);
        if (entry && entry->activity_id == seg.activity_id &&
            std::llabs(entry->start - seg.start) <= kContinuationSlackMs)
            seg.server_id = entry->id;
        else
            out.applied_before.insert(seg.client_id);
    }
    return out;
}

namespace {

// The entry the journal's open segment became, when this sync applied it and it stays open: the
// ledger keeps it so that the segment's later stop reaches that entry.
std::optional<std::int64_t> open_entry_of(const OfflineJournal& journal, const SyncPlan& plan,
                                          const std::map<std::int64_t, std::int64_t>& stored_ids) {
    if (!journal.open) return std::nullopt;
    const std::string& open_id = journal.open->client_id;
    // A closed segment with the same client id was the one applied; the open copy was skipped.
    for (const auto& seg : journal.closed)
        if (seg.client_id == open_id) return std::nullopt;
    // Only segments applied now have an owner.
    auto owner = plan.owner_of.find(open_id);
    if (owner == plan.owner_of.end()) return std::nullopt;
    auto stored = stored_ids.find(owner->second);
    return stored == stored_ids.end() ? owner->second : stored->second;
}

}  // namespace

std::unordered_map<std::string, LedgerRecord> ledger_updates(
    const OfflineJournal& journal, const SyncPlan& plan,
    const std::map<std::int64_t, std::int64_t>& stored_ids) {
    std::unordered_map<std::string, LedgerRecord> out;
    out.reserve(plan.newly_applied.size());
    for (const auto& cid : plan.newly_applied) out[cid] = LedgerRecord{};
    if (auto entry = open_entry_of(journal, plan, stored_ids))
        out[journal.open->client_id].open_entry_id = entry;
    return out;
}

OfflineSyncResult sync_offline(Db& db, std::int64_t user_id, const OfflineJournal& journal,
                               Millis now) {
    Transaction tx(db);
    std::vector<const std::string*> client_ids;
    client_ids.reserve(journal.closed.size() + 1);
    for (const auto& seg : journal.closed) client_ids.push_back(&seg.client_id);
    if (journal.open) client_ids.push_back(&journal.open->client_id);
    auto ledger = read_ledger(db, user_id, client_ids);
    auto check = check_ledger(journal, ledger, [&](std::int64_t id) -> std::optional<EntrySpan> {
        auto row = find_entry(db, user_id, id);
        if (!row) return std::nullopt;
        return EntrySpan{row->id, row->activity_id, row->start, row->end};
    });

    {
        std::vector<LedgerRow> discarded;
        std::unordered_set<std::string_view> seen;
        for (const auto& cid : journal.discarded)
            if (seen.insert(cid).second) discarded.push_back({&cid, std::nullopt});
        write_ledger(db, user_id, discarded, now, LedgerWrite::KeepExisting);
    }
    // The stretch the journal can change: from its earliest start to its latest end. Entries
    // past it are neither painted over nor cut, so they are not read. The slack keeps in reach
    // an entry a segment continues, which may start a little after the segment did.
    Millis earliest = now;
    Millis latest = std::numeric_limits<Millis>::min();
    for (const auto& seg : check.segments) {
        if (check.applied_before.count(seg.client_id)) continue;
        earliest = std::min(earliest, std::min(seg.start, now));
        latest = std::max(latest, seg.end ? std::min(std::max(seg.start, *seg.end), now) : now);
        if (!seg.end) latest = Timeline::kOpenEnd;
    }
    Millis reach = latest >= now ? Timeline::kOpenEnd - 1
                                 : latest + std::max(kContinuationSlackMs, kProvisionalSlackMs);
    auto spans = load_spans(db, user_id, earliest, reach);
    std::unordered_set<std::int64_t> usable;
    for (const auto& a : load_activities(db, user_id))
        if (a.trackable && !a.deleted) usable.insert(a.stat.id);
    auto plan = plan_offline_sync(
        spans, check.segments, check.applied_before,
        [&](std::int64_t id) { return usable.count(id) > 0; }, now);
    auto ids = store_changes(db, user_id, plan.changes, now, &spans);
    // Every newly applied id gets a plain record; only the open segment's names its entry.
    std::vector<LedgerRow> rows;
    rows.reserve(plan.newly_applied.size());
    for (const auto& cid : plan.newly_applied) rows.push_back({&cid, std::nullopt});
    if (auto entry = open_entry_of(journal, plan, ids)) {
        // The open segment comes last in the journal, so its row is found from the back.
        auto row = std::find_if(rows.rbegin(), rows.rend(), [&](const LedgerRow& r) {
            return *r.client_id == journal.open->client_id;
        });
        if (row != rows.rend()) row->open_entry_id = entry;
    }
    write_ledger(db, user_id, rows, now, LedgerWrite::Replace);
    OfflineSyncResult out;
    out.running = running_entry(db, user_id);
    tx.commit();
    out.applied = std::move(plan.applied);
    out.applied.insert(out.applied.end(), journal.discarded.begin(), journal.discarded.end());
    out.changed = !plan.changes.empty();
    return out;
}

}  // namespace orvella
