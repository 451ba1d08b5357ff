/*
 * Checks that a repeated offline sync changes nothing while a late stop still reaches the entry it
 * belongs to. The first tests feed hand-built journals, records and plans to the ledger functions
 * without a database. The fixture tests call sync_offline repeatedly with the client id "o": an
 * open journal leaves a record naming the running entry, and the closed journal sent next finds
 * the entry through it. Each sync builds on the rows left by the one before, so their order
 * matters.
 */
#include "domain/offline_ledger.h"

#include <gtest/gtest.h>

#include "domain/activities.h"
#include "domain/day_editing_store.h"
#include "domain/entry_edits.h"
#include "domain/tracking.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

using test::at;

const Millis kNine = at("2025-03-10T09:00:00Z");
constexpr Millis kMinute = 60000;

OfflineSegment segment(const char* id, std::int64_t activity, Millis start,
                       std::optional<Millis> end) {
    return OfflineSegment{id, std::nullopt, activity, start, end};
}

// A recorded segment is a repeat if it is still open, if its record names no entry, or if that
// entry is gone or differs in activity or start. A start 500 ms off still matches, one 5 minutes
// off does not, and the entry's end is not compared.
TEST(OfflineLedger, EachLedgerCaseDecidesWhetherASegmentAppliesAgain) {
    struct Case {
        const char* name;
        std::optional<LedgerRecord> record;  // what an earlier sync left for "s"
        std::optional<EntrySpan> entry;      // entry 7 as it is now
        bool open;                           // "s" comes back still open
        bool repeated;                       // answered as applied, changes nothing
        std::optional<std::int64_t> continues;
    };
    const EntrySpan kept{7, 10, kNine, std::nullopt};
    const Case cases[] = {
        {"never applied", std::nullopt, kept, false, false, std::nullopt},
        {"applied closed before", LedgerRecord{}, kept, false, true, std::nullopt},
        {"applied open, still open", LedgerRecord{7}, kept, true, true, std::nullopt},
        {"applied open, now closed: its end reaches the entry it became", LedgerRecord{7}, kept,
         false, false, 7},
        {"applied open, entry deleted since", LedgerRecord{7}, std::nullopt, false, true,
         std::nullopt},
        {"applied open, entry given another activity since", LedgerRecord{7},
         EntrySpan{7, 20, kNine, std::nullopt}, false, true, std::nullopt},
        {"applied open, entry's start moved since", LedgerRecord{7},
         EntrySpan{7, 10, kNine + 5 * kMinute, kNine + 30 * kMinute}, false, true, std::nullopt},
        {"applied open, entry ended elsewhere but still the same start", LedgerRecord{7},
         EntrySpan{7, 10, kNine + 500, kNine + 30 * kMinute}, false, false, 7},
    };
    for (const auto& c : cases) {
        OfflineJournal journal;
        auto s = segment("s", 10, kNine, std::nullopt);
        if (c.open)
            journal.open = s;
        else
            journal.closed = {segment("s", 10, kNine, kNine + 60 * kMinute)};
        journal.closed.push_back(segment("t", 20, kNine - 60 * kMinute, kNine - 30 * kMinute));
        std::map<std::string, LedgerRecord> ledger;
        if (c.record) ledger["s"] = *c.record;
        auto check = check_ledger(journal, ledger, [&](std::int64_t id) {
            return c.entry && c.entry->id == id ? c.entry : std::nullopt;
        });
        EXPECT_EQ(check.applied_before.count("s") > 0, c.repeated) << c.name;
        EXPECT_FALSE(check.applied_before.count("t")) << c.name;
        ASSERT_EQ(check.segments.size(), 2u) << c.name;
        // Closed segments are listed before the open one, so "s" comes after "t" when open and
        // before it when closed.
        const auto& out = check.segments[c.open ? 1 : 0];
        EXPECT_EQ(out.client_id, "s") << c.name;
        EXPECT_EQ(out.server_id, c.continues) << c.name;
    }
}

TEST(OfflineLedger, OnlyTheOpenSegmentKeepsTheEntryItBecame) {
    SyncPlan plan;
    plan.newly_applied = {"a", "b", "o"};
    // The negative id -2 stands for an entry not yet stored and is mapped to 31 below; "b" was
    // applied without an owner and still gets a record.
    plan.owner_of = {{"a", 4}, {"o", -2}};
    OfflineJournal journal;
    journal.closed = {segment("a", 10, kNine, kNine + kMinute),
                      segment("b", 99, kNine + kMinute, kNine + 2 * kMinute)};
    journal.open = segment("o", 10, kNine + 2 * kMinute, std::nullopt);
    auto records = ledger_updates(journal, plan, {{-2, 31}});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records["a"].open_entry_id, std::nullopt);
    EXPECT_EQ(records["b"].open_entry_id, std::nullopt);
    EXPECT_EQ(records["o"].open_entry_id, 31);

    // The open segment identified by position would have been the last closed one here.
    journal.open.reset();
    // Without an open segment no owner is looked up, so the record for "o" stays empty even though
    // the plan has one.
    EXPECT_EQ(ledger_updates(journal, plan, {{-2, 31}})["o"].open_entry_id, std::nullopt);
    // An open segment repeating a closed one's client id was skipped by the plan.
    journal.open = segment("a", 10, kNine + 2 * kMinute, std::nullopt);
    // If the shared client id were not checked first, this would give 4, the owner of the closed
    // "a".
    EXPECT_EQ(ledger_updates(journal, plan, {})["a"].open_entry_id, std::nullopt);
}

