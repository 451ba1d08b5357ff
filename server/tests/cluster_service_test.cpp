// Two service instances on one PostgreSQL database, as behind a proxy: a user's live messages
// cross from one to the other, two devices writing through both at once keep every per-user
// rule, and when one instance is killed the other carries on with nothing acknowledged lost.
// They need a cluster: ORVELLA_TEST_DATABASE_URL (scripts/test-server-pg.sh sets it).
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/server_process.h"
#include "tests/test_support.h"
#include "util/time.h"

namespace orvella::test {
namespace {

namespace json = boost::json;

// Starts two server processes on one database and drives them over HTTP and live sockets, checking
// that a client cannot tell which one it talks to. The fixture prepares the database, the shared
// secret file and a folder for each instance before it starts either. Tests sign up through one
// instance and use the returned tokens through both. Where threads write at once, barriers or
// atomic counters set their timing, and their results are compared after the join. The last test
// renders the repository's nginx configuration for free ports and sends its traffic through that
// proxy.
struct Account {
    std::string access, refresh;
    std::int64_t id = 0;
};

class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test meets the null a and
        // b.
        if (postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: the several-instances tests "
                            "need a PostgreSQL cluster (scripts/test-server-pg.sh starts one)";
        url = postgres_test_database("two_" + dir.path(), true);
        // Both instances sign and check tokens with one secret.
        secret_file = dir.path() + "/token_secret";
        // The temporary stream closes at the end of the statement, so the secret is on disk before
        // an instance starts and reads it.
        std::ofstream(secret_file) << std::string(48, 'k') << "\n";
        // Separate folders keep the two server.log files apart, which the proxy test relies on to
        // tell who took a request.
        std::filesystem::create_directories(dir.path() + "/a");
        std::filesystem::create_directories(dir.path() + "/b");
        a = start("a");
        b = start("b");
    }

    // Only the folder differs between instances; the database and the secret are the same for
    // each.
    std::unique_ptr<ServerProcess> start(const std::string& name) {
        return std::make_unique<ServerProcess>(
            dir.path() + "/" + name,
            std::vector<std::string>{"--database", url, "--token-secret-file", secret_file});
    }

    // Uses EXPECT because ASSERT needs a function that returns void. After a failed signup the
    // reads of the reply below have no tokens to find.
    Account signup(const ServerProcess& via, const std::string& email) {
        auto r = via.post("/api/auth/signup/",
                          json::serialize(json::object{{"email", email},
                                                       {"password", "correct horse"},
                                                       {"password_confirm", "correct horse"},
                                                       {"turnstile_token", "stand-in"},
                                                       {"timezone", "UTC"}}));
        EXPECT_EQ(r.status, 201) << r.body;
        auto o = r.obj();
        return {std::string(o["tokens"].at("access").as_string()),
                std::string(o["tokens"].at("refresh").as_string()),
                o["user"].at("id").to_number<std::int64_t>()};
    }

    std::int64_t activity(const ServerProcess& via, const Account& who, const std::string& name) {
        auto r =
            via.post("/api/activities/", json::serialize(json::object{{"name", name}}), who.access);
        EXPECT_EQ(r.status, 201) << r.body;
        return r.obj()["id"].to_number<std::int64_t>();
    }

    // The stored entries of a user, read straight from the shared database.
    void check_invariants(std::int64_t user, const std::string& step) {
        // Opens a connection of its own for each call, so the device thread that calls it shares
        // no database handle with another thread.
        auto db = Db::open(url);
        test::check_entry_invariants(*db, user, SystemClock().now() + 1000, step);
    }

