#include "store/schema.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace orvella {
namespace {

std::int64_t count(Db& db, const std::string& table) {
    return db.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table).value_or(-1);
}

std::int64_t insert(Db& db, const char* sql) {
    db.exec_script(sql);
    return db.last_insert_id();
}

TEST(Schema, TheUpgradeKeepsEveryRowAndIdsAreNeverHandedOutAgain) {
    test::TempDir dir;
    Db db(dir.path() + "/old.db");
    migrate_to(db, 2);  // the schema before ids were kept unique
    db.exec_script(
        "INSERT INTO users(id, email, email_key, created_at, updated_at) "
        "VALUES (1, 'a@x.org', 'a@x.org', 0, 0);"
        "INSERT INTO areas(id, user_id, name, position, created_at, updated_at) "
        "VALUES (1, 1, 'Health', 1024, 0, 0), (2, 1, 'Work', 2048, 0, 0);"
        "INSERT INTO activities(id, user_id, name, parent_id, position, created_at, updated_at) "
        "VALUES (1, 1, 'Sport', NULL, 1024, 0, 0), (2, 1, 'Run', 1, 1024, 0, 0), "
        "(3, 1, 'Swim', 1, 2048, 0, 0);"
        "INSERT INTO activity_areas VALUES (2, 1, 100), (3, 2, 50);"
        "INSERT INTO time_entries(id, user_id, activity_id, start_ms, end_ms, created_at, "
        "updated_at) VALUES (1, 1, 2, 0, 1000, 0, 0), (2, 1, 3, 1000, NULL, 0, 0);"
        "INSERT INTO tile_positions VALUES (1, 2, 0, 0);"
        "INSERT INTO offline_sync_ledger VALUES (1, 'c1', 0, NULL);");
    migrate(db);
    EXPECT_EQ(schema_version(db), 4);
    for (auto [table, rows] : {std::pair{"users", 1},
                               {"areas", 2},
                               {"activities", 3},
                               {"activity_areas", 2},
                               {"time_entries", 2},
                               {"tile_positions", 1},
                               {"offline_sync_ledger", 1}})
        EXPECT_EQ(count(db, table), rows) << table;
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT parent_id FROM activities WHERE id=3"), 1);

    // The newest rows go; their ids stay retired.
    db.exec_script(
        "DELETE FROM time_entries WHERE id=2; DELETE FROM activities WHERE id=3; "
        "DELETE FROM areas WHERE id=2");
    EXPECT_EQ(insert(db,
                     "INSERT INTO areas(user_id, name, position, created_at, updated_at) "
                     "VALUES (1, 'New', 4096, 0, 0)"),
              3);
    EXPECT_EQ(insert(db,
                     "INSERT INTO activities(user_id, name, position, created_at, updated_at) "
                     "VALUES (1, 'New', 4096, 0, 0)"),
              4);
    EXPECT_EQ(insert(db,
                     "INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, "
                     "updated_at) VALUES (1, 4, 2000, 0, 0)"),
              3);

    // References still hold on the rebuilt tables: one running entry, cascades from the user.
    EXPECT_THROW(
        db.exec_script("INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, "
                       "updated_at) VALUES (1, 2, 3000, 0, 0)"),
        DbError);
    EXPECT_THROW(
        db.exec_script("INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, "
                       "updated_at) VALUES (1, 99, 0, 0, 0)"),
        DbError);
    db.exec_script("DELETE FROM users WHERE id=1");
    for (auto table : {"areas", "activities", "activity_areas", "time_entries", "tile_positions"})
        EXPECT_EQ(count(db, table), 0) << table;
}

}  // namespace
}  // namespace orvella
