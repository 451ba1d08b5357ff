// Undo and redo against the real service: answers, the live message on a second socket of the
// same user, a user's log being their own, and the refusals.
#include "tests/editing_harness.h"

namespace orvella::editing_test {
namespace {

class UndoService : public ::testing::Test {
protected:
    void SetUp() override {
        port = service.port();
        alice = sign_up(port, "alice@example.com");
        bob = sign_up(port, "bob@example.com");
        sleep = make_activity(port, alice, "Sleep");
        cooking = make_activity(port, alice, "Cooking");
    }
    Reply post(const std::string& path, const json::object& body, const std::string& token) {
        return request(port, "POST", "/api/time-tracking/" + path, json::value(body), token);
    }
    // The day's entries without the write times, which an undo sets anew.
    json::array day(const std::string& token) {
        auto list =
            request(port, "GET", "/api/time-tracking/entries/by-date/?date=2025-03-10", {}, token)
                .body.as_array();
        for (auto& e : list) e.as_object().erase("updated_at");
        return list;
    }

    Service service;
    int port = 0;
    std::string alice, bob;
    std::int64_t sleep = 0, cooking = 0;
};

TEST_F(UndoService, UndoAndRedoAreAnsweredAndSeenLiveOnlyByTheUser) {
    auto created = post("create-entry/",
                        {{"activity_id", sleep},
                         {"start_time", "2025-03-10T00:00:00.000Z"},
                         {"end_time", "2025-03-10T03:30:00.000Z"}},
                        alice);
    ASSERT_EQ(created.status, 201);
    auto id = created.body.at("entry").at("id").to_number<std::int64_t>();
    auto before = day(alice);
    auto split = post("split-entry/",
                      {{"entry_id", id},
                       {"split_time", "2025-03-10T02:00:00.000Z"},
                       {"new_activity_id", cooking}},
                      alice);
    ASSERT_EQ(split.status, 200);
    EXPECT_EQ(split.body.at("summary"), "Entry split");
    auto second = split.body.at("second_entry").at("id").to_number<std::int64_t>();

    // Bob has nothing to undo, and his undo leaves Alice's day alone.
    auto bobs = post("undo/", {}, bob);
    EXPECT_EQ(bobs.status, 404);
    EXPECT_EQ(bobs.body.at("detail"), "Nothing to undo.");

    LiveClient other(port, alice);
    LiveClient bobs_socket(port, bob);
    for (auto* s : {&other, &bobs_socket}) {
        s->send({{"type", "ping"}});
        ASSERT_TRUE(s->wait_for("pong"));
    }
    auto undone = post("undo/", {}, alice);
    ASSERT_EQ(undone.status, 200) << json::serialize(undone.body);
    EXPECT_EQ(undone.body.at("summary"), "Entry split");
    EXPECT_EQ(undone.body.at("removed_entry_ids"), json::array{second});
    EXPECT_EQ(undone.body.at("entries").at(0).at("end_time"), "2025-03-10T03:30:00.000Z");
    auto seen = other.wait_for("entries_restored");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->at("removed_entry_ids"), json::array{second});
    EXPECT_EQ(day(alice), before);

    auto redone = post("redo/", {}, alice);
    ASSERT_EQ(redone.status, 200);
    EXPECT_EQ(redone.body.at("entries").as_array().size(), 2u);
    EXPECT_EQ(day(alice).size(), 2u);
    EXPECT_EQ(post("redo/", {}, alice).body.at("detail"), "Nothing to redo.");

    // Bob's socket heard nothing of it.
    EXPECT_EQ(bobs_socket.drain_until_pong(), std::vector<std::string>{});

    // A deleted entry comes back by Ctrl+Z with its id.
    ASSERT_EQ(request(port, "DELETE", "/api/time-tracking/entries/" + std::to_string(second) + "/",
                      {}, alice)
                  .status,
              204);
    ASSERT_EQ(post("undo/", {}, alice).status, 200);
    bool back = false;
    for (const auto& e : day(alice)) back = back || e.at("id").to_number<std::int64_t>() == second;
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace orvella::editing_test