    TempDir dir;
    std::string url, secret_file;
    // Declared last and so destroyed first: the process objects go before the TempDir that holds
    // their folders.
    std::unique_ptr<ServerProcess> a, b;
};

// Arrival is checked with wait_for. Absence and exact counts are checked with drain_until_pong,
// which gives the names of the messages that came before the answer to a ping.
TEST_F(TwoInstances, LiveMessagesCrossToTheOtherInstanceOnceAndOnlyAfterCommit) {
    auto max = signup(*a, "max@example.com");
    auto work = activity(*a, max, "Work");
    auto read = activity(*b, max, "Read");
    LiveClient on_a(a->port(), max.access);
    LiveClient on_b(b->port(), max.access);
    // Both sockets are registered once each answered a ping.
    on_a.drain_until_pong();
    on_b.drain_until_pong();

    // A switch through A reaches the socket held by B, and A's own socket once, not twice.
    auto started = a->post("/api/time-tracking/start/",
                           json::serialize(json::object{{"activity_id", work}}), max.access);
    ASSERT_EQ(started.status, 201) << started.body;
    auto seen = on_b.wait_for("tracking_started");
    ASSERT_TRUE(seen) << "the switch never reached the other instance's socket";
    EXPECT_EQ(seen->at("entry").at("activity_id"), work);
    // Counted only after B has its message, which gives a copy relayed back to A time to show up
    // as a second one.
    auto on_a_frames = on_a.drain_until_pong();
    EXPECT_EQ(std::count(on_a_frames.begin(), on_a_frames.end(), "tracking_started"), 1);
    // wait_for already took the one expected message, so anything left here would be a duplicate.
    EXPECT_TRUE(on_b.drain_until_pong().empty());

    // And the other way round.
    auto switched = b->post("/api/time-tracking/switch/",
                            json::serialize(json::object{{"activity_id", read}}), max.access);
    ASSERT_TRUE(switched.status == 200 || switched.status == 201) << switched.body;
    EXPECT_TRUE(on_a.wait_for("tracking_switched"));
    // B took this write itself, so its socket must hold exactly one message: none would mean its
    // own clients are skipped, two that its own notification came back.
    auto on_b_frames = on_b.drain_until_pong();
    EXPECT_EQ(on_b_frames, std::vector<std::string>{"tracking_switched"});

    // A refused write announces nothing anywhere.
    auto refused = a->post("/api/time-tracking/switch/",
                           json::serialize(json::object{{"activity_id", 999999}}), max.access);
    // Any 4xx will do: 404 / 100 and 400 / 100 are both 4. The activity id is one this test never
    // created.
    EXPECT_EQ(refused.status / 100, 4) << refused.body;
    EXPECT_TRUE(on_b.drain_until_pong().empty());

    // A pomodoro record larger than one NOTIFY payload arrives whole.
    std::string note(12000, 'n');
    // PostgreSQL limits a NOTIFY payload to just under 8000 bytes by default, so a note of 12000
    // characters cannot cross in a single one.
    on_a.send(json::object{{"type", "update_pomodoro_state"},
                           {"state", json::object{{"active", true}, {"note", note}}}});
    auto pomodoro = on_b.wait_for("pomodoro_state_changed");
    ASSERT_TRUE(pomodoro);
    EXPECT_EQ(pomodoro->at("state").at("note"), note.c_str());

    // Signing out through A closes that session's socket on B too.
    EXPECT_EQ(a->post("/api/auth/logout/", "", max.access).status, 200);
    try {
        // Messages still queued ahead of the close are read and dropped. Reading from a closed
        // socket throws, so getting through all twenty reads means it was not closed.
        for (int i = 0; i < 20; ++i) on_b.read();
        ADD_FAILURE() << "the socket on B stayed open";
    } catch (const boost::system::system_error& e) {
        // This code stands for a proper WebSocket close; a connection that merely broke would give
        // a different error.
        EXPECT_EQ(e.code(), websocket::error::closed);
    }
}

TEST_F(TwoInstances, ARefreshTokenSentThroughBothAtOnceKeepsItsGraceWindow) {
    // Two windows of one device refresh the same token through different instances at the same
    // moment; a third use inside the grace window must still be the replaced token coming back,
    // not a stolen copy that ends the session.
    signup(*a, "ray@example.com");
    // Each round signs in again and so works on a new refresh token, untouched by the round
    // before. Repeating it gives the two requests several chances to overlap in different ways.
    for (int round = 0; round < 8; ++round) {
        auto login = a->post("/api/auth/login/",
                             R"({"email":"ray@example.com","password":"correct horse"})");
        ASSERT_EQ(login.status, 200) << login.body;
        auto body = json::serialize(
            json::object{{"refresh", login.obj()["tokens"].at("refresh").as_string()}});
        // Releases both threads only when both have arrived, so neither request gets a head start
        // from its thread being created first.
        std::barrier together(2);
        Reply through_a, through_b;
        std::thread ta([&] {
            together.arrive_and_wait();
            through_a = a->post("/api/token/refresh/", body);
        });
        std::thread tb([&] {
            together.arrive_and_wait();
            through_b = b->post("/api/token/refresh/", body);
        });
        ta.join();
        tb.join();
        EXPECT_EQ(through_a.status, 200) << "round " << round << ": " << through_a.body;
        EXPECT_EQ(through_b.status, 200) << "round " << round << ": " << through_b.body;
        // Sent after both joins with the same body, so it is certainly a use of a token that has
        // already been exchanged.
        auto third = a->post("/api/token/refresh/", body);
        EXPECT_EQ(third.status, 200) << "round " << round << ": " << third.body;
    }
}

TEST_F(TwoInstances, ASignInCodeIssuedByOneIsAcceptedOnceByEither) {
    auto allow = a->get(
        "/dev/oauth/google/decide?redirect_uri=http://"
        "localhost:9&decision=allow&email=kim@example.com");
    ASSERT_EQ(allow.status, 302);
    auto location = allow.headers["location"];
    // Takes the value between "code=" and the next "&": from "?code=abc&state=x" this leaves
    // "abc&state=x", and the substr below cuts it to "abc". Without an "&", find returns npos and
    // the whole rest is kept.
    auto code = location.substr(location.find("code=") + 5);
    auto body = json::serialize(json::object{{"authorization_code", code.substr(0, code.find('&'))},
                                             {"redirect_uri", "http://localhost:9"},
                                             {"timezone", "UTC"}});
    // A issued the code and B redeems it, so the code has to be known beyond the instance that
    // made it. Both are then asked again, since a use recorded in B alone would let A accept it a
    // second time.
    auto login = b->post("/api/auth/google/", body);
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_EQ(login.obj()["user"].at("email"), "kim@example.com");
    EXPECT_EQ(a->post("/api/auth/google/", body).status, 400);
    EXPECT_EQ(b->post("/api/auth/google/", body).status, 400);
}

TEST_F(TwoInstances, AListenerWhoseConnectionDropsListensAgain) {
    auto sam = signup(*a, "sam@example.com");
    auto work = activity(*a, sam, "Work");
    LiveClient on_b(b->port(), sam.access);
    on_b.drain_until_pong();
    auto db = Db::open(url);
    // Identifies each listening connection by its server process id. A new connection gets a new
    // backend, so a changed pid shows a reconnect that a plain count would miss.
    auto listeners = [&] {
        auto pids = db->query_all(
            "SELECT pid FROM pg_stat_activity WHERE application_name = 'orvella live relay' "
            "AND datname = current_database()",
            [](const Row& r) { return r.int64(0); });
        return std::set<std::int64_t>(pids.begin(), pids.end());
    };
    auto before = listeners();
    // One listener for each instance; the wait below depends on this starting point.
    ASSERT_EQ(before.size(), 2u);
    // The database ends both instances' listening connections, as a restart or a network cut would.
    db->exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
        "'orvella live relay' AND datname = current_database()");
    bool back = false;
    // Polls up to 100 times, 100 ms apart, so for about ten seconds. If the pids were 101 and 102,
    // then 102 and 205 is not enough yet, while 205 and 206 is: both old connections must be gone
    // and both replaced.
    for (int i = 0; i < 100 && !back; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto now = listeners();
        back = now.size() == 2 && std::none_of(now.begin(), now.end(), [&](std::int64_t pid) {
                   return before.count(pid) > 0;
               });
    }
    ASSERT_TRUE(back) << "the instances did not listen again";
    auto started = a->post("/api/time-tracking/start/",
                           json::serialize(json::object{{"activity_id", work}}), sam.access);
    ASSERT_EQ(started.status, 201) << started.body;
    // The same socket as before the cut, so clients of B do not have to connect again to get
    // messages from A.
    EXPECT_TRUE(on_b.wait_for("tracking_started"));
    EXPECT_EQ(b->get("/readyz").status, 200);
}

