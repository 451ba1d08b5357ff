// Moving a one-machine service's SQLite database into PostgreSQL with the service's own command:
// every kind of record arrives unchanged, ids included, the service goes on from it with the same
// sign-ins, new rows take new ids, and a target that already holds data is refused untouched.
// Needs a cluster: ORVELLA_TEST_DATABASE_URL (scripts/test-server-pg.sh sets it).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/server_process.h"
#include "util/time.h"

namespace orvella::test {
namespace {

namespace json = boost::json;

// The status stays -1 unless the command exited by itself, so a command killed by a signal cannot
// be mistaken for one that returned a code.
struct Command {
    int status = -1;
    std::string output;  // standard output and error together
};

// Forks, runs the server binary with the given arguments in the child, and collects what it prints
// through a pipe until it ends. Failures of the command are returned, not thrown, so tests can
// check refusals as well.
Command run_service_command(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        // The binary's path comes first because it serves as argv[0] as well as the file to
        // execute.
        std::vector<std::string> all{ORVELLA_SERVER_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        // execv() takes a null-terminated array of char pointers. These point into the strings of
        // "all", which must therefore stay unchanged from here on.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has just closed its copy of the write end. With that still open, the read loop
    // would never see the end of the output and would hang.
    Command c;
    char buf[4096];
    // The output is read to its end before waitpid(): a child that filled the pipe would block on
    // writing and never exit if the parent waited first.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) c.output.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 127 here means that execv() failed in the child, -1 that the child did not exit normally.
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

// The names come from the database itself, so a new table joins the comparisons without a change
// here. The NOT LIKE leaves out SQLite's own tables, such as sqlite_sequence.
std::vector<std::string> tables_of(Db& sqlite) {
    return sqlite.query_all(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
        "ORDER BY name",
        [](const Row& r) { return r.text(0); });
}

// Every row of a table as text, in one order on both engines.
std::vector<std::string> dump(Db& db, const std::string& table,
                              const std::vector<std::string>& columns) {
    // The same list serves as the selection and the sort order. Sorting by every column means rows
    // that tie are equal in full, so their order cannot affect the comparison.
    std::string list;
    for (auto& c : columns) list += (list.empty() ? "" : ", ") + c;
    return db.query_all("SELECT " + list + " FROM " + table + " ORDER BY " + list,
                        [n = int(columns.size())](const Row& r) {
                            // Each value is followed by a bar and a null is written as NULL: an id
                            // of 5 and a null give "5|NULL|".
                            std::string row;
                            for (int i = 0; i < n; ++i)
                                row += (r.is_null(i) ? "NULL" : r.text(i)) + "|";
                            return row;
                        });
}

// The tests fill a SQLite service, copy its database with the command and go on with a service on
// PostgreSQL. fill() leaves the tokens and ids that are needed again after the move.
class MigrateToPostgresql : public ::testing::Test {
protected:
    // Skipping in SetUp() keeps the test body from running. The command test at the end uses no
    // fixture, so it runs without a cluster too.
    void SetUp() override {
        if (postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: copying into PostgreSQL needs "
                            "a cluster (scripts/test-server-pg.sh starts one)";
    }

    // The process is a parameter because the tests talk first to the SQLite service and later to
    // the PostgreSQL one.
    Reply post(const ServerProcess& s, const std::string& path, const json::value& body,
               const std::string& token = "") {
        return s.post(path, json::serialize(body), token);
    }

    // One of every kind of record the service keeps, made through its own endpoints.
    void fill(const ServerProcess& s) {
        // The sign-up comes first because the calls below need its access token. A failed ASSERT
        // leaves only fill(), so callers must check HasFatalFailure() before they go on.
        auto r = post(s, "/api/auth/signup/",
                      json::object{{"email", "max@example.com"},
                                   {"password", "correct horse"},
                                   {"password_confirm", "correct horse"},
                                   {"turnstile_token", "t"},
                                   {"timezone", "Europe/Berlin"}});
        ASSERT_EQ(r.status, 201) << r.body;
        // Both tokens are kept to show after the move that sign-ins made on SQLite still hold.
        access = std::string(r.obj()["tokens"].at("access").as_string());
        refresh = std::string(r.obj()["tokens"].at("refresh").as_string());
        ASSERT_EQ(post(s, "/api/auth/forgot-password/", json::object{{"email", "max@example.com"}})
                      .status,
                  200);
        auto allow = s.get(
            "/dev/oauth/google/decide?redirect_uri=http://localhost:21849&decision=allow&"
            "email=lee@example.com");
        // Takes what follows "code=" (5 characters) in the redirect address, and the request below
        // cuts it at the next "&". With "?code=abc&x=1" that leaves "abc"; without an "&" the rest
        // of the address is used.
        auto code = allow.headers["location"].substr(allow.headers["location"].find("code=") + 5);
        ASSERT_EQ(post(s, "/api/auth/google/",
                       json::object{{"authorization_code", code.substr(0, code.find('&'))},
                                    {"redirect_uri", "http://localhost:21849"},
                                    {"timezone", "UTC"}})
                      .status,
                  200);
        // A code issued and not used yet.
        ASSERT_EQ(s.get("/dev/oauth/apple/decide?redirect_uri=http://localhost:21849&"
                        "decision=allow&email=kim@example.com")
                      .status,
                  302);

        // EXPECT, since a lambda that returns an id cannot use ASSERT.
        auto area = [&](const char* name) {
            auto a =
                post(s, "/api/areas/", json::object{{"name", name}, {"color", "#123456"}}, access);
            EXPECT_EQ(a.status, 201) << a.body;
            return a.obj()["id"].to_number<std::int64_t>();
        };
        auto job = area("Job"), growth = area("Growth");
        // A deletion, which the edit log keeps with the record it removed.
        ASSERT_EQ(s.del("/api/areas/" + std::to_string(area("Spare")) + "/", access).status, 204);
        auto activity = [&](json::object body) {
            auto a = post(s, "/api/activities/", body, access);
            EXPECT_EQ(a.status, 201) << a.body;
            return a.obj()["id"].to_number<std::int64_t>();
        };
        // One request stores the activity, its goal and two area shares, 75 and 25, which add up
        // to 100. The areas must exist already, as the shares name their ids.
        work = activity(
            {{"name", "Work"},
             {"goal",
              json::object{
                  {"goalType", "minimum"}, {"targetMinutes", 120}, {"periodType", "daily"}}},
             {"assignments", json::array{json::object{{"area_id", job}, {"percentage", 75}},
                                         json::object{{"area_id", growth}, {"percentage", 25}}}}});
        // Hobbies is made before Piano because Piano names it as its parent.
        auto hobbies = activity({{"name", "Hobbies"}, {"trackable", false}});
        piano = activity({{"name", "Piano"}, {"parent_id", hobbies}});
        ASSERT_EQ(
            post(s, "/api/tile-positions/save/",
                 json::object{{"positions", json::array{json::object{
                                                {"activityId", work}, {"col", 0}, {"row", 0}}}}},
                 access)
                .status,
            200);

        // One reading of the clock serves all the times below, so the distances between them are
        // exact.
        Millis now = SystemClock().now();
        // Piano from 120 to 60 minutes ago. The offline segment below, also Piano, starts 50
        // minutes ago, so a ten-minute gap keeps the two entries apart.
        auto closed = post(s, "/api/time-tracking/create-entry/",
                           json::object{{"activity_id", piano},
                                        {"start_time", format_iso(now - 7200'000)},
                                        {"end_time", format_iso(now - 3600'000)}},
                           access);
        ASSERT_LT(closed.status, 300) << closed.body;
        auto sync = post(
            s, "/api/time-tracking/sync-offline/",
            json::object{
                {"segments", json::array{json::object{{"client_id", "offline-1"},
                                                      {"server_id", nullptr},
                                                      {"activity_id", piano},
                                                      {"start_time", format_iso(now - 3000'000)},
                                                      {"end_time", format_iso(now - 2000'000)}}}},
                {"open_segment", nullptr},
                {"offline_since", format_iso(now - 3000'000)},
                {"offline_until", format_iso(now - 1000'000)},
                {"client_now", format_iso(now)}},
            access);
        ASSERT_EQ(sync.status, 200) << sync.body;
        // Started last and never stopped, so the copied data includes a running entry. It is the
        // third time entry, next to the created one and the offline one.
        ASSERT_EQ(post(s, "/api/time-tracking/start/", json::object{{"activity_id", work}}, access)
                      .status,
                  201);
        LiveClient live(s.port(), access);
        live.send(json::object{{"type", "update_pomodoro_state"},
                               {"state", json::object{{"active", true}, {"mode", "focus"}}}});
        // Waiting for the message shows that the service has handled the state before the caller
        // shuts it down.
        ASSERT_TRUE(live.wait_for("pomodoro_state_changed"));
    }

    // Serves as the service's data directory and holds orvella.db, the file the command copies
    // from.
    TempDir dir;
    std::string access, refresh;
    std::int64_t work = 0, piano = 0;
};

// Compares every table of the source with its copy, runs the command a second time against the
// filled target, and then starts a service on PostgreSQL with the tokens issued before the move.
TEST_F(MigrateToPostgresql, CopiesEveryRecordAndTheServiceGoesOnFromIt) {
    {
        // SQLite, named explicitly: with a test cluster the tests' services use PostgreSQL.
        ServerProcess sqlite(dir.path(), {"--database", dir.path() + "/orvella.db"});
        // The enclosing block ends the server process, which frees the database file for the reads
        // below.
        fill(sqlite);
    }
    // Without this the test would go on with a half-filled database and report misleading
    // differences.
    if (HasFatalFailure()) return;
    auto source = Db::open(dir.path() + "/orvella.db");
    auto tables = tables_of(*source);
    // The fixture holds every kind of record: a table added later must be filled here too.
    for (auto& t : tables)
        EXPECT_GT(source->query_value<std::int64_t>("SELECT COUNT(*) FROM " + t).value_or(0), 0)
            << "no " << t << " in the fixture";

    // The service holds its SQLite file exclusively, and so does the command.
    source.reset();
    // The temporary directory's path is part of the name, which ties the target database to this
    // test's directory.
    auto url = postgres_test_database("migrate_" + dir.path(), true);
    auto copied =
        run_service_command({"migrate-to-postgresql", "--data-dir", dir.path(), "--database", url});
    ASSERT_EQ(copied.status, 0) << copied.output;
    // The three are the created entry, the offline one and the running one.
    EXPECT_NE(copied.output.find("time_entries 3"), std::string::npos) << copied.output;

    source = Db::open(dir.path() + "/orvella.db");
    auto target = Db::open(url);
    for (auto& t : tables) {
        // The source's column names are used for both sides, so the target may keep its columns in
        // another order, but a column it lacks makes the query fail.
        auto columns = source->query_all(
            "SELECT name FROM pragma_table_info(?) ORDER BY cid",
            [](const Row& r) { return r.text(0); }, t);
        // EXPECT lets the other tables be compared after a mismatch, and the table's name is
        // printed with it.
        EXPECT_EQ(dump(*target, t, columns), dump(*source, t, columns)) << t;
    }

    // A target that holds data is refused and left as it was.
    source.reset();
    auto again =
        run_service_command({"migrate-to-postgresql", "--data-dir", dir.path(), "--database", url});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("not empty"), std::string::npos) << again.output;
    // Read through the connection opened before the refused run; a second copy would have changed
    // the count.
    EXPECT_EQ(target->query_value<std::int64_t>("SELECT COUNT(*) FROM time_entries"), 3);

    // The service on PostgreSQL knows the same sign-ins and the running entry.
    ServerProcess pg(dir.path(), {"--database", url});
    auto current = pg.get("/api/time-tracking/current/", access);
    ASSERT_EQ(current.status, 200) << current.body;
    // Work was the last activity started in fill() and nothing stopped it, so it must still be
    // running here.
    EXPECT_EQ(current.obj()["activity_id"], work);
    // Refresh token and password are tried separately, since each depends on different copied
    // data.
    EXPECT_EQ(
        pg.post("/api/token/refresh/", json::serialize(json::object{{"refresh", refresh}})).status,
        200);
    EXPECT_EQ(
        pg.post("/api/auth/login/", R"({"email":"max@example.com","password":"correct horse"})")
            .status,
        200);
    // New rows take ids past the copied ones.
    auto later = post(pg, "/api/activities/", json::object{{"name", "Later"}}, access);
    ASSERT_EQ(later.status, 201) << later.body;
    // Piano was the last activity fill() created, so its id is the highest of the copied ones.
    EXPECT_GT(later.obj()["id"].to_number<std::int64_t>(), piano);
}

// Devices keep ids (tiles, cached lists, the journal's server_id), so an id whose row was deleted
// before the move must not come back after it.
TEST_F(MigrateToPostgresql, NewRowsTakeNoIdEverHandedOutEvenWhenTheNewestRowsWereDeleted) {
    // Ids of rows that are created after all others and then deleted. The highest id left in a
    // table is then lower than the highest one given out, so a sequence set from the remaining
    // rows would hand these out again.
    std::int64_t retired_area = 0, retired_activity = 0, retired_entry = 0;
    {
        ServerProcess sqlite(dir.path(), {"--database", dir.path() + "/orvella.db"});
        // Filling comes first so that the rows below are the newest of their tables.
        fill(sqlite);
        if (HasFatalFailure()) return;
        auto area = post(sqlite, "/api/areas/", json::object{{"name", "Retired"}}, access);
        ASSERT_EQ(area.status, 201) << area.body;
        retired_area = area.obj()["id"].to_number<std::int64_t>();
        auto activity = post(sqlite, "/api/activities/", json::object{{"name", "Retired"}}, access);
        ASSERT_EQ(activity.status, 201) << activity.body;
        retired_activity = activity.obj()["id"].to_number<std::int64_t>();
        Millis now = SystemClock().now();
        // Uses Piano, not the retired activity, so the entry goes by its own deletion and not
        // along with its activity. It starts 15 minutes ago, well after the offline entry's end,
        // and so stays separate.
        auto entry = post(sqlite, "/api/time-tracking/create-entry/",
                          json::object{{"activity_id", piano},
                                       {"start_time", format_iso(now - 900'000)},
                                       {"end_time", format_iso(now - 600'000)}},
                          access);
        ASSERT_EQ(entry.status, 201) << entry.body;
        // The entry's id sits under "entry" here, unlike the area's and the activity's, which are
        // at the top level.
        retired_entry = entry.obj()["entry"].at("id").to_number<std::int64_t>();
        for (auto path : {"/api/time-tracking/entries/" + std::to_string(retired_entry) + "/",
                          "/api/activities/" + std::to_string(retired_activity) + "/?force=true",
                          "/api/areas/" + std::to_string(retired_area) + "/"}) {
            auto gone = sqlite.del(path, access);
            ASSERT_LT(gone.status, 300) << path << ": " << gone.body;
        }
    }
    // What SQLite has handed out, per table and id column, before the move.
    std::map<std::string, std::int64_t> handed_out;
    {
        // Open only within this block, because the command needs the file to itself.
        auto source = Db::open(dir.path() + "/orvella.db");
        for (auto& t : tables_of(*source)) {
            auto columns = source->query_all(
                "SELECT name, pk FROM pragma_table_info(?)",
                [](const Row& r) { return std::make_pair(r.text(0), r.int64(1)); }, t);
            // pk is the column's place in the primary key, counted from 1, and 0 outside it. The
            // larger of SQLite's recorded sequence and the highest id present is kept. If Job and
            // Growth had ids 1 and 2 and the deleted Spare and Retired 3 and 4, the sequence says
            // 4 and the rows say 2, so 4 is kept. An empty table without a sequence gives 0.
            for (auto& [column, pk] : columns)
                if (column == "id" && pk == 1)
                    handed_out[t] = *source->query_value<std::int64_t>(
                        "SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = ?), "
                        "0), COALESCE((SELECT MAX(id) FROM " +
                            t + "), 0))",
                        t);
            // The order of an activity's area shares: SQLite's implicit rowid.
            if (t == "activity_areas")
                handed_out[t] = *source->query_value<std::int64_t>(
                    "SELECT COALESCE(MAX(rowid), 0) FROM activity_areas");
        }
        // Ties the figures read from the file to the ids the service answered with, and so proves
        // that deleted rows are counted.
        EXPECT_EQ(handed_out["time_entries"], retired_entry);
        EXPECT_EQ(handed_out["activities"], retired_activity);
        EXPECT_EQ(handed_out["areas"], retired_area);
    }
    auto url = postgres_test_database("migrate_ids_" + dir.path(), true);
    auto copied =
        run_service_command({"migrate-to-postgresql", "--data-dir", dir.path(), "--database", url});
    ASSERT_EQ(copied.status, 0) << copied.output;

    {
        // Every table with ids: the next id its sequence gives is past all of them.
        auto target = Db::open(url);
        // Asks the target which columns draw their values from an identity sequence, within the
        // schema in use.
        auto identities = target->query_all(
            "SELECT table_name, column_name FROM information_schema.columns "
            "WHERE table_schema = current_schema() AND is_identity = 'YES'",
            [](const Row& r) { return std::make_pair(r.text(0), r.text(1)); });
        std::set<std::string> checked;
        for (auto& [table, column] : identities) {
            if (!handed_out.count(table)) continue;
            checked.insert(table);
            // The probe's draw is undone with the transaction, so the service below starts fresh.
            Transaction probe(*target);
            // pg_get_serial_sequence() reads its first argument as an identifier and its second as
            // a plain name, so only the table is put in double quotes.
            auto next = target->query_value<std::int64_t>(
                "SELECT nextval(pg_get_serial_sequence(?, ?))", "\"" + table + "\"", column);
            // A missing value becomes 0, which is never greater than the recorded id, so a column
            // without a sequence fails too.
            EXPECT_GT(next.value_or(0), handed_out[table]) << table << "." << column;
        }
        // Catches a table that has ids in SQLite but no identity column in the target; the loop
        // alone would pass over it in silence.
        EXPECT_EQ(checked.size(), handed_out.size());
    }
    // And through the service: new rows of the kinds whose newest row was deleted.
    ServerProcess pg(dir.path(), {"--database", url});
    auto area = post(pg, "/api/areas/", json::object{{"name", "New"}}, access);
    ASSERT_EQ(area.status, 201) << area.body;
    // The same rule seen from outside: the id of a new area must lie above that of the deleted
    // one.
    EXPECT_GT(area.obj()["id"].to_number<std::int64_t>(), retired_area);
    auto activity = post(pg, "/api/activities/", json::object{{"name", "New"}}, access);
    ASSERT_EQ(activity.status, 201) << activity.body;
    EXPECT_GT(activity.obj()["id"].to_number<std::int64_t>(), retired_activity);
    // The switch needs an activity that exists, so it uses the one just created. Its answer
    // carries the entry it started under "new_entry".
    auto started = post(pg, "/api/time-tracking/switch/",
                        json::object{{"activity_id", activity.obj()["id"]}}, access);
    ASSERT_LT(started.status, 300) << started.body;
    EXPECT_GT(started.obj()["new_entry"].at("id").to_number<std::int64_t>(), retired_entry)
        << started.body;
}

// Checks exit codes and messages for incomplete, unknown and impossible requests. The temporary
// directory stays empty, so there is no source database in any case.
TEST(MigrateToPostgresqlCommand, RefusesWhatItCannotCopyWithAReason) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Status 2 stands for a wrong command line and 1 for a copy that could not be made. The third
    // case is complete in form and fails on the missing source file; its address carries a
    // password for the check in the loop.
    const std::vector<Case> cases = {
        {{"migrate-to-postgresql"}, 2, "usage:"},
        {{"migrate-to-postgresql", "--data-dir", dir.path()}, 2, "usage:"},
        {{"migrate-to-postgresql", "--data-dir", dir.path(), "--database",
          "postgresql://nobody:secret@/x?host=/nonexistent"},
         1,
         "no database at"},
        {{"migrate-to-postgresql", "--bogus"}, 2, "unknown or incomplete option --bogus"},
    };
    for (auto& c : cases) {
        auto r = run_service_command(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // Runs for every case, though only the third passes a password: an error may name the
        // target but must not repeat that part of its address.
        EXPECT_EQ(r.output.find("secret"), std::string::npos) << "password shown: " << r.output;
    }
    // A missing database was not made up.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/orvella.db"));
}

}  // namespace
}  // namespace orvella::test