struct OfflineLedgerStore : ::testing::Test, test::DbFixture {
    OfflineLedgerStore() {
        user = add_user("a@example.com");
        writing = add_activity(user, "Writing", true, kNine);
        reading = add_activity(user, "Reading", true, kNine);
    }
    // Lists the entries as activity letter and minutes after nine, so writing from 9:00 to 9:40
    // reads "W@0-40 " and a running entry ends in "…". Division drops part minutes, so smaller
    // shifts do not show.
    std::string entries() {
        std::string out;
        for (const auto& e : load_spans(*db, user, 0, Timeline::kOpenEnd - 1))
            out += std::string(1, e.activity_id == writing ? 'W' : 'R') + "@" +
                   std::to_string((e.start - kNine) / kMinute) + "-" +
                   (e.end ? std::to_string((*e.end - kNine) / kMinute) : "…") + " ";
        return out;
    }
    OfflineJournal opened() {
        OfflineJournal j;
        j.open = segment("o", writing, kNine, std::nullopt);
        return j;
    }
    OfflineJournal closed_at(int minutes) {
        OfflineJournal j;
        j.closed = {segment("o", writing, kNine, kNine + minutes * kMinute)};
        return j;
    }
    std::int64_t user = 0, writing = 0, reading = 0;
};

TEST_F(OfflineLedgerStore, AStopSentAfterTheOpenSegmentIsAppliedOnce) {
    auto first = sync_offline(*db, user, opened(), kNine + 10 * kMinute);
    ASSERT_TRUE(first.running);
    EXPECT_TRUE(first.changed);
    // The record names the running entry and its activity and start still match, so minute 40
    // becomes its end. The same sync overwrites the record with one naming no entry, which makes
    // the next call a repeat.
    auto closed = sync_offline(*db, user, closed_at(40), kNine + 50 * kMinute);
    EXPECT_EQ(closed.applied, std::vector<std::string>{"o"});
    EXPECT_FALSE(closed.running);
    auto after_stop = entries();
    EXPECT_EQ(find_entry(*db, user, first.running->id)->end, kNine + 40 * kMinute);
    // Sent once more (the answer was lost again): nothing changes.
    auto again = sync_offline(*db, user, closed_at(40), kNine + 55 * kMinute);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.applied, std::vector<std::string>{"o"});
    EXPECT_EQ(entries(), after_stop);
}

TEST_F(OfflineLedgerStore, AnEntryDeletedOrReshapedBetweenTwoSyncsIsLeftAsItIs) {
    // Deleted elsewhere: the late stop does not bring it back.
    auto first = sync_offline(*db, user, opened(), kNine + 10 * kMinute);
    ASSERT_TRUE(first.running);
    ASSERT_TRUE(delete_entry(*db, user, first.running->id));
    // The record still names the deleted entry, but the lookup finds none, so "o" is answered as
    // applied and nothing is created.
    auto late = sync_offline(*db, user, closed_at(40), kNine + 50 * kMinute);
    EXPECT_EQ(late.applied, std::vector<std::string>{"o"});
    EXPECT_FALSE(late.changed);
    EXPECT_EQ(entries(), "");

    // Given another activity elsewhere: the entry keeps its new activity and keeps running.
    db->exec("DELETE FROM offline_sync_ledger");
    // With its old ledger row in place "o" would count as applied and start nothing, hence the
    // cleared table.
    auto second = sync_offline(*db, user, opened(), kNine + 60 * kMinute);
    ASSERT_TRUE(second.running);
    edit_activity(*db, user, *second.running, reading, kNine + 61 * kMinute);
    auto reshaped = entries();
    // The entry now belongs to reading while the segment says writing, so the stop at minute 70 is
    // answered but not written.
    auto stop = sync_offline(*db, user, closed_at(70), kNine + 80 * kMinute);
    EXPECT_FALSE(stop.changed);
    EXPECT_EQ(entries(), reshaped);
    EXPECT_TRUE(stop.running);
}

}  // namespace
}  // namespace orvella
