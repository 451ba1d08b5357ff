// The service on PostgreSQL while the database ends its connections (a restart, a failover, an
// operator's pg_terminate_backend) in the middle of a burst of writes: it reconnects, runs a batch
// that did not commit once more, and a read once more, and otherwise answers 503 with Retry-After,
// never 500. What it acknowledged is stored and what it refused is not. Needs a cluster:
// ORVELLA_TEST_DATABASE_URL (scripts/test-server-pg.sh sets it).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "tests/server_process.h"
#include "tests/test_support.h"

namespace orvella::test {
namespace {

namespace json = boost::json;

// Runs a real server process over HTTP and takes its PostgreSQL connections away, first by ending
// them repeatedly, then by dropping the whole database. In the first test, writer threads and one
// reader thread each record their answers in storage of their own while the main thread paces the
// terminations by a shared count of answers. The done flag stops the threads, and only after the
// join are the records compared with the activity lists the service returns. The second test signs
// up before it drops the database, because it needs a valid token for the requests that must then
// be refused.
TEST(PostgresReconnect, EndedConnectionsMidBurstAnswerSavedOrRetryLaterAndKeepTheirWord) {
    if (postgres_test_url().empty())
        GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: this needs a PostgreSQL cluster "
                        "(scripts/test-server-pg.sh starts one)";
    TempDir dir;
    auto url = postgres_test_database("reconnect_" + dir.path(), true);
    ServerProcess service(dir.path(), {"--database", url});

    // Three users and six writers give each user two writers, for example writers 0 and 3 for user
    // 0. Forty-one waits of eight answers each, one per termination and one at the end, mean that
    // at least 328 writes are answered before the threads stop.
    constexpr int kUsers = 3, kWriters = 6, kTerminations = 40, kWritesBetween = 8;
    std::vector<std::string> tokens;
    for (int u = 0; u < kUsers; ++u) {
        auto r = service.post(
            "/api/auth/signup/",
            json::serialize(json::object{{"email", "writer" + std::to_string(u) + "@example.com"},
                                         {"password", "correct horse"},
                                         {"password_confirm", "correct horse"},
                                         {"turnstile_token", "stand-in"},
                                         {"timezone", "UTC"}}));
        ASSERT_EQ(r.status, 201) << r.body;
        tokens.push_back(std::string(r.obj()["tokens"].at("access").as_string()));
    }

    // Each thread fills one Writer without a lock, and the main thread reads it only after the
    // join.
    struct Writer {
        int user = 0;
        std::set<std::string> saved, refused;
        std::vector<std::string> wrong;  // answers that are neither
    };
    // Sized before the threads start and never resized, so the reference each thread takes to its
    // element stays valid.
    std::vector<Writer> writers(kWriters);
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            auto& me = writers[std::size_t(w)];
            me.user = w % kUsers;
            for (int i = 0; !done; ++i) {
                // A name such as "w4-17" is sent once only, so its single answer decides whether
                // it must be in the stored list.
                std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                Reply r;
                try {
                    r = service.post("/api/activities/",
                                     json::serialize(json::object{{"name", name}}),
                                     tokens[std::size_t(me.user)]);
                } catch (const std::exception& e) {
                    // A request with no HTTP answer at all is a failure too. It skips the count
                    // below, so it does not advance the terminations.
                    me.wrong.push_back(name + ": " + e.what());
                    continue;
                }
                if (r.status == 201)
                    me.saved.insert(name);
                else if (r.status == 503 && r.headers.count("retry-after"))
                    me.refused.insert(name);
                else
                    me.wrong.push_back(name + ": " + std::to_string(r.status) + " " + r.body);
                // Refusals count as well as saved writes: the count measures that the service
                // answers, not that it stores.
                ++answered;
            }
        });

    // A device reading meanwhile: a read that finds the connection gone is answered from a new one.
    std::vector<std::string> wrong_reads;
    // A plain int is enough, as the reader thread alone changes it and the main thread looks at it
    // after the join.
    int reads = 0;
    threads.emplace_back([&] {
        for (; !done; ++reads) {
            Reply r;
            try {
                r = service.get("/api/activities/", tokens[0]);
            } catch (const std::exception& e) {
                wrong_reads.push_back(e.what());
                continue;
            }
            if (r.status != 200 && !(r.status == 503 && r.headers.count("retry-after")))
                wrong_reads.push_back(std::to_string(r.status) + " " + r.body);
        }
    });

