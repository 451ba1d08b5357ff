#include "store/db.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace orvella {
namespace {

struct Store : ::testing::Test {
    Store() {
        db.exec_script(
            "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL);"
            "INSERT INTO t(id, name, score) VALUES (1, 'a', 1.5), (2, 'b', NULL), (3, NULL, 3);");
    }
    test::TempDir dir;
    Db db{dir.path() + "/store.db"};
};

constexpr const char* kAll = "SELECT id, name FROM t ORDER BY id";

// Stops reading after the first row, the way an early return in a handler would.
std::int64_t first_id(Db& db) {
    auto s = db.statement(kAll);
    if (s.step()) return s.int64(0);
    return 0;
}

TEST_F(Store, AHandleLeftEarlyOrByAnExceptionIsResetAndFreeAgain) {
    EXPECT_EQ(first_id(db), 1);
    // Reset on the way out: the next use starts from the first row again.
    EXPECT_EQ(first_id(db), 1);

    try {
        auto s = db.statement("SELECT id FROM t WHERE id=?").with(2);
        ASSERT_TRUE(s.step());
        throw std::runtime_error("handler failed");
    } catch (const std::runtime_error&) {
    }
    // Bindings were cleared with the reset: an unbound parameter is NULL and matches nothing.
    auto again = db.statement("SELECT id FROM t WHERE id=?");
    EXPECT_FALSE(again.step());
}

TEST_F(Store, NestedUseOfOneStatementIsRefusedWithItsSql) {
    auto outer = db.statement(kAll);
    ASSERT_TRUE(outer.step());
    try {
        db.query_all(kAll, [](const Row& r) { return r.int64(0); });
        FAIL() << "nested use was allowed";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("already in use"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(kAll), std::string::npos) << e.what();
    }
    // The refusal left the outer cursor where it was.
    ASSERT_TRUE(outer.step());
    EXPECT_EQ(outer.int64(0), 2);
    // Other SQL may run meanwhile, and a moved handle still releases the statement once.
    EXPECT_TRUE(db.exists("SELECT 1 FROM t WHERE id=?", 3));
    { auto moved = std::move(outer); }
    EXPECT_EQ(db.query_all(kAll, [](const Row& r) { return r.int64(0); }).size(), 3u);
}

TEST_F(Store, HelpersReadTypedValuesAndRefuseSeveralStatements) {
    EXPECT_EQ(db.query_value<std::string>("SELECT name FROM t WHERE id=?", 1), "a");
    EXPECT_EQ(db.query_value<std::string>("SELECT name FROM t WHERE id=?", 9), std::nullopt);
    EXPECT_EQ(db.query_value<std::optional<std::string>>("SELECT name FROM t WHERE id=?", 3),
              std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
    EXPECT_EQ(db.query_value<double>("SELECT score FROM t WHERE id=?", 1), 1.5);
    EXPECT_EQ(db.query_value<bool>("SELECT COUNT(*) > 2 FROM t"), true);
    auto names = db.query_all("SELECT name FROM t WHERE name IS NOT NULL ORDER BY id",
                              [](const Row& r) { return r.text(0); });
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    auto row = db.query_one(
        "SELECT id, name FROM t WHERE id=?",
        [](const Row& r) { return std::pair(r.int64(0), r.text(1)); }, 2);
    EXPECT_EQ(row, (std::pair<std::int64_t, std::string>(2, "b")));

    // Only the first of two statements would run; the second must not be dropped silently.
    EXPECT_THROW(db.exec("DELETE FROM t WHERE id=1; DELETE FROM t"), DbError);
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), 3);
    db.exec("DELETE FROM t WHERE id=?;", 1);
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), 2);
}

}  // namespace
}  // namespace orvella