TEST_F(TwoInstances, TwoDevicesWritingThroughBothKeepEveryRule) {
    auto kim = signup(*a, "kim@example.com");
    std::vector<std::int64_t> acts = {activity(*a, kim, "Work"), activity(*b, kim, "Read"),
                                      activity(*a, kim, "Walk")};
    constexpr int kRounds = 25;
    // Passed twice in each round: once to start both writes together, and once when both are
    // finished.
    std::barrier round(2);
    auto device = [&](const ServerProcess& via, unsigned seed, const std::string& name) {
        // Fixed seeds repeat the same choices for each device in every run; only the interleaving
        // between the two varies.
        std::mt19937 rng(seed);
        for (int i = 0; i < kRounds; ++i) {
            round.arrive_and_wait();  // both devices write at the same moment
            auto act = acts[rng() % acts.size()];
            std::string step = name + " round " + std::to_string(i);
            Reply r;
            // Two of the four values start an activity, so about half the writes are starts, a
            // quarter are stops and a quarter are offline syncs.
            switch (rng() % 4) {
                case 0:
                case 1:
                    r = via.post("/api/time-tracking/start/",
                                 json::serialize(json::object{{"activity_id", act}}), kim.access);
                    break;
                case 2:
                    r = via.post("/api/time-tracking/stop/", "", kim.access);
                    break;
                default: {
                    // A device coming back online with a short closed segment just past.
                    Millis now = SystemClock().now();
                    // An id such as "one-7" is unique to the device and round, and the repeated
                    // request carries the same one, which marks it as the same segment.
                    std::string id = name + "-" + std::to_string(i);
                    // The segment runs from 40 ms to 10 ms before now, which lies inside the
                    // offline period of now - 40 to now. It can therefore overlap what the other
                    // device has just written, which is the conflict wanted here.
                    json::object body{
                        {"segments", json::array{json::object{{"client_id", id},
                                                              {"server_id", nullptr},
                                                              {"activity_id", act},
                                                              {"start_time", format_iso(now - 40)},
                                                              {"end_time", format_iso(now - 10)}}}},
                        {"open_segment", nullptr},
                        {"offline_since", format_iso(now - 40)},
                        {"offline_until", format_iso(now)},
                        {"client_now", format_iso(now)}};
                    r = via.post("/api/time-tracking/sync-offline/", json::serialize(body),
                                 kim.access);
                    // Sent again through the other instance (the answer was lost): no change.
                    auto again = (&via == a.get() ? *b : *a)
                                     .post("/api/time-tracking/sync-offline/",
                                           json::serialize(body), kim.access);
                    // The repeat must succeed and report the same "applied" value as the first
                    // answer, so a device that lost that answer learns the same result.
                    EXPECT_EQ(again.status, 200) << step << again.body;
                    EXPECT_EQ(again.obj()["applied"], r.obj()["applied"]) << step;
                }
            }
            // Every write must succeed whatever the other device did, including a stop that finds
            // nothing running. EXPECT is needed here: an ASSERT would return from the lambda and
            // leave the other device waiting at the barrier for good.
            EXPECT_LT(r.status, 300) << step << ": " << r.body;
            round.arrive_and_wait();
            // One device checks for both. The other can get no further than the barrier of the
            // next round, so the entries do not change during the check.
            if (name == "one") check_invariants(kim.id, step);
        }
    };
    std::thread one([&] { device(*a, 11, "one"); });
    std::thread two([&] { device(*b, 22, "two"); });
    one.join();
    two.join();
    check_invariants(kim.id, "end");
    // Both instances agree on what runs.
    EXPECT_EQ(a->get("/api/time-tracking/current/", kim.access).body,
              b->get("/api/time-tracking/current/", kim.access).body);
}

