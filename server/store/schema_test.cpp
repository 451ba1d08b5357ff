/*
 * Runs the migrations on real databases and checks the schema they leave behind, by behaviour and
 * by description. For the description, schema_facts reads an engine's own catalog, the helpers
 * above it turn both engines' wording into the same text, and only_in subtracts one sorted list
 * from the other, so two matching schemas leave nothing over. Other tests upgrade an older SQLite
 * file with rows in it, start several migrations at once and present a version that is too new.
 * The PostgreSQL parts need a configured cluster and are skipped without one, while the SQLite
 * parts use files in a temporary directory.
 */
#include "store/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <thread>
#include <tuple>

#include "tests/test_support.h"

namespace orvella {
namespace {

// Gives -1 when the query yields no value, so that a missing answer cannot pass for an empty
// table. The name is pasted into the SQL, as a table name cannot be a bound parameter; callers
// pass literals.
std::int64_t count(Db& db, const std::string& table) {
    return db.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table).value_or(-1);
}

// The id is read from the connection straight after the script, so the script has to end with the
// INSERT whose id is wanted.
std::int64_t insert(Db& db, const char* sql) {
    db.exec_script(sql);
    return db.last_insert_id();
}

// Seeds a database at step 2 with fixed ids, upgrades it, then deletes the highest ids and inserts
// again to see which ids come out.
TEST(Schema, TheUpgradeKeepsEveryRowAndIdsAreNeverHandedOutAgain) {
    test::TempDir dir;
    Db db(dir.path() + "/old.db");
    migrate_to(db, 2);  // the schema before ids were kept unique
    // Parents come before the rows that refer to them: the user first, then areas and activities,
    // then the links and entries. Entry 2 has no end_ms, so it is the user's one running entry
    // when the upgrade begins.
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
    // Steps 3 to 8 have run by now. A new migration raises this number, here and in the test with
    // several instances.
    EXPECT_EQ(schema_version(db), 8);
    // The first element spells out std::pair so that the braced ones after it can be converted to
    // that type.
    for (auto [table, rows] : {std::pair{"users", 1},
                               {"areas", 2},
                               {"activities", 3},
                               {"activity_areas", 2},
                               {"time_entries", 2},
                               {"tile_positions", 1},
                               {"offline_sync_ledger", 1}})
        EXPECT_EQ(count(db, table), rows) << table;
    // Row counts would not show a lost link, so this checks that Swim (3) still points to its
    // parent Sport (1).
    EXPECT_EQ(db.query_value<std::int64_t>("SELECT parent_id FROM activities WHERE id=3"), 1);

    // The newest rows go; their ids stay retired.
    db.exec_script(
        "DELETE FROM time_entries WHERE id=2; DELETE FROM activities WHERE id=3; "
        "DELETE FROM areas WHERE id=2");
    // With area 2 gone the highest id left is 1. A plain SQLite rowid table would hand out 2
    // again; 3 shows that the table remembers the ids it has used.
    EXPECT_EQ(insert(db,
                     "INSERT INTO areas(user_id, name, position, created_at, updated_at) "
                     "VALUES (1, 'New', 4096, 0, 0)"),
              3);
    // The same for activities: 1 and 2 are left after the delete, yet the next id is 4 and not 3.
    EXPECT_EQ(insert(db,
                     "INSERT INTO activities(user_id, name, position, created_at, updated_at) "
                     "VALUES (1, 'New', 4096, 0, 0)"),
              4);
    // This entry uses activity 4 from the insert above and has no end_ms. It can be stored because
    // running entry 2 was deleted, and it becomes the running entry that the next insert collides
    // with.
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
    // Only the user is deleted by hand. Every table listed below still held a row at this point,
    // so a count of 0 has to come from the cascade.
    db.exec_script("DELETE FROM users WHERE id=1");
    for (auto table : {"areas", "activities", "activity_areas", "time_entries", "tile_positions"})
        EXPECT_EQ(count(db, table), 0) << table;
}

// A database of its own on the test cluster, or nullptr (and the test skipped) without one.
std::unique_ptr<Db> postgres_or_skip(const std::string& label) {
    // Callers must test for nullptr before using the result: the tests skip themselves or their
    // PostgreSQL half, and BothEngines passes the null on in pg.
    if (test::postgres_test_url().empty()) return nullptr;
    // The label keeps the tests of one run apart, and the process id keeps runs at the same time
    // from sharing a database.
    return Db::open(
        test::postgres_test_database("schema_" + label + "_" + std::to_string(::getpid()), true));
}

std::string lower(std::string text) {
    // The cast matters because std::tolower is undefined for a negative value other than EOF,
    // which a plain char above 127 can be.
    for (auto& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A column's type as the engines store it: SQLite's affinity from the declared type, and
// PostgreSQL's types named the same where they hold the same values (BIGINT for SQLite's
// 64-bit integers; a 32-bit INTEGER on PostgreSQL would not).
std::string sqlite_family(const std::string& declared) {
    // The order of the checks is part of SQLite's rule, and the first match wins: "FLOATING POINT"
    // is an integer because "point" contains "int", although "floa" would match further down.
    auto type = lower(declared);
    if (type.find("int") != std::string::npos) return "integer";
    if (type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
        type.find("text") != std::string::npos)
        return "text";
    // A column declared without a type has blob affinity, so the empty string belongs here and not
    // with the numeric rest.
    if (type.empty() || type.find("blob") != std::string::npos) return "blob";
    if (type.find("real") != std::string::npos || type.find("floa") != std::string::npos ||
        type.find("doub") != std::string::npos)
        return "real";
    // What matches nothing above, such as DECIMAL(10,2) or BOOLEAN, ends up here.
    return "numeric";
}

std::string postgres_family(const std::string& type) {
    if (type == "bigint") return "integer";
    // Kept apart from "integer" on purpose: a narrower column on PostgreSQL then differs from
    // SQLite's 64-bit one and shows up in the comparison.
    if (type == "integer" || type == "smallint") return "32-bit integer";
    if (type == "text" || type == "character varying" || type == "character") return "text";
    if (type == "double precision" || type == "real") return "real";
    if (type == "bytea") return "blob";
    // Other types keep their own name. "numeric" therefore equals SQLite's numeric family, while
    // "boolean" has no equal there and shows as a difference.
    return type;
}

// A default as written, without PostgreSQL's casts ('UTC'::text, '-1'::integer).
std::string default_value(std::optional<std::string> text) {
    // A missing default gets a word of its own, so that dropping a default changes the column's
    // fact.
    if (!text) return "none";
    std::string value = *text;
    // Casts are peeled off from the end, one a turn, so '-1'::integer becomes '-1'. The loop stops
    // when the text after the last "::" is more than lowercase letters and spaces, as in 'a::b',
    // where the closing quote shows that the colons belong to the string.
    for (auto cast = value.rfind("::"); cast != std::string::npos; cast = value.rfind("::")) {
        auto type = value.substr(cast + 2);
        if (type.empty() || type.find_first_not_of("abcdefghijklmnopqrstuvwxyz ") != type.npos)
            break;
        value.erase(cast);
    }
    // True when the first character after the opening quote that cannot be part of a number is the
    // closing quote. '-1' passes and loses its quotes, to equal SQLite's bare -1; 'UTC' fails at
    // its U, and the empty string '' is too short, so both stay quoted.
    bool quoted_number = value.size() > 2 && value.front() == '\'' && value.back() == '\'' &&
                         value.find_first_not_of("-.0123456789", 1) == value.size() - 1;
    return quoted_number ? value.substr(1, value.size() - 2) : value;
}

// An index's condition with its parentheses and spacing left out.
std::string predicate(const std::string& text) {
    // "(end_ms IS NULL)" from PostgreSQL and "end_ms IS NULL" from SQLite both become "end_ms is
    // null". A space is kept only after a character other than a space, and the last loop trims
    // the end.
    std::string out;
    for (char c : lower(text))
        if (c != '(' && c != ')' && !(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string on_delete(const std::string& action) {
    // PostgreSQL's catalog stores the action as one letter, while SQLite gives whole words such as
    // "CASCADE". Those are not in the map and are only lowercased, so both engines arrive at
    // "cascade".
    static const std::map<std::string, std::string> postgres = {{"a", "no action"},
                                                                {"r", "restrict"},
                                                                {"c", "cascade"},
                                                                {"n", "set null"},
                                                                {"d", "set default"}};
    auto it = postgres.find(action);
    return it != postgres.end() ? it->second : lower(action);
}

std::string column_fact(const std::string& table, const std::string& column,
                        const std::string& family, bool not_null, const std::string& fallback) {
    // Both engines' columns go through here because facts are compared as plain text. The drift
    // test spells such lines out, so a change of wording has to be made there too.
    return "column " + table + "." + column + ": " + family + (not_null ? ", not null" : "") +
           ", default " + fallback;
}

std::string index_fact(const std::string& name, const std::string& table,
                       const std::string& columns, bool unique, const std::string& where) {
    // The name is part of the fact, so an index must be called the same on both engines. An empty
    // condition means that the index covers the whole table, and then no "where" is written.
    return "index " + name + " on " + table + "(" + columns + ")" + (unique ? " unique" : "") +
           (where.empty() ? "" : " where " + predicate(where));
}

// Everything about a schema that the service relies on, one fact a line, sorted: each column
// (type, nullability, default), primary keys, unique constraints, indexes and foreign keys.
// SQLite's implicit rowid, which PostgreSQL spells out where it is read, is left aside; so are
// CHECK constraints, which each engine writes back in words of its own.
std::vector<std::string> schema_facts(Db& db) {
    std::vector<std::string> out;
    if (db.engine() == Engine::Postgres) {
        // schema_version exists on PostgreSQL only and would otherwise show as a difference each
        // time.
        for (auto& fact :
             db.query_all("SELECT table_name, column_name, data_type, is_nullable, column_default "
                          "FROM information_schema.columns WHERE table_schema = current_schema() "
                          "AND table_name <> 'schema_version' AND column_name <> 'rowid'",
                          [](const Row& r) {
                              return column_fact(r.text(0), r.text(1), postgres_family(r.text(2)),
                                                 r.text(3) == "NO", default_value(r.opt_text(4)));
                          }))
            out.push_back(fact);
        // The EXISTS tells an index behind a constraint from one made by CREATE UNIQUE INDEX. Its
        // contype filter is needed because a foreign key's conindid also names an index, the one
        // it refers to. WITH ORDINALITY keeps the columns in index order, so (user_id,activity_id)
        // differs from (activity_id,user_id).
        for (auto& fact : db.query_all(
                 "SELECT t.relname, i.relname, ix.indisprimary, ix.indisunique, "
                 "EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = ix.indexrelid "
                 "AND c.contype IN ('p', 'u')), "
                 "(SELECT string_agg(a.attname, ',' ORDER BY k.n) "
                 " FROM unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) "
                 " JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum), "
                 "COALESCE(pg_get_expr(ix.indpred, ix.indrelid), '') "
                 "FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
                 "JOIN pg_class t ON t.oid = ix.indrelid "
                 "WHERE t.relnamespace = current_schema()::regnamespace "
                 "AND t.relname <> 'schema_version'",
                 [](const Row& r) {
                     auto table = r.text(0), columns = r.text(5);
                     // This has to come before the next check, since a primary key's index also
                     // satisfies the EXISTS and would be reported as a unique constraint.
                     if (r.get<bool>(2)) return "primary key " + table + "(" + columns + ")";
                     // The constraint's name is left out, because the engines generate different
                     // ones.
                     if (r.get<bool>(4)) return "unique " + table + "(" + columns + ")";
                     return index_fact(r.text(1), table, columns, r.get<bool>(3), r.text(6));
                 }))
            out.push_back(fact);
        for (auto& fact : db.query_all(
                 "SELECT cl.relname, a.attname, rc.relname, ra.attname, con.confdeltype::text "
                 "FROM pg_constraint con JOIN pg_class cl ON cl.oid = con.conrelid "
                 "JOIN pg_class rc ON rc.oid = con.confrelid "
                 "CROSS JOIN LATERAL unnest(con.conkey, con.confkey) AS k(col, refcol) "
                 "JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.col "
                 "JOIN pg_attribute ra ON ra.attrelid = con.confrelid AND ra.attnum = k.refcol "
                 "WHERE con.contype = 'f' AND cl.relnamespace = current_schema()::regnamespace",
                 [](const Row& r) {
                     return "foreign key " + r.text(0) + "(" + r.text(1) + ") -> " + r.text(2) +
                            "(" + r.text(3) + ") on delete " + on_delete(r.text(4));
                 }))
            out.push_back(fact);
    } else {
        // Names that begin with sqlite_ are the engine's own tables, such as sqlite_sequence, and
        // have no counterpart on PostgreSQL.
        auto tables = db.query_all(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
            [](const Row& r) { return r.text(0); });
        for (auto& table : tables) {
            std::string key;
            for (auto& [fact, pk] : db.query_all(
                     "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) "
                     "ORDER BY pk",
                     [&](const Row& r) {
                         // A primary key's columns are never NULL on PostgreSQL; SQLite's
                         // rowid alias is not either.
                         bool not_null = r.get<bool>(2) || r.int64(4) > 0;
                         // The second half of the pair is the column's name when it belongs to the
                         // key, and empty otherwise.
                         return std::pair(column_fact(table, r.text(0), sqlite_family(r.text(1)),
                                                      not_null, default_value(r.opt_text(3))),
                                          r.int64(4) > 0 ? r.text(0) : std::string());
                     },
                     table)) {
                out.push_back(fact);
                if (!pk.empty()) key += (key.empty() ? "" : ",") + pk;
            }
            if (!key.empty()) out.push_back("primary key " + table + "(" + key + ")");
            // An index that SQLite builds for a constraint has no SQL text, which COALESCE turns
            // into an empty string. The origin tells where an index came from: "pk", "u" for a
            // UNIQUE constraint, or "c" for CREATE INDEX.
            auto indexes = db.query_all(
                "SELECT l.name, l.\"unique\", l.origin, COALESCE(m.sql, '') "
                "FROM pragma_index_list(?) AS l LEFT JOIN sqlite_master AS m ON m.name = l.name",
                [](const Row& r) {
                    return std::tuple(r.text(0), r.get<bool>(1), r.text(2), r.text(3));
                },
                table);
            for (auto& [name, unique, origin, sql] : indexes) {
                // The key is taken from the columns because an INTEGER PRIMARY KEY is the rowid
                // itself and has no index to list. Keys that do have one would be reported twice
                // without this line.
                if (origin == "pk") continue;  // stated above
                std::string columns;
                for (auto& column : db.query_all(
                         "SELECT name FROM pragma_index_info(?) ORDER BY seqno",
                         [](const Row& r) { return r.text(0); }, name))
                    columns += (columns.empty() ? "" : ",") + column;
                // Stated without its name, as in the PostgreSQL branch. A CREATE UNIQUE INDEX has
                // origin "c" and goes on to index_fact, where its name counts.
                if (origin == "u") {
                    out.push_back("unique " + table + "(" + columns + ")");
                    continue;
                }
                // Lowercasing keeps the length, so a position found in the copy is valid in the
                // original. The 7 skips " where " itself: "... (user_id) WHERE end_ms IS NULL"
                // leaves "end_ms IS NULL". The word is found only with a plain space on both
                // sides.
                auto where = lower(sql).find(" where ");
                out.push_back(index_fact(name, table, columns, unique,
                                         where == std::string::npos ? "" : sql.substr(where + 7)));
            }
            for (auto& fact : db.query_all(
                     "SELECT \"from\", \"table\", \"to\", on_delete FROM "
                     "pragma_foreign_key_list(?)",
                     [&](const Row& r) {
                         return "foreign key " + table + "(" + r.text(0) + ") -> " + r.text(1) +
                                "(" + r.text(2) + ") on delete " + on_delete(r.text(3));
                     },
                     table))
                out.push_back(fact);
        }
    }
    // The catalogs promise no row order, and only_in needs sorted input.
    std::sort(out.begin(), out.end());
    return out;
}

// The facts of `a` that `b` lacks.
std::vector<std::string> only_in(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
    std::vector<std::string> out;
    // Both lists must be sorted the same way. Repeated facts are counted: one that stands twice in
    // `a` and once in `b` is returned once.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::string lines(const std::vector<std::string>& facts) {
    // Each fact starts with its own line break, so the list prints below the heading in a failure
    // message, and an empty list adds nothing.
    std::string out;
    for (auto& f : facts) out += "\n  " + f;
    return out;
}

// Migrated databases of both engines, or nullptr (and the test skipped) without a cluster.
struct BothEngines {
    explicit BothEngines(const std::string& label)
        : pg(postgres_or_skip(label)), lite(dir.path() + "/" + label + ".db") {
        // SQLite is migrated even when there is no cluster; a test has to check pg before it uses
        // the other half.
        migrate(lite);
        if (pg) migrate(*pg);
    }
    std::unique_ptr<Db> pg;
    // Must stay declared before `lite`: members are built in this order, and the path of `lite`
    // comes from dir. Destruction runs the other way, so the database closes before its directory
    // goes.
    test::TempDir dir;
    Db lite;
};

// Compares the descriptions first and then tries the rules on PostgreSQL with real rows, as a
// description alone does not show that they are enforced.
TEST(Schema, PostgresGetsTheSameVersionTablesAndRulesAsSqlite) {
    auto pg = postgres_or_skip("same");
    if (!pg) GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
    test::TempDir dir;
    Db lite(dir.path() + "/same.db");
    migrate(lite);
    migrate(*pg);
    migrate(*pg);  // a second start finds nothing to do
    EXPECT_EQ(schema_version(*pg), schema_version(lite));
    auto facts_lite = schema_facts(lite), facts_pg = schema_facts(*pg);
    EXPECT_GT(facts_lite.size(), 100u);  // the description found the schema at all
    // Both directions are needed, because a fact missing on one side shows only in the other
    // side's surplus. A column that differs in its type or default shows in both, once in each
    // wording.
    EXPECT_EQ(only_in(facts_lite, facts_pg), std::vector<std::string>())
        << "on SQLite only:" << lines(only_in(facts_lite, facts_pg));
    EXPECT_EQ(only_in(facts_pg, facts_lite), std::vector<std::string>())
        << "on PostgreSQL only:" << lines(only_in(facts_pg, facts_lite));

    // Ids come from the engine and can also be set by a copy; one running entry per user; a
    // user's rows go with the user.
    auto user = pg->query_value<std::int64_t>(
        "INSERT INTO users(email, email_key, created_at, updated_at) VALUES ('a@x.org', "
        "'a@x.org', 0, 0) RETURNING id");
    // Stops the test here if no id came back, since *user is read below.
    ASSERT_TRUE(user);
    // Sets the id by hand, as a copy of existing rows would; the entry below leaves its id to the
    // engine.
    pg->exec(
        "INSERT INTO activities(id, user_id, name, position, created_at, updated_at) "
        "VALUES (40, ?, 'Run', 1024, 0, 0)",
        *user);
    pg->exec(
        "INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at) "
        "VALUES (?, 40, 0, 0, 0)",
        *user);
    // A try block instead of EXPECT_THROW, because the kind of the error matters too: a failure of
    // another kind, such as a mistake in the SQL, must not count as the refusal.
    try {
        pg->exec(
            "INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at) "
            "VALUES (?, 40, 5, 0, 0)",
            *user);
        ADD_FAILURE() << "a second running entry was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << e.what();
    }
    // An entry that ends at 5 but starts at 9 must be refused. It has an end, so the index on
    // running entries cannot be what stops it. The facts leave out CHECK constraints, so such a
    // rule has to be tried with a row.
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
    // Points the other connections to the database just made for `first`, which has not been
    // migrated yet.
    auto url = test::with_database(test::postgres_test_url(),
                                   *first->query_value<std::string>("SELECT current_database()"));
    // One slot for each thread. A thread writes only its own slot and the vector keeps its size,
    // so no lock is needed.
    std::vector<std::string> errors(4);
    std::vector<std::thread> starts;
    for (std::size_t i = 0; i < errors.size(); ++i)
        starts.emplace_back([&, i] {
            try {
                auto db = Db::open(url);
                migrate(*db);
            } catch (const std::exception& e) {
                // An exception that left the thread would end the whole process, so its text is
                // kept and checked after the join.
                errors[i] = e.what();
            }
        });
    for (auto& t : starts) t.join();
    for (auto& e : errors) EXPECT_EQ(e, "");
    // Read through `first`, which ran no migration itself, so the result was committed by the
    // other connections.
    EXPECT_EQ(schema_version(*first), 8);
}

TEST(Schema, ANewerSchemaIsRefusedOnBothEngines) {
    test::TempDir dir;
    Db lite(dir.path() + "/newer.db");
    migrate(lite);
    // 99 is above the last step, 8, so the file looks as if a later release had written it.
    lite.exec_script("PRAGMA user_version=99");
    EXPECT_THROW(migrate(lite), DbError);
    // No skip here: without a cluster the SQLite half above still counts as a passed test.
    if (auto pg = postgres_or_skip("newer")) {
        migrate(*pg);
        pg->exec("UPDATE schema_version SET version = 99");
        EXPECT_THROW(migrate(*pg), DbError);
    }
}

// The comparison above is what keeps the two lists of migrations in step: a step written for one
// engine only, or written differently, must show as a difference. Each change here is one such
// slip, and each must show, on the side it was made or on both.
TEST(Schema, TheEngineComparisonCatchesASchemaChangedOnOneEngineOnly) {
    BothEngines both("drift");
    if (!both.pg) GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
    // A change with the facts it should leave on each side. An addition shows where it was made, a
    // removal shows on the other engine, and an altered column shows on both, in its old and its
    // new form.
    struct Slip {
        Engine engine;
        const char* sql;
        std::vector<std::string> only_sqlite, only_postgres;
    };
    // The changes pile up in the same two databases and are compared once at the end, so no two of
    // them may touch the same fact.
    const std::vector<Slip> slips = {
        {Engine::Sqlite,
         "ALTER TABLE users ADD COLUMN only_here TEXT",
         {"column users.only_here: text, default none"},
         {}},
        {Engine::Postgres,
         "ALTER TABLE edit_rows ADD COLUMN only_there BIGINT NOT NULL DEFAULT 0",
         {},
         {"column edit_rows.only_there: integer, not null, default 0"}},
        {Engine::Postgres,
         "CREATE INDEX users_created ON users(created_at)",
         {},
         {"index users_created on users(created_at)"}},
        {Engine::Postgres,
         "ALTER TABLE sessions ALTER COLUMN revoked DROP DEFAULT",
         {"column sessions.revoked: integer, not null, default 0"},
         {"column sessions.revoked: integer, not null, default none"}},
        {Engine::Postgres,
         "ALTER TABLE areas ALTER COLUMN position TYPE INTEGER",
         {"column areas.position: integer, not null, default none"},
         {"column areas.position: 32-bit integer, not null, default none"}},
        {Engine::Postgres,
         "ALTER TABLE activities ALTER COLUMN icon SET NOT NULL",
         {"column activities.icon: text, default none"},
         {"column activities.icon: text, not null, default none"}},
        {Engine::Postgres,
         "ALTER TABLE social_accounts DROP CONSTRAINT social_accounts_provider_uid_key",
         {"unique social_accounts(provider,uid)"},
         {}},
        {Engine::Postgres,
         "ALTER TABLE tile_positions DROP CONSTRAINT tile_positions_pkey",
         {"primary key tile_positions(user_id,activity_id)"},
         {}},
        {Engine::Sqlite,
         "DROP INDEX time_entries_one_running",
         {},
         {"index time_entries_one_running on time_entries(user_id) unique where end_ms is null"}},
    };
    std::vector<std::string> only_sqlite, only_postgres;
    for (auto& slip : slips) {
        (slip.engine == Engine::Sqlite ? both.lite : *both.pg).exec_script(slip.sql);
        // Gathers the expected facts of the separate changes into one list a side.
        only_sqlite.insert(only_sqlite.end(), slip.only_sqlite.begin(), slip.only_sqlite.end());
        only_postgres.insert(only_postgres.end(), slip.only_postgres.begin(),
                             slip.only_postgres.end());
    }
    // only_in returns sorted facts, while these were gathered in the order of the slips.
    std::sort(only_sqlite.begin(), only_sqlite.end());
    std::sort(only_postgres.begin(), only_postgres.end());
    auto facts_lite = schema_facts(both.lite), facts_pg = schema_facts(*both.pg);
    // The lists must match exactly, so a change that goes unnoticed fails the test, and so does a
    // side effect that no slip announces.
    EXPECT_EQ(only_in(facts_lite, facts_pg), only_sqlite)
        << "on SQLite only:" << lines(only_in(facts_lite, facts_pg));
    EXPECT_EQ(only_in(facts_pg, facts_lite), only_postgres)
        << "on PostgreSQL only:" << lines(only_in(facts_pg, facts_lite));
}

}  // namespace
}  // namespace orvella
