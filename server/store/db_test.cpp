#include "store/db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "store/placeholders.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

using test::engine_name;

std::unique_ptr<Db> open_engine(Engine engine, const test::TempDir& dir) {
    return test::open_engine(engine, dir, "store");
}

// A small table on each engine; the PostgreSQL half runs when the test cluster is configured.
struct Store : ::testing::TestWithParam<Engine> {
    Store() {
        db.exec_script(
            "CREATE TABLE t(id BIGINT NOT NULL PRIMARY KEY, name TEXT UNIQUE, score DOUBLE "
            "PRECISION);"
            "INSERT INTO t(id, name, score) VALUES (1, 'a', 1.5), (2, 'b', NULL), (3, NULL, 3);");
    }
    void SetUp() override {
        if (GetParam() == Engine::Postgres && test::postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
    }
    bool postgres() const { return db.engine() == Engine::Postgres; }
    test::TempDir dir;
    std::unique_ptr<Db> owned = open_engine(GetParam(), dir);
    Db& db = *owned;
};

constexpr const char* kAll = "SELECT id, name FROM t ORDER BY id";

// Stops reading after the first row, the way an early return in a handler would.
std::int64_t first_id(Db& db) {
    auto s = db.statement(kAll);
    if (s.step()) return s.int64(0);
    return 0;
}

TEST_P(Store, AHandleLeftEarlyOrByAnExceptionIsResetAndFreeAgain) {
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

TEST_P(Store, NestedUseOfOneStatementIsRefusedWithItsSql) {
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

TEST_P(Store, HelpersReadTypedValuesAndRefuseSeveralStatements) {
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

TEST_P(Store, NumberedParametersQuotesAndReturningReadTheSameOnBothEngines) {
    // ?1 used twice, a `?` inside a literal, and an id handed back by the insert itself.
    EXPECT_EQ(db.query_all(
                  "SELECT id FROM t WHERE id = ?1 OR id = ?1 + 1 ORDER BY id",
                  [](const Row& r) { return r.int64(0); }, 1),
              (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(
        db.query_value<std::int64_t>("SELECT COUNT(*) FROM t WHERE name <> '?' AND id > ?", 1), 1);
    EXPECT_EQ(db.query_value<std::int64_t>(
                  "INSERT INTO t(id, name, score) VALUES (?, ?, ?) RETURNING id", 7, "it's", 0.25),
              7);
    EXPECT_EQ(db.query_value<std::string>("SELECT name FROM t WHERE id = ?", 7), "it's");
    EXPECT_EQ(db.query_value<double>("SELECT score FROM t WHERE id = ?", 7), 0.25);
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT SUM(id) FROM t"), 13);

    // SQLite's NULL-safe `IS ?` means the same on PostgreSQL.
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT id FROM t WHERE name IS ?", nullptr), 3);
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t WHERE name IS NOT ?", "a"), 3);

    db.exec("UPDATE t SET score = ? WHERE id > ?", 2.0, 1);
    EXPECT_EQ(db.changes(), 3);
    db.exec("INSERT INTO t(id, name) VALUES (?, ?) ON CONFLICT (id) DO NOTHING", 7, "dup");
    EXPECT_EQ(db.changes(), 0);
}

TEST_P(Store, AnInsertHandsBackTheNewRowsIdAlsoInsideASavepoint) {
    db.exec_script(
        postgres()
            ? "CREATE TABLE g(id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v TEXT)"
            : "CREATE TABLE g(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
    Transaction outer(db);
    EXPECT_EQ(db.insert("INSERT INTO g(v) VALUES (?)", "a"), 1);
    {
        Transaction inner(db);
        EXPECT_EQ(db.insert("INSERT INTO g(v) VALUES (?)", "b"), 2);
        inner.commit();
    }
    outer.commit();
    EXPECT_EQ(db.query_value<std::string>("SELECT v FROM g WHERE id = ?", 2), "b");
}

TEST_P(Store, AConstraintFailureSaysSoOnBothEngines) {
    for (auto* sql : {"INSERT INTO t(id, name) VALUES (1, 'x')",  // primary key
                      "INSERT INTO t(id, name) VALUES (9, 'a')",  // unique name
                      "INSERT INTO t(id, name) VALUES (NULL, 'y')"}) {
        try {
            db.exec(sql);
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << sql << ": " << e.what();
        }
    }
    try {
        db.exec("SELECT nope FROM t");
        ADD_FAILURE() << "unknown column accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Other) << e.what();
        EXPECT_NE(std::string(e.what()).find("nope"), std::string::npos) << e.what();
    }
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), 3);
}

TEST_P(Store, ASavepointUndoesOnlyItsOwnChangesEvenAfterAnError) {
    {
        Transaction outer(db);
        EXPECT_FALSE(outer.is_savepoint());
        db.exec("INSERT INTO t(id, name) VALUES (10, 'kept')");
        {
            Transaction request(db);
            EXPECT_TRUE(request.is_savepoint());
            db.exec("INSERT INTO t(id, name) VALUES (11, 'undone')");
            // A failed statement leaves a PostgreSQL transaction refusing everything until it
            // is rolled back to the savepoint, which the destructor does.
            EXPECT_THROW(db.exec("INSERT INTO t(id, name) VALUES (1, 'clash')"), DbError);
        }
        {
            Transaction request(db);
            db.exec("INSERT INTO t(id, name) VALUES (12, 'released')");
            request.commit();
        }
        EXPECT_TRUE(db.in_transaction());
        outer.commit();
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(db.query_all("SELECT id FROM t WHERE id >= 10 ORDER BY id",
                           [](const Row& r) { return r.int64(0); }),
              (std::vector<std::int64_t>{10, 12}));
    {
        Transaction dropped(db);
        db.exec("DELETE FROM t");
    }
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), 5);
}

// PostgreSQL sends savepoints and releases with the next statement: a savepoint left with nothing
// run in it, releases still waiting when an enclosing savepoint is undone or the transaction
// commits, and a connection lost while they wait all end as if each had gone at once.
TEST_P(Store, SavepointsWaitingToBeSentEndAsIfSentAtOnce) {
    {
        Transaction outer(db);
        db.exec("INSERT INTO t(id, name) VALUES (50, 'kept')");
        { Transaction empty(db); }
        {
            Transaction undone(db);
            db.exec("INSERT INTO t(id, name) VALUES (51, 'undone')");
            Transaction inner(db);
            db.exec("INSERT INTO t(id, name) VALUES (52, 'released, then undone')");
            inner.commit();
        }
        {
            Transaction released(db);
            Transaction inner(db);
            inner.commit();
            released.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(db.query_all("SELECT id FROM t WHERE id >= 50 ORDER BY id",
                           [](const Row& r) { return r.int64(0); }),
              (std::vector<std::int64_t>{50}));
    if (!postgres()) return;
    auto live = Db::open(test::with_database(test::postgres_test_url(), "postgres"));
    auto backend = db.query_value<std::int64_t>("SELECT pg_backend_pid()");
    ASSERT_TRUE(backend);
    Transaction tx(db);
    db.exec("INSERT INTO t(id, name) VALUES (60, 'lost')");
    {
        Transaction request(db);
        db.exec("INSERT INTO t(id, name) VALUES (61, 'lost too')");
        request.commit();
    }
    live->exec("SELECT pg_terminate_backend(?::int)", *backend);
    try {
        tx.commit();
        ADD_FAILURE() << "a commit on a dead connection passed";
    } catch (const DbError& e) {
        // COMMIT was never sent: the batch may run again.
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.what();
    }
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t WHERE id >= 60"), 0);
}

TEST_P(Store, ACommitAfterAnUnhandledErrorIsNeverReportedAsDone) {
    Transaction tx(db);
    db.exec("INSERT INTO t(id, name) VALUES (20, 'x')");
    EXPECT_THROW(db.exec("INSERT INTO t(id, name) VALUES (1, 'clash')"), DbError);
    if (postgres()) {
        // PostgreSQL rolls the whole transaction back on COMMIT; that is a failure to report.
        EXPECT_THROW(tx.commit(), DbError);
        EXPECT_FALSE(db.exists("SELECT 1 FROM t WHERE id = 20"));
    } else {
        // SQLite undid only the failed statement and keeps the rest.
        tx.commit();
        EXPECT_TRUE(db.exists("SELECT 1 FROM t WHERE id = 20"));
    }
    EXPECT_FALSE(db.in_transaction());
}

TEST_P(Store, ALostConnectionFailsTheRequestAndTheNextUseReconnects) {
    if (!postgres()) GTEST_SKIP() << "SQLite has no connection to lose";
    auto live = Db::open(test::with_database(test::postgres_test_url(), "postgres"));
    auto backend = db.query_value<std::int64_t>("SELECT pg_backend_pid()");
    ASSERT_TRUE(backend);
    Transaction tx(db);
    db.exec("INSERT INTO t(id, name) VALUES (30, 'lost')");
    live->exec("SELECT pg_terminate_backend(?::int)", *backend);
    try {
        db.exec("INSERT INTO t(id, name) VALUES (31, 'lost too')");
        ADD_FAILURE() << "a write on a dead connection passed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.what();
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_THROW(tx.commit(), DbError);
    // The next request gets a new connection, with its statements prepared anew.
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), 3);
    EXPECT_NE(db.query_value<std::int64_t>("SELECT pg_backend_pid()"), backend);
}

TEST_P(Store, AfterALostConnectionNothingOfTheTransactionRunsOutsideItAndReadsReconnect) {
    if (!postgres()) GTEST_SKIP() << "SQLite has no connection to lose";
    auto live = Db::open(test::with_database(test::postgres_test_url(), "postgres"));
    auto end_backend = [&] {
        live->exec("SELECT pg_terminate_backend(?::int)",
                   *db.query_value<std::int64_t>("SELECT pg_backend_pid()"));
    };
    {
        Transaction tx(db);
        db.exec("INSERT INTO t(id, name) VALUES (40, 'in the transaction')");
        end_backend();
        EXPECT_THROW(db.exec("INSERT INTO t(id, name) VALUES (41, 'noticed')"), DbError);
        // A new connection here would commit this on its own, outside the lost transaction.
        EXPECT_THROW(db.exec("INSERT INTO t(id, name) VALUES (42, 'after')"), DbError);
        EXPECT_THROW(Transaction inner(db), DbError);
    }
    // A read on its own finds the connection gone and is answered from a new one.
    end_backend();
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM t WHERE id >= 40"), 0);
    // So is a transaction begun on a connection that went while idle.
    end_backend();
    {
        Transaction tx(db);
        db.exec("INSERT INTO t(id, name) VALUES (43, 'new connection')");
        tx.commit();
    }
    EXPECT_TRUE(db.exists("SELECT 1 FROM t WHERE id = 43"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Store, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engine_name);

// Every commit but the group commit's is synced before it returns; the group commit's waits for
// its own sync_log() after the store's lock is let go.
TEST(SqliteLog, OnlyTheGroupCommitLeavesItsCommitToBeSyncedLater) {
    test::TempDir dir;
    auto db = Db::open(dir.path() + "/store.db");
    db->exec_script("CREATE TABLE t(id INTEGER PRIMARY KEY)");
    auto syncs_of = [&](const std::function<void()>& write) {
        auto before = db->log_syncs();
        write();
        return db->log_syncs() - before;
    };
    EXPECT_EQ(syncs_of([&] { db->exec("INSERT INTO t DEFAULT VALUES"); }), 1u)
        << "a statement on its own";
    EXPECT_EQ(syncs_of([&] {
                  db->query_value<std::int64_t>("INSERT INTO t DEFAULT VALUES RETURNING id");
              }),
              1u)
        << "a statement on its own read back";
    EXPECT_EQ(syncs_of([&] {
                  Transaction tx(*db);
                  db->exec("INSERT INTO t DEFAULT VALUES");
                  tx.commit();
              }),
              1u)
        << "a transaction";
    EXPECT_EQ(syncs_of([&] {
                  Transaction tx(*db);
                  db->exec("INSERT INTO t DEFAULT VALUES");
                  tx.commit_unsynced();
              }),
              0u)
        << "the group commit's";
    EXPECT_EQ(syncs_of([&] { db->exists("SELECT 1 FROM t"); }), 0u) << "a read";
}

// Commits leave the copying of the log into the database file to checkpoint_if_due(), which the
// group commit runs after answering; the database file alone shows what was copied.
TEST(SqliteLog, CommitsAreCopiedIntoTheDatabaseFileOnlyByTheCheckpointOutsideTheCommit) {
    test::TempDir dir;
    auto db = Db::open(dir.path() + "/store.db");
    db->exec_script("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    db->exec_script("PRAGMA wal_checkpoint");  // the table itself in the file
    const std::string body(3000, 'x');         // a page of its own per row
    auto commit_rows = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Transaction tx(*db);
            db->exec("INSERT INTO t(body) VALUES (?)", body);
            tx.commit_unsynced();
        }
        db->sync_log();
    };
    auto rows_in_file_alone = [&] {
        std::filesystem::copy_file(dir.path() + "/store.db", dir.path() + "/alone.db",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(dir.path() + "/alone.db-wal");
        return *Db::open(dir.path() + "/alone.db")
                    ->query_value<std::int64_t>("SELECT COUNT(*) FROM t");
    };
    // A short log waits for a quiet moment.
    commit_rows(200);
    EXPECT_EQ(rows_in_file_alone(), 0) << "a commit ran the checkpoint";
    db->checkpoint_if_due();
    EXPECT_EQ(rows_in_file_alone(), 0) << "a busy service copied a short log";
    db->checkpoint_if_due(true);
    EXPECT_EQ(rows_in_file_alone(), 0) << "copied while reads were still coming";
    db->checkpoint_if_due(true, std::chrono::milliseconds(0));
    EXPECT_EQ(rows_in_file_alone(), 200);
    // A long one is copied between batches even while busy.
    commit_rows(1100);
    EXPECT_EQ(rows_in_file_alone(), 200) << "a commit ran the checkpoint";
    db->checkpoint_if_due();
    EXPECT_EQ(rows_in_file_alone(), 1300);
    // A committed and synced transaction after the log started over is read back after reopening.
    {
        Transaction tx(*db);
        db->exec("INSERT INTO t(body) VALUES ('last')");
        tx.commit();
    }
    db.reset();
    EXPECT_EQ(*Db::open(dir.path() + "/store.db")
                   ->query_value<std::int64_t>("SELECT COUNT(*) FROM t WHERE body='last'"),
              1);
}

TEST(Placeholders, SqliteStyleParametersAreNumberedOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        const char* numbered;
        int parameters;
    } cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"a = ? AND b = ?", "a = $1 AND b = $2", 2},
        {"a = ?2 OR b = ?1 OR c = ?2", "a = $2 OR b = $1 OR c = $2", 2},
        // A bare ? takes one past the highest number so far, as in SQLite.
        {"?3, ?, ?1, ?", "$3, $4, $1, $5", 5},
        {"x = '?' AND y = ?", "x = '?' AND y = $1", 1},
        {"x = 'it''s ?' AND y = ?", "x = 'it''s ?' AND y = $1", 1},
        {"\"odd?name\" = ?", "\"odd?name\" = $1", 1},
        {"? -- why ?\n, ?", "$1 -- why ?\n, $2", 2},
        {"? /* ? */ + ?", "$1 /* ? */ + $2", 2},
        {"x = 'unterminated ?", "x = 'unterminated ?", 0},
        {"parent_id IS ? AND id <> ?", "parent_id IS NOT DISTINCT FROM $1 AND id <> $2", 2},
        {"a is not\n?1", "a is DISTINCT FROM $1", 1},
        {"THIS ? OR ISNOT ?", "THIS $1 OR ISNOT $2", 2},
    };
    for (auto& c : cases) {
        auto out = number_placeholders(c.sql);
        EXPECT_EQ(out.text, c.numbered) << c.sql;
        EXPECT_EQ(out.parameters, c.parameters) << c.sql;
    }
}

TEST(OpenTarget, AUrlIsPostgresAndAnythingElseASqliteFileAndPasswordsStayOutOfMessages) {
    test::TempDir dir;
    EXPECT_EQ(Db::open(dir.path() + "/a.db")->engine(), Engine::Sqlite);
    try {
        Db::open("postgresql://someone:s3cret@127.0.0.1:1/none?connect_timeout=2");
        ADD_FAILURE() << "connected to nothing";
    } catch (const DbError& e) {
        std::string what = e.what();
        EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
        EXPECT_NE(what.find("someone:***@127.0.0.1"), std::string::npos) << what;
    }
    struct Case {
        const char* target;
        const char* shown;
    } cases[] = {
        {"postgresql://u:pw@h:5432/db", "postgresql://u:***@h:5432/db"},
        {"postgresql://u@h/db?password=pw&sslmode=require",
         "postgresql://u@h/db?password=***&sslmode=require"},
        {"postgresql://u:p@ss@h/db", "postgresql://u:***@h/db"},
        {"postgresql:///db?host=/tmp/x&port=5", "postgresql:///db?host=/tmp/x&port=5"},
        {"/var/lib/orvella/orvella.db", "/var/lib/orvella/orvella.db"},
    };
    for (auto& c : cases) EXPECT_EQ(redact_password(c.target), c.shown) << c.target;
}

}  // namespace
}  // namespace orvella
