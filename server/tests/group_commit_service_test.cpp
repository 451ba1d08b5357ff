// Group commit through the real service: many clients write at once, the service is killed with
// SIGKILL in the middle, and after a restart every acknowledged write is there and every write
// that is there was sent by its own user.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "tests/server_process.h"

namespace orvella::test {
namespace {

namespace json = boost::json;

// Twelve threads, four for each of three users, post activities with unique names until the
// service dies, and note what they sent and what was answered with 201. After the restart each
// user's list must hold every acknowledged name and nothing outside the sent ones. A name sent but
// not acknowledged may be there or not, since the kill can fall between the write and its answer.
std::string signup(const ServerProcess& server, const std::string& email) {
    auto r = server.post("/api/auth/signup/",
                         json::serialize(json::object{{"email", email},
                                                      {"password", "correct horse"},
                                                      {"password_confirm", "correct horse"},
                                                      {"turnstile_token", "stand-in"},
                                                      {"timezone", "UTC"}}));
    EXPECT_EQ(r.status, 201) << r.body;
    return std::string(r.obj()["tokens"].at("access").as_string());
}

std::set<std::string> activity_names(const ServerProcess& server, const std::string& token) {
    auto r = server.get("/api/activities/", token);
    EXPECT_EQ(r.status, 200) << r.body;
    std::set<std::string> names;
    auto list = r.json();
    for (auto& a : list.as_array()) names.insert(std::string(a.at("name").as_string()));
    return names;
}

// A thread touches only its own Writer and the main thread reads them after the joins, so the sets
// need no lock.
struct Writer {
    std::string token;
    std::set<std::string> sent, acknowledged;
};

TEST(GroupCommitService, AcknowledgedWritesSurviveKillAndNothingUnsentAppears) {
    TempDir dir;
    ServerProcess server(dir.path());
    constexpr int kUsers = 3, kWritersPerUser = 4;
    std::vector<std::string> tokens;
    for (int u = 0; u < kUsers; ++u)
        tokens.push_back(signup(server, "writer" + std::to_string(u) + "@example.com"));

    std::vector<Writer> writers(kUsers * kWritersPerUser);
    // The second counter is the number of loops still running; it ends the wait below if the
    // writers all stop early.
    std::atomic<int> acknowledged{0}, writing{int(writers.size())};
    std::atomic<bool> killed{false};
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < writers.size(); ++w) {
        writers[w].token = tokens[w % kUsers];
        threads.emplace_back([&, w] {
            auto& me = writers[w];
            for (int i = 0; !killed; ++i) {
                std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                // Noted before the request goes out, because a write can be stored even though its
                // answer is lost.
                me.sent.insert(name);
                try {
                    auto r = server.post("/api/activities/",
                                         json::serialize(json::object{{"name", name}}), me.token);
                    if (r.status != 201) break;
                    me.acknowledged.insert(name);
                    ++acknowledged;
                } catch (const std::exception&) {
                    break;  // the service is gone
                }
            }
            --writing;
        });
    }
    // Kill it while every writer still has requests on the way.
    while (acknowledged < 150 && writing > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The kill comes before the flag: setting the flag first would let the writers finish their
    // requests and leave none under way.
    server.stop(SIGKILL);
    killed = true;
    for (auto& t : threads) t.join();
    // Checked after the joins, because returning with unjoined threads would end the whole test
    // program.
    ASSERT_GE(acknowledged, 150) << "the writers stopped before the kill";

    server.start();
    for (int u = 0; u < kUsers; ++u) {
        auto present = activity_names(server, tokens[u]);
        std::set<std::string> sent_by_user;
        // Undoes w % kUsers: user 1 owns writers 1, 4, 7 and 10.
        for (std::size_t w = u; w < writers.size(); w += kUsers) {
            for (auto& name : writers[w].acknowledged)
                EXPECT_TRUE(present.count(name)) << "acknowledged but lost: " << name;
            sent_by_user.insert(writers[w].sent.begin(), writers[w].sent.end());
        }
        for (auto& name : present)
            EXPECT_TRUE(sent_by_user.count(name))
                << "present but never sent by this user: " << name;
    }
}

}  // namespace
}  // namespace orvella::test
