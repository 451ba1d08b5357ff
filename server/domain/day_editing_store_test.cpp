// Day edits and offline syncs mixed with start/switch/stop on a real SQLite store for several
// users: after every step each user's stored entries keep the invariants, and an edit never
// touches another user's rows.
#include "domain/day_editing_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "domain/activities.h"
#include "domain/offline_sync.h"
#include "domain/statistics_store.h"
#include "domain/tracking.h"
#include "store/schema.h"
#include "tests/test_support.h"
#include "util/error.h"

namespace orvella {
namespace {

// Runs edits, syncs and live tracking against a SQLite file that each test gets fresh, in its own
// temporary directory. edit() loads a user's entries, passes them to an operation and stores the
// returned changes in one transaction; sound() and rows_of() read the table back to judge the
// result. One test pins down which entries a range read returns at its edges. The other mixes
// random operations for several users sharing one table, comparing the other users' rows before
// and after each step.
class StoredEdits : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ =
            (std::filesystem::temp_directory_path() / "orvella-edits-XXXXXX").string();
        // mkdtemp creates the directory and overwrites the XXXXXX in templ itself, so the real
        // path can be copied to m_dir only after this call.
        ASSERT_TRUE(::mkdtemp(templ.data()));
        m_dir = templ;
        db = std::make_unique<Db>(m_dir + "/test.db");
        migrate(*db);
    }
    void TearDown() override {
        // The database is closed before its files are deleted. The error code overload below keeps
        // a failed removal from throwing out of the teardown.
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::int64_t add_user(const std::string& email) {
        db->exec(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) "
            "VALUES (?, ?, 'UTC', 0, 0)",
            email, email);
        return db->last_insert_id();
    }
    // Runs an edit over all of the user's entries and stores it, as the routes do.
    template <class Edit>
    void edit(std::int64_t user, Millis now, Edit&& op) {
        // The transaction spans both the read and the write. When op throws, store_changes has not
        // run and commit() is not reached, so a refused edit leaves the rows alone.
        Transaction tx(*db);
        auto spans = load_spans(*db, user, 0, Timeline::kOpenEnd - 1);
        // No `before` list is passed, so an update writes the activity and start again along with
        // the end.
        store_changes(*db, user, op(spans), now);
        tx.commit();
    }
    // Gives a user's entries as one comparable text: entry 5 of activity 2 from 0 to 600000 reads
    // "5/2/0/600000 ", and a running one ends in "-". Since ids are included, deleting a row and
    // inserting an equal one shows up as a difference. The fixed sort order keeps equal data equal
    // as text.
    std::string rows_of(std::int64_t user) {
        std::string out;
        auto s = db->statement(
            "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? ORDER BY "
            "start_ms, id");
        s.with(user);
        while (s.step())
            out += std::to_string(s.int64(0)) + "/" + std::to_string(s.int64(1)) + "/" +
                   std::to_string(s.int64(2)) + "/" +
                   (s.is_null(3) ? "-" : std::to_string(s.int64(3))) + " ";
        return out;
    }
    ::testing::AssertionResult sound(std::int64_t user, Millis now) {
        auto spans = load_spans(*db, user, 0, Timeline::kOpenEnd - 1);
        int running = 0;
        for (size_t i = 0; i < spans.size(); ++i) {
            const auto& e = spans[i];
            if (e.start > now) return ::testing::AssertionFailure() << "future start";
            // An end equal to the start passes here, as the clock can stand still between steps
            // and an entry may start and stop at the same instant.
            if (e.end && (*e.end < e.start || *e.end > now))
                return ::testing::AssertionFailure() << "bad end";
            if (!e.end) ++running;
            // load_spans answers in start order, so comparing neighbours is enough to find an
            // overlap; an entry that follows a running one also counts as overlapping.
            if (i > 0 && (!spans[i - 1].end || *spans[i - 1].end > e.start))
                return ::testing::AssertionFailure() << "overlap at " << e.id;
        }
        if (running > 1) return ::testing::AssertionFailure() << running << " running";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<Db> db;

private:
    std::string m_dir;
};

TEST_F(StoredEdits, RangeReadsFindEntriesThatStartedBefore) {
    auto user = add_user("r@example.com");
    auto activity = test::add_activity(*db, user, "A");
    // A 0-10, B 10-20, C running from 30 (minutes).
    Transaction tx(*db);
    // The gap from 20 to 30 leaves room for a range that nothing touches.
    store_changes(*db, user,
                  EntryChanges{{{-1, activity, 0, 600000},
                                {-2, activity, 600000, 1200000},
                                {-3, activity, 1800000, std::nullopt}},
                               {}},
                  0);
    tx.commit();
    // Names spans by their start minute rather than their id, so A and B together read "0 10 ".
    auto ids = [](const std::vector<EntrySpan>& spans) {
        std::string out;
        for (const auto& e : spans) out += std::to_string(e.start / 60000) + " ";
        return out;
    };
    struct Case {
        int from;
        int to;
        const char* touching;  // load_spans: overlapping or touching [from, to]
        const char* inside;    // load_entries_between: overlapping [from, to)
    };
    // For 20-25, B starts before the range and ends exactly at 20: it touches, so load_spans
    // returns it, but it does not overlap. For 25-26, B is still the latest earlier start, yet its
    // end at 20 falls short. For 5-30, C starts on the closing edge and counts only as touching.
    const Case cases[] = {
        {15, 16, "10 ", "10 "}, {20, 25, "10 ", ""},          {25, 26, "", ""},
        {35, 40, "30 ", "30 "}, {5, 30, "0 10 30 ", "0 10 "}, {0, 0, "0 ", ""},
    };
    for (const auto& c : cases) {
        Millis from = Millis(c.from) * 60000, to = Millis(c.to) * 60000;
        EXPECT_EQ(ids(load_spans(*db, user, from, to)), c.touching) << c.from << "-" << c.to;
        EXPECT_EQ(ids(load_entries_between(*db, user, from, to)), c.inside)
            << c.from << "-" << c.to;
    }
}

TEST_F(StoredEdits, MixedOperationsKeepEveryUsersEntriesSound) {
    std::mt19937 rng(424242);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Millis minute = 60000;
    Millis now = *parse_iso("2025-03-10T08:00:00Z");
    std::vector<std::int64_t> users;
    std::map<std::int64_t, std::vector<std::int64_t>> acts;
    // Applied client ids are kept per user, as each sync is planned against its own user's ledger.
    std::map<std::int64_t, std::set<std::string>> ledgers;
    for (int u = 0; u < 3; ++u) {
        auto id = add_user("u" + std::to_string(u) + "@example.com");
        users.push_back(id);
        for (int a = 0; a < 3; ++a)
            acts[id].push_back(test::add_activity(*db, id, "A" + std::to_string(a), true, now));
    }
    int client_seq = 0;
    for (int step = 0; step < 600; ++step) {
        now += pick(0, 6) * minute;
        auto user = users[size_t(pick(0, 2))];
        auto activity = acts[user][size_t(pick(0, 2))];
        Millis t = now - pick(0, 240) * minute;
        Millis t2 = t + pick(-20, 90) * minute;
        auto spans = load_spans(*db, user, 0, Timeline::kOpenEnd - 1);
        // When the user has no entries, id 1 is one their list lacks, though it may belong to
        // another user; the edit has to refuse it.
        std::int64_t id = spans.empty() ? 1 : spans[size_t(pick(0, int(spans.size()) - 1))].id;
        // Taken before the operation runs, so that any write reaching another user's rows shows up
        // in the comparison after it.
        std::map<std::int64_t, std::string> others;
        for (auto u : users)
            if (u != user) others[u] = rows_of(u);
        int op = pick(0, 7);
        try {
            switch (op) {
                case 0:
                    // The tracking calls take the database itself instead of going through edit(),
                    // so their rows and those of the edits have to fit together.
                    start_tracking(*db, user, activity, now);
                    break;
                case 1:
                    switch_tracking(*db, user, activity, now);
                    break;
                case 2:
                    stop_tracking(*db, user, now);
                    break;
                case 3:
                    edit(user, now,
                         [&](auto& s) { return create_entry(s, activity, t, t2, now).changes; });
                    break;
                case 4:
                    edit(user, now, [&](auto& s) {
                        return adjust_boundary(s, id, pick(0, 1) ? Boundary::End : Boundary::Start,
                                               t, now)
                            .changes;
                    });
                    break;
                case 5:
                    edit(user, now,
                         [&](auto& s) { return split_entry(s, id, t, activity, now).changes; });
                    break;
                case 6:
                    edit(user, now,
                         [&](auto& s) { return replace_activity(s, id, activity).changes; });
                    break;
                default: {
                    std::vector<OfflineSegment> segments;
                    // Segments follow one another without gaps and can reach past now: from 30
                    // minutes ago, two of 40 minutes end 50 minutes ahead.
                    Millis s = now - pick(0, 120) * minute;
                    for (int i = pick(1, 3); i > 0; --i) {
                        Millis e = s + pick(1, 40) * minute;
                        segments.push_back({"c" + std::to_string(client_seq++), std::nullopt,
                                            acts[user][size_t(pick(0, 2))], s, e});
                        s = e;
                    }
                    // Only the last segment may lose its end, since each earlier one ends where
                    // its successor starts.
                    if (pick(0, 1)) segments.back().end.reset();
                    // Declared outside the lambda because newly_applied is needed after edit()
                    // returns. The ledger is filled only then, so a sync that throws leaves its
                    // ids unrecorded.
                    SyncPlan plan;
                    edit(user, now, [&](auto& stored) {
                        plan = plan_offline_sync(
                            stored, segments, ledgers[user], [](std::int64_t) { return true; },
                            now);
                        return plan.changes;
                    });
                    ledgers[user].insert(plan.newly_applied.begin(), plan.newly_applied.end());
                    // The snapshot holds the result of the first sync. The same segments are then
                    // planned and stored again with their ids in the ledger, so the comparison
                    // covers what reaches the table, not just the plan.
                    std::string before = rows_of(user);
                    edit(user, now, [&](auto& stored) {
                        return plan_offline_sync(
                                   stored, segments, ledgers[user],
                                   [](std::int64_t) { return true; }, now)
                            .changes;
                    });
                    ASSERT_EQ(rows_of(user), before)
                        << "a replayed sync changed data at step " << step;
                }
            }
        } catch (const ServiceError&) {
            // Refused: nothing may have changed, which the checks below cover.
        }
        // These checks sit after the catch, so they run for refused steps too, and for all users
        // rather than just the one edited.
        for (auto u : users)
            ASSERT_TRUE(sound(u, now)) << "user " << u << " step " << step << " op " << op;
        for (const auto& [u, rows] : others)
            ASSERT_EQ(rows_of(u), rows) << "step " << step << " op " << op;
    }
}

}  // namespace
}  // namespace orvella
