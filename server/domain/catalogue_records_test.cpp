// The catalogue's images in the edit log are a stored form: groups written by an earlier release
// are read back and compared with images made now, so each kind keeps its keys and value types
// (a trackable flag written as true instead of 1 would refuse every older undo), on both engines.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "domain/activities.h"
#include "domain/areas.h"
#include "domain/edit_log.h"
#include "domain/ordering.h"
#include "domain/tiles.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

namespace json = boost::json;
using test::at;

// Each test runs on a freshly migrated database in its own temporary directory setup, with one
// user. `made` lies an hour before `now`, so a timestamp in an image shows whether it comes from
// the creation or from the deletion.
struct CatalogueRecords : ::testing::TestWithParam<Engine> {
    void SetUp() override {
        // Tested before a database is opened, so a machine without PostgreSQL skips that half
        // instead of failing.
        if (GetParam() == Engine::Postgres && test::postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
        db = test::open_engine(GetParam(), dir, "catrecords");
        migrate(*db);
        user = *db->query_value<std::int64_t>(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) VALUES "
            "('a@example.com', 'a@example.com', 'UTC', 0, 0) RETURNING id");
    }
    // Creates the area through the domain function, so its position is the one the application
    // assigns.
    std::int64_t area(const std::string& name) {
        AreaInput in;
        in.name = name;
        in.color = std::optional<std::string>("#22c55e");
        return create_area(*db, user, in, made).id;
    }
    // The newest group's images of `kind`, by record id: {before, after}, null for none.
    std::map<std::int64_t, std::pair<json::value, json::value>> images(const char* kind) {
        std::map<std::int64_t, std::pair<json::value, json::value>> out;
        // Looks only at the user's latest group, so a deletion's images must be read before the
        // next edit is made.
        auto s = db->statement(
                       "SELECT record_id, before_json, after_json FROM edit_records WHERE "
                       "group_id = (SELECT MAX(id) FROM edit_groups WHERE user_id=?) AND kind=?")
                     .with(user, std::string(kind));
        // A NULL column becomes a JSON null, which lets the tests ask for an absent image with
        // is_null.
        auto parse = [&](int col) {
            return s.is_null(col) ? json::value(nullptr) : json::parse(s.text(col));
        };
        while (s.step()) out[s.int64(0)] = {parse(1), parse(2)};
        return out;
    }

    test::TempDir dir;
    std::unique_ptr<Db> db;
    std::int64_t user = 0;
    Millis made = at("2025-03-10T08:00:00Z");
    Millis now = at("2025-03-10T09:00:00Z");
};

TEST_P(CatalogueRecords, EachKindKeepsItsStoredKeysAndTypes) {
    // The order matters: Mind is created second and so gets the position kPositionGap expected
    // further down.
    auto health = area("Health"), mind = area("Mind");
    ActivityInput in;
    in.name = "Run";
    in.icon = std::optional<std::string>("icon:FaRunning");
    in.assignments = std::vector<ShareDraft>{{health, 60}, {mind, 40}};
    in.goal = std::optional<GoalDraft>(GoalDraft{"minimum", "daily", 45, {}, {}});
    auto run = create_activity(*db, user, in, "UTC", made).id;
    save_tile_positions(*db, user, TileLayout{{{run, 3, 1}}, {}});
    // The goal is read back as stored text, because the image has to hold that very string and not
    // a goal serialized anew.
    auto goal = *db->query_value<std::string>("SELECT goal_json FROM activities WHERE id=?", run);

    delete_activity(*db, user, run, DeleteMode::Force, now);
    auto activity = images("activity").at(run);
    // Both timestamps are `made` although the deletion ran at `now`, since the image is taken
    // before the change. Unset optional fields are present as null, not left out.
    json::value stored = {{"name", "Run"},         {"icon", "icon:FaRunning"},
                          {"icon_color", nullptr}, {"parent_id", nullptr},
                          {"position", 0},         {"trackable", 1},
                          {"goal_json", goal},     {"deleted_at", nullptr},
                          {"created_at", made},    {"updated_at", made}};
    EXPECT_EQ(activity.first, stored);
    // The forced deletion removes the row itself, so there is no after-image, not one with
    // deleted_at set.
    EXPECT_TRUE(activity.second.is_null());
    auto shares = images("shares").at(run);
    // Pins the layout of the pairs, area id first and percentage second, and their order: Health
    // with 60, then Mind with 40.
    EXPECT_EQ(shares.first, json::parse("{\"shares\": [[" + std::to_string(health) + ", 60], [" +
                                        std::to_string(mind) + ", 40]]}"));
    EXPECT_TRUE(shares.second.is_null());
    EXPECT_EQ(images("tile").at(run).first, json::parse(R"({"col": 3, "row": 1})"));

    // Makes a second group, so images() now answers for the area's deletion instead of the
    // activity's.
    delete_area(*db, user, mind, now);
    auto gone = images("area").at(mind);
    // The comparison covers the whole object, so an extra key such as updated_at in an area's
    // image would fail here.
    EXPECT_EQ(gone.first, (json::value{{"name", "Mind"},
                                       {"color", "#22c55e"},
                                       {"position", kPositionGap},
                                       {"created_at", made}}));
    EXPECT_TRUE(gone.second.is_null());

    // And the images written back give the same records again.
    undo_edit(*db, user, now);
    // Undo runs from the newest group back, so the call before has already restored Mind. This one
    // depends on it: Run's shares name Mind, and check_shares refuses a share whose area will not
    // exist.
    undo_edit(*db, user, now);
    auto back = find_activity(*db, user, run, "UTC", now);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->assignments.size(), 2u);
    // Mind is still second with its 40 percent, which shows that both the id and the order of the
    // shares survived the round trip.
    EXPECT_EQ(back->assignments[1].area_id, mind);
    EXPECT_EQ(back->assignments[1].percentage, 40);
    EXPECT_EQ(list_tile_positions(*db, user).at(0).col, 3);
}

// Runs every test of the fixture once per engine, as the stored form has to be the same on both.
INSTANTIATE_TEST_SUITE_P(Engines, CatalogueRecords,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres), test::engine_name);

}  // namespace
}  // namespace orvella