    // Ends the service's store connection again each time a few more writes were answered, so
    // that the ends fall on idle moments, running batches and commits alike.
    auto admin = Db::open(url);
    int ended = 0;
    for (int t = 0; t < kTerminations; ++t) {
        // With 50 answers so far, the next termination waits until there are 58, so the service
        // has answered again between two ends.
        int before = answered;
        while (answered < before + kWritesBetween) std::this_thread::yield();
        // Counts the matching connections, whatever pg_terminate_backend returns for them. The
        // datname condition spares servers on other databases of the cluster, and the pid
        // condition spares the connection that runs this query.
        ended += int(admin
                         ->query_value<std::int64_t>(
                             "SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid) FROM "
                             "pg_stat_activity WHERE application_name = 'orvella-server' AND "
                             "datname = current_database() AND pid <> pg_backend_pid()) AS t")
                         .value_or(0));
    }
    int before = answered;
    while (answered < before + kWritesBetween) std::this_thread::yield();
    // Each thread finishes and records the request it is in before it sees the flag, so no answer
    // is missing from the comparison below.
    done = true;
    for (auto& t : threads) t.join();
    EXPECT_GE(ended, kTerminations);

    std::size_t saved = 0, refused = 0;
    for (int u = 0; u < kUsers; ++u) {
        auto r = service.get("/api/activities/", tokens[std::size_t(u)]);
        ASSERT_EQ(r.status, 200) << r.body;
        std::set<std::string> present;
        // Kept in a variable because as_array refers into it while the loop runs.
        auto list = r.json();
        for (auto& item : list.as_array()) present.insert(std::string(item.at("name").as_string()));
        for (auto& w : writers) {
            if (w.user != u) continue;
            for (auto& name : w.saved) EXPECT_TRUE(present.count(name)) << "201 but lost: " << name;
            for (auto& name : w.refused)
                EXPECT_FALSE(present.count(name)) << "503 but stored: " << name;
            saved += w.saved.size();
            refused += w.refused.size();
        }
    }
    for (auto& w : writers)
        for (auto& answer : w.wrong) ADD_FAILURE() << "neither saved nor retry-later: " << answer;
    for (auto& answer : wrong_reads) ADD_FAILURE() << "read: " << answer;
    // Without this, a run in which every write was refused would pass the checks above.
    EXPECT_GT(saved, 0u);
    EXPECT_GT(reads, 0);
    // The store is usable again at once.
    EXPECT_EQ(service.get("/readyz").status, 200);
    std::cout << saved << " writes saved, " << refused << " answered 503, " << ended
              << " connections ended" << std::endl;
}

TEST(PostgresReconnect, WhileTheDatabaseCannotBeReachedWritesAndReadsAreAnsweredRetryLater) {
    if (postgres_test_url().empty())
        GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: this needs a PostgreSQL cluster "
                        "(scripts/test-server-pg.sh starts one)";
    TempDir dir;
    auto url = postgres_test_database("unreachable_" + dir.path(), true);
    ServerProcess service(dir.path(), {"--database", url});
    auto r = service.post("/api/auth/signup/",
                          json::serialize(json::object{{"email", "gone@example.com"},
                                                       {"password", "correct horse"},
                                                       {"password_confirm", "correct horse"},
                                                       {"turnstile_token", "stand-in"},
                                                       {"timezone", "UTC"}}));
    ASSERT_EQ(r.status, 201) << r.body;
    std::string token(r.obj()["tokens"].at("access").as_string());
    // The database goes away with every connection to it: reconnecting fails too.
    auto name = *Db::open(url)->query_value<std::string>("SELECT current_database()");
    // PostgreSQL cannot drop the database a session is connected to, so the drop runs from the
    // test cluster's own URL. FORCE ends the sessions that are still open, the service's included,
    // which would otherwise block it.
    Db::open(postgres_test_url())->exec_script("DROP DATABASE " + name + " WITH (FORCE)");
    // Covers a write with a JSON body and one with an empty body.
    for (auto [path, body] : std::vector<std::pair<std::string, std::string>>{
             {"/api/activities/", R"({"name":"Work"})"}, {"/api/time-tracking/stop/", ""}}) {
        auto answer = service.post(path, body, token);
        EXPECT_EQ(answer.status, 503) << path << ": " << answer.body;
        EXPECT_TRUE(answer.headers.count("retry-after")) << path;
    }
    auto read = service.get("/api/activities/", token);
    EXPECT_EQ(read.status, 503) << read.body;
    EXPECT_TRUE(read.headers.count("retry-after"));
}

}  // namespace
}  // namespace orvella::test
