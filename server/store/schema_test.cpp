#include "store/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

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
    EXPECT_EQ(schema_version(db), 8);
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

// A database of its own on the test cluster, or nullptr (and the test skipped) without one.
std::unique_ptr<Db> postgres_or_skip(const std::string& label) {
    if (test::postgres_test_url().empty()) return nullptr;
    return Db::open(
        test::postgres_test_database("schema_" + label + "_" + std::to_string(::getpid()), true));
}

// Column names of every table, sorted, as "table.column" (SQLite's implicit rowid, which
// PostgreSQL spells out where it is read, left aside).
std::vector<std::string> columns(Db& db) {
    std::vector<std::string> out;
    if (db.engine() == Engine::Postgres) {
        out = db.query_all(
            "SELECT table_name || '.' || column_name FROM information_schema.columns "
            "WHERE table_schema = current_schema() AND table_name <> 'schema_version' "
            "AND column_name <> 'rowid'",
            [](const Row& r) { return r.text(0); });
    } else {
        auto tables = db.query_all(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
            [](const Row& r) { return r.text(0); });
        for (auto& table : tables)
            for (auto& column : db.query_all(
                     "SELECT name FROM pragma_table_info(?)",
                     [](const Row& r) { return r.text(0); }, table))
                out.push_back(table + "." + column);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Schema, PostgresGetsTheSameVersionTablesAndRulesAsSqlite) {
    auto pg = postgres_or_skip("same");
    if (!pg) GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
    test::TempDir dir;
    Db lite(dir.path() + "/same.db");
    migrate(lite);
    migrate(*pg);
    migrate(*pg);  // a second start finds nothing to do
    EXPECT_EQ(schema_version(*pg), schema_version(lite));
    EXPECT_EQ(columns(*pg), columns(lite));

    // Ids come from the engine and can also be set by a copy; one running entry per user; a
    // user's rows go with the user.
    auto user = pg->query_value<std::int64_t>(
        "INSERT INTO users(email, email_key, created_at, updated_at) VALUES ('a@x.org', "
        "'a@x.org', 0, 0) RETURNING id");
    ASSERT_TRUE(user);
    pg->exec(
        "INSERT INTO activities(id, user_id, name, position, created_at, updated_at) "
        "VALUES (40, ?, 'Run', 1024, 0, 0)",
        *user);
    pg->exec(
        "INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at) "
        "VALUES (?, 40, 0, 0, 0)",
        *user);
    try {
        pg->exec(
            "INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at) "
            "VALUES (?, 40, 5, 0, 0)",
            *user);
        ADD_FAILURE() << "a second running entry was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << e.what();
    }
    EXPECT_THROW(pg->exec("INSERT INTO time_entries(user_id, activity_id, start_ms, end_ms, "
                          "created_at, updated_at) VALUES (?, 40, 9, 5, 0, 0)",
                          *user),
                 DbError);
    pg->exec("DELETE FROM users WHERE id = ?", *user);
    for (auto table : {"activities", "time_entries"}) EXPECT_EQ(count(*pg, table), 0) << table;
}

TEST(Schema, TwoInstancesStartingAtOnceMigratePostgresOnce) {
    auto first = postgres_or_skip("race");
    if (!first) GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
    auto url = test::with_database(test::postgres_test_url(),
                                   *first->query_value<std::string>("SELECT current_database()"));
    std::vector<std::string> errors(4);
    std::vector<std::thread> starts;
    for (std::size_t i = 0; i < errors.size(); ++i)
        starts.emplace_back([&, i] {
            try {
                auto db = Db::open(url);
                migrate(*db);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    for (auto& t : starts) t.join();
    for (auto& e : errors) EXPECT_EQ(e, "");
    EXPECT_EQ(schema_version(*first), 8);
}

TEST(Schema, ANewerSchemaIsRefusedOnBothEngines) {
    test::TempDir dir;
    Db lite(dir.path() + "/newer.db");
    migrate(lite);
    lite.exec_script("PRAGMA user_version=99");
    EXPECT_THROW(migrate(lite), DbError);
    if (auto pg = postgres_or_skip("newer")) {
        migrate(*pg);
        pg->exec("UPDATE schema_version SET version = 99");
        EXPECT_THROW(migrate(*pg), DbError);
    }
}

}  // namespace
}  // namespace orvella