TEST_F(TwoInstances, OneKilledMidBurstTheOtherCarriesOnAndNothingAcknowledgedIsLost) {
    constexpr int kUsers = 2, kWritersPerInstance = 3;
    std::vector<Account> users;
    for (int u = 0; u < kUsers; ++u)
        users.push_back(signup(*a, "burst" + std::to_string(u) + "@example.com"));
    // sent holds what was tried and acknowledged what was answered with 201. A write whose answer
    // was lost in the kill is only in sent, and may or may not be stored.
    struct Writer {
        const ServerProcess* via;
        std::size_t user;
        std::set<std::string> sent, acknowledged;
        int failures = 0;
    };
    // Writers 0 to 2 use A and 3 to 5 use B, for users 0, 1, 0 in each group, so both users write
    // through both instances. The list is complete before the first thread starts, because growing
    // it later could move elements that threads refer to.
    std::vector<Writer> writers;
    for (auto* via : {a.get(), b.get()})
        for (int w = 0; w < kWritersPerInstance; ++w)
            writers.push_back({via, std::size_t(w % kUsers), {}, {}, 0});
    std::atomic<int> acknowledged{0}, acknowledged_after_kill{0};
    std::atomic<bool> killed{false}, done{false};
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < writers.size(); ++w)
        threads.emplace_back([&, w] {
            auto& me = writers[w];
            for (int i = 0; !done; ++i) {
                std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                // Recorded before the request goes out: if the instance dies after the commit but
                // before the answer, the name is stored and must still count as sent.
                me.sent.insert(name);
                try {
                    auto r = me.via->post("/api/activities/",
                                          json::serialize(json::object{{"name", name}}),
                                          users[me.user].access);
                    if (r.status != 201) {
                        ++me.failures;
                        continue;
                    }
                    me.acknowledged.insert(name);
                    ++acknowledged;
                    if (killed) ++acknowledged_after_kill;
                } catch (const std::exception&) {
                    // Ends a writer of A at its first broken request, without counting a failure.
                    // For a writer of B the same exception is a failure.
                    if (me.via == a.get()) return;  // the killed instance is gone
                    ++me.failures;
                }
            }
        });
    while (acknowledged < 120) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // SIGKILL cannot be caught, so A gets no chance to finish requests or close its connections.
    // The 120 acknowledged writes before it make sure that the burst is under way.
    a->stop(SIGKILL);
    killed = true;
    // B carries on through and after the kill.
    while (acknowledged_after_kill < 60) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // By now 60 writes were acknowledged after the flag was set, which shows that the survivor
    // kept storing and not merely answering.
    done = true;
    for (auto& t : threads) t.join();
    for (auto& w : writers)
        if (w.via == b.get()) {
            // Only B is held to zero failures, over the whole run and not just after the kill.
            EXPECT_EQ(w.failures, 0) << "B refused writes while A died";
        }

    for (std::size_t u = 0; u < users.size(); ++u) {
        auto r = b->get("/api/activities/", users[u].access);
        ASSERT_EQ(r.status, 200) << r.body;
        std::set<std::string> present;
        auto list = r.json();
        for (auto& item : list.as_array()) present.insert(std::string(item.at("name").as_string()));
        // For each user the stored names must include all acknowledged ones and contain nothing
        // outside sent. The second half would catch a write stored under the wrong user.
        std::set<std::string> sent;
        for (auto& w : writers) {
            if (w.user != u) continue;
            for (auto& name : w.acknowledged)
                EXPECT_TRUE(present.count(name)) << "acknowledged but lost: " << name;
            sent.insert(w.sent.begin(), w.sent.end());
        }
        for (auto& name : present)
            EXPECT_TRUE(sent.count(name)) << "present but never sent by this user: " << name;
    }
}

