// Random sequences of day edits and offline syncs must keep a user's timeline sound: no overlaps,
// nothing in the future, nothing ending before it starts, at most one running entry.
#include <gtest/gtest.h>

#include <random>

#include "domain/day_editing.h"
#include "domain/offline_sync.h"
#include "util/error.h"

namespace orvella {
namespace {

// Throws random edits at the day-editing operations with a plain list in place of a database, and
// checks the list after each step. An operation reads the current entries and returns changes,
// store() gives new entries real ids and applies them, and sound() then walks the result. The
// clock, the list, the id counter and the sync ledger carry over between steps, so an edit meets
// whatever the earlier ones left behind.
struct Model {
    std::vector<EntrySpan> entries;
    std::int64_t next_id = 1;
    Millis now = 0;

    // Stores changes the way the service does: negative ids become fresh positive ones.
    void store(const EntryChanges& changes) {
        EntryChanges stored = changes;
        for (auto& e : stored.upserts)
            if (e.id < 0) e.id = next_id++;
        entries = apply_changes(entries, stored);
    }
};

::testing::AssertionResult sound(const Model& m) {
    int running = 0;
    for (size_t i = 0; i < m.entries.size(); ++i) {
        const auto& e = m.entries[i];
        if (e.id <= 0) return ::testing::AssertionFailure() << "unstored id " << e.id;
        if (e.start > m.now) return ::testing::AssertionFailure() << "starts in the future";
        if (e.end && (*e.end <= e.start || *e.end > m.now))
            return ::testing::AssertionFailure() << "bad end on " << e.id;
        if (!e.end) ++running;
        // Relies on the list being in start order. Touching is fine (an end at 10:00 before a
        // start at 10:00), but an entry without an end must be the last one.
        if (i > 0 && (!m.entries[i - 1].end || *m.entries[i - 1].end > e.start))
            return ::testing::AssertionFailure() << "overlap before " << e.id;
    }
    if (running > 1) return ::testing::AssertionFailure() << running << " running entries";
    return ::testing::AssertionSuccess();
}

TEST(DayEditingProperties, RandomEditsKeepTheTimelineSound) {
    std::mt19937 rng(20250310);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Millis minute = 60000;
    Model m;
    m.now = 1'700'000'000'000;
    std::set<std::string> ledger;
    int client_seq = 0;
    for (int step = 0; step < 3000; ++step) {
        m.now += pick(0, 20) * minute;
        Millis t = m.now - pick(0, 600) * minute;
        // May fall up to 30 minutes before t, or after now when t is recent, so impossible ranges
        // are tried as well as good ones.
        Millis t2 = t + pick(-30, 120) * minute;
        std::int64_t activity = pick(1, 4);
        // With an empty list, id 1 names no entry and exercises the unknown-entry path.
        std::int64_t id =
            m.entries.empty() ? 1 : m.entries[size_t(pick(0, int(m.entries.size()) - 1))].id;
        try {
            switch (pick(0, 5)) {
                case 0:
                    m.store(create_entry(m.entries, activity, t, t2, m.now).changes);
                    break;
                case 1:
                    m.store(adjust_boundary(m.entries, id,
                                            pick(0, 1) ? Boundary::End : Boundary::Start, t, m.now)
                                .changes);
                    break;
                case 2:
                    m.store(replace_activity(m.entries, id, activity).changes);
                    break;
                case 3:
                    m.store(split_entry(m.entries, id, t, activity, m.now).changes);
                    break;
                default: {
                    std::vector<OfflineSegment> segments;
                    // Segments are chained, each starting where the previous one ended. Four of up
                    // to 90 minutes can run past now, so the sync also meets times in the future.
                    Millis s = m.now - pick(0, 300) * minute;
                    int n = pick(1, 4);
                    for (int i = 0; i < n; ++i) {
                        Millis e = s + pick(1, 90) * minute;
                        segments.push_back(
                            {"c" + std::to_string(client_seq++), std::nullopt, pick(1, 4), s, e});
                        s = e;
                    }
                    if (pick(0, 1)) segments.back().end.reset();  // the device still tracks
                    auto plan = plan_offline_sync(
                        m.entries, segments, ledger, [](std::int64_t) { return true; }, m.now);
                    m.store(plan.changes);
                    // The applied ids must be in the ledger before the second plan: replaying the
                    // same segments is expected to yield no changes because they are already
                    // recorded.
                    ledger.insert(plan.newly_applied.begin(), plan.newly_applied.end());
                    auto again = plan_offline_sync(
                        m.entries, segments, ledger, [](std::int64_t) { return true; }, m.now);
                    ASSERT_TRUE(again.changes.empty()) << "step " << step;
                    break;
                }
            }
        } catch (const ServiceError&) {
            // A refused edit changes nothing.
        }
        ASSERT_TRUE(sound(m)) << "step " << step;
    }
    // The sequence did real work rather than being refused throughout.
    EXPECT_GT(m.next_id, 500);
    // Ids also grow when edits keep replacing entries, so the list itself must still hold a fair
    // number at the end.
    EXPECT_GT(m.entries.size(), 20u);
}

}  // namespace
}  // namespace orvella