// Plain text replacement. (std::regex here made GCC's sanitizer build see uninitialised values in
// libstdc++'s regex automaton, which -Werror turns into a failed build.)
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" turns "aba" into "aabaa" and ends.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Debian's nginx with the repository's configuration, on free ports, in front of the two instances.
class Proxy {
public:
    Proxy(const std::string& dir, int a_port, int b_port) : m_dir(dir) {
        // Located from the path of this source file, so the test uses the configuration in the
        // repository and not a copy of it.
        std::filesystem::path source =
            std::filesystem::path(__FILE__).parent_path() / "../../deploy/nginx/orvella.conf";
        std::ifstream in(source);
        if (!in) throw std::runtime_error("cannot read " + source.string());
        std::stringstream text;
        text << in.rdbuf();
        m_port = free_port();
        std::string conf = text.str();
        // A text that does not occur is passed over without an error, so these three addresses
        // must stay spelled as they are in the repository's configuration.
        replace_all(conf, "listen 127.0.0.1:8000", "listen 127.0.0.1:" + std::to_string(m_port));
        replace_all(conf, "127.0.0.1:8001", "127.0.0.1:" + std::to_string(a_port));
        replace_all(conf, "127.0.0.1:8002", "127.0.0.1:" + std::to_string(b_port));
        // The example's access log moves into the test's folder, whatever path it names.
        for (auto at = conf.find("access_log "); at != std::string::npos;
             at = conf.find("access_log ", at + 1)) {
            // The path ends at a space or a semicolon, so a log format behind it is kept:
            // "access_log /x/y.log main;" becomes the new path followed by " main;".
            auto from = at + std::string_view("access_log ").size();
            conf.replace(from, conf.find_first_of(" ;", from) - from, dir + "/access.log");
        }
        std::ofstream(dir + "/orvella.conf") << conf;
        // One process, as the user running the test, with every file in the test's folder.
        std::ofstream(dir + "/nginx.conf")
            << "worker_processes 1; daemon off; master_process off;\n"
            << "pid " << dir << "/nginx.pid; error_log " << dir << "/error.log;\n"
            << "events { worker_connections 256; }\n"
            << "http { access_log off; client_body_temp_path " << dir << "/body; proxy_temp_path "
            << dir << "/proxy; fastcgi_temp_path " << dir << "/fcgi; uwsgi_temp_path " << dir
            << "/uwsgi; scgi_temp_path " << dir << "/scgi;\ninclude " << dir
            << "/orvella.conf; }\n";
        // With daemon and master_process off, nginx stays in this one process, so the pid from
        // fork is the one the destructor has to signal and wait for.
        m_pid = ::fork();
        if (m_pid == 0) {
            // Runs in the child. execl returns only when it fails, and _exit then leaves at once
            // without running the test program's exit handlers in the copy.
            std::string conf_path = dir + "/nginx.conf";
            ::execl(kNginx, kNginx, "-c", conf_path.c_str(), "-p", dir.c_str(), nullptr);
            ::_exit(127);
        }
        // Tries for about five seconds, 100 times with 50 ms between. Exceptions are expected
        // while nothing listens yet and only lead to the next try.
        for (int i = 0; i < 100; ++i) {
            try {
                if (http_request(m_port, http::verb::get, "/healthz").status == 200) return;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("nginx did not start; see " + dir + "/error.log");
    }
    // Waiting after the signal reaps the child and makes sure nginx has ended before the fixture's
    // folder goes away.
    ~Proxy() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    int port() const { return m_port; }
    static constexpr const char* kNginx = "/usr/sbin/nginx";

private:
    // Port 0 makes the system pick an unused port. The acceptor closes on return, which lets nginx
    // bind the number.
    static int free_port() {
        net::io_context ioc;
        tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        return acceptor.local_endpoint().port();
    }
    std::string m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa". A file that cannot be read counts as 0.
std::size_t count_in(const std::string& file, const std::string& text) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    std::size_t n = 0;
    for (auto at = all.str().find(text); at != std::string::npos; at = all.str().find(text, at + 1))
        ++n;
    return n;
}

TEST_F(TwoInstances, BehindTheNginxConfigurationRequestsAndLiveSocketsReachEitherInstance) {
    if (::access(Proxy::kNginx, X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    // Proxy writes its configuration and logs here, and an output stream does not create folders.
    std::filesystem::create_directories(dir.path() + "/nginx");
    Proxy proxy(dir.path() + "/nginx", a->port(), b->port());
    auto ready = http_request(proxy.port(), http::verb::get, "/readyz");
    EXPECT_EQ(ready.status, 200) << ready.body;

    auto via_proxy = [&](http::verb method, const std::string& path, const std::string& body,
                         const std::string& token) {
        return http_request(proxy.port(), method, path, body, ServerProcess::auth(token));
    };
    auto signed_up = via_proxy(http::verb::post, "/api/auth/signup/",
                               R"({"email":"lee@example.com","password":"correct horse",
                                   "password_confirm":"correct horse","turnstile_token":"t",
                                   "timezone":"UTC"})",
                               "");
    ASSERT_EQ(signed_up.status, 201) << signed_up.body;
    std::string token(signed_up.obj()["tokens"].at("access").as_string());
    std::vector<std::int64_t> acts;
    for (const char* name : {"Work", "Read"}) {
        auto r = via_proxy(http::verb::post, "/api/activities/",
                           json::serialize(json::object{{"name", name}}), token);
        ASSERT_EQ(r.status, 201) << r.body;
        acts.push_back(r.obj()["id"].to_number<std::int64_t>());
    }

    // A live socket through the proxy sees every switch, whichever instance took it.
    LiveClient live(proxy.port(), token);
    live.drain_until_pong();
    // Alternates between the two activities so that each request changes what runs. The first
    // finds nothing running and gives "tracking_started", the other five give "tracking_switched",
    // and the last, i = 5, leaves acts[1] running.
    for (int i = 0; i < 6; ++i) {
        auto r = via_proxy(http::verb::post, "/api/time-tracking/start/",
                           json::serialize(json::object{{"activity_id", acts[i % 2]}}), token);
        ASSERT_TRUE(r.status == 200 || r.status == 201) << r.body;
        auto seen = live.wait_for(i == 0 ? "tracking_started" : "tracking_switched");
        ASSERT_TRUE(seen) << "switch " << i << " never reached the socket";
    }
    // Both instances took requests.
    for (auto* name : {"/a", "/b"})
        EXPECT_GT(count_in(dir.path() + name + "/server.log", "POST /api/time-tracking/start/"), 0u)
            << name;

    // With one instance gone the address still answers.
    a->stop(SIGKILL);
    // Several requests, because a single one might happen to go to the instance that is still
    // alive.
    for (int i = 0; i < 4; ++i) {
        auto r = via_proxy(http::verb::get, "/api/time-tracking/current/", "", token);
        EXPECT_EQ(r.status, 200) << r.body;
        // The activity left running by the last switch, so B answers with the shared state even if
        // A was the one that stored it.
        EXPECT_EQ(r.obj()["activity_id"], acts[1]);
    }
}

}  // namespace
}  // namespace orvella::test
