// The day edits and the offline sync against the real service: answers, live messages on a
// second socket of the same user (and none on another user's), refusals, and a replayed sync.
#include <algorithm>

#include "tests/editing_harness.h"
#include "util/time.h"

namespace orvella::editing_test {
namespace {

// GoogleTest builds a new fixture object for each test, so each one begins with its own Service
// object, two signed-up users and three activities. Bob is there to show that Alice's edits stay
// hers and that his token cannot reach her entries.
class EditingService : public ::testing::Test {
protected:
    // The order matters: the sign-ups go through the port, and each activity is made with its
    // owner's token.
    void SetUp() override {
        port = service.port();
        alice = sign_up(port, "alice@example.com");
        bob = sign_up(port, "bob@example.com");
        work = make_activity(port, alice, "Work");
        read = make_activity(port, alice, "Read");
        bobs = make_activity(port, bob, "Bob's");
    }
    // The path is relative to the time-tracking root and keeps its trailing slash. The token
    // decides which user acts, and the reply comes back whatever its status, so each caller checks
    // it.
    Reply post(const std::string& path, const json::object& body, const std::string& token) {
        return request(port, "POST", "/api/time-tracking/" + path, json::value(body), token);
    }
    // as_array() throws on anything but an array, so an error object fails the calling test
    // instead of passing for an empty day.
    json::array day(const std::string& date, const std::string& token) {
        return request(port, "GET", "/api/time-tracking/entries/by-date/?date=" + date, {}, token)
            .body.as_array();
    }
    // Lets time pass on the service (a development stand-in) instead of waiting for it.
    void advance_clock(std::int64_t milliseconds) {
        auto r = request(port, "POST", "/api/dev/clock/advance/",
                         json::value(json::object{{"milliseconds", milliseconds}}));
        // ASSERT leaves only this function; a test that calls it would go on with the clock
        // unmoved.
        ASSERT_EQ(r.status, 200) << json::serialize(r.body);
    }
    // A socket that is known to be registered: it has answered a ping.
    std::unique_ptr<LiveClient> socket(const std::string& token) {
        // Edits made after this returns cannot be missed for want of a registered socket. EXPECT
        // stands here because ASSERT cannot be used in a function that returns a value.
        auto s = std::make_unique<LiveClient>(port, token);
        s->send({{"type", "ping"}});
        EXPECT_TRUE(s->wait_for("pong"));
        return s;
    }

    // Sockets are locals of the test bodies, so they are closed before this member is destroyed.
    Service service;
    int port = 0;
    // The tokens that sign_up returned, passed on with each request.
    std::string alice, bob;
    // Activity ids: the first two belong to Alice, the last to Bob.
    std::int64_t work = 0, read = 0, bobs = 0;
};

// Expects the entry object itself. create-entry/ wraps it in "entry" while start/ answers with it
// directly, so callers pass different parts of the body. A missing or non-numeric id throws.
std::int64_t id_of(const json::value& entry) { return entry.at("id").to_number<std::int64_t>(); }

// Each step works on the entries the step before left: two are created, joined into one, split
// again, and then their common boundary is moved. Both the answer and the message on Alice's
// second socket are checked.
TEST_F(EditingService, EditsAreAnsweredAndSeenOnAnotherSocketOfTheUser) {
    // Both sockets are open before the first edit, so they cover the whole sequence; Bob's is read
    // only at the end.
    auto alices_other = socket(alice);
    auto bobs_socket = socket(bob);

    auto first = post("create-entry/",
                      {{"activity_id", work},
                       {"start_time", "2025-03-10T09:00:00.000Z"},
                       {"end_time", "2025-03-10T10:00:00.000Z"}},
                      alice);
    ASSERT_EQ(first.status, 201) << json::serialize(first.body);
    EXPECT_TRUE(alices_other->wait_for("entry_created"));
    // This entry starts at 10:00, exactly where the first one ends. The join below depends on the
    // two touching.
    auto second = post("create-entry/",
                       {{"activity_id", read},
                        {"start_time", "2025-03-10T10:00:00.000Z"},
                        {"end_time", "2025-03-10T11:00:00.000Z"}},
                       alice);
    ASSERT_EQ(second.status, 201);
    std::int64_t first_id = id_of(first.body.at("entry"));
    std::int64_t second_id = id_of(second.body.at("entry"));

    // Replacing the second entry's activity joins it with the touching first one.
    auto replaced =
        post("replace-activity/",
             {{"entry_id", second_id}, {"new_activity_id", work}, {"selected_date", "2025-03-10"}},
             alice);
    ASSERT_EQ(replaced.status, 200) << json::serialize(replaced.body);
    // The edited entry survives and its neighbour is absorbed: 10:00-11:00 takes over the 09:00
    // start, and first_id is reported as merged. That is why second_id can still be split below.
    EXPECT_EQ(replaced.body.at("merged_entry_ids"), json::array{first_id});
    EXPECT_EQ(replaced.body.at("entry").at("start_time"), "2025-03-10T09:00:00.000Z");
    EXPECT_EQ(replaced.body.at("entry").at("end_time"), "2025-03-10T11:00:00.000Z");
    auto seen = alices_other->wait_for("entry_activity_replaced");
    // ASSERT, because the message is dereferenced on the next line.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->at("merged_entry_ids"), json::array{first_id});

    // Cuts the joined 09:00-11:00 at 10:30. The tail gets Read, so the two touching parts do not
    // share an activity.
    auto split = post("split-entry/",
                      {{"entry_id", second_id},
                       {"split_time", "2025-03-10T10:30:00.000Z"},
                       {"new_activity_id", read},
                       {"selected_date", "2025-03-10"}},
                      alice);
    ASSERT_EQ(split.status, 200) << json::serialize(split.body);
    EXPECT_EQ(split.body.at("first_entry").at("end_time"), "2025-03-10T10:30:00.000Z");
    EXPECT_EQ(split.body.at("second_entry").at("start_time"), "2025-03-10T10:30:00.000Z");
    EXPECT_EQ(split.body.at("second_entry").at("activity_id"), read);
    ASSERT_TRUE(alices_other->wait_for("entry_split"));
    // The tail's id is taken from the answer, so the test does not assume which part keeps
    // second_id.
    std::int64_t tail_id = id_of(split.body.at("second_entry"));

    // Moving the shared boundary moves both sides.
    auto moved = post("adjust-boundary/",
                      {{"entry_id", tail_id},
                       {"boundary", "start"},
                       {"new_time", "2025-03-10T10:15:00.000Z"},
                       {"selected_date", "2025-03-10"}},
                      alice);
    ASSERT_EQ(moved.status, 200) << json::serialize(moved.body);
    auto adjusted = alices_other->wait_for("entries_adjusted");
    ASSERT_TRUE(adjusted);
    // Moving the tail's start from 10:30 to 10:15 gives it fifteen minutes of the head. The head
    // is still 09:00-10:15, so no entry is used up and the removed list is empty.
    EXPECT_EQ(adjusted->at("entry").at("start_time"), "2025-03-10T10:15:00.000Z");
    EXPECT_EQ(adjusted->at("adjacent_entry").at("end_time"), "2025-03-10T10:15:00.000Z");
    EXPECT_EQ(adjusted->at("removed_entry_ids"), json::array{});

    auto list = day("2025-03-10", alice);
    // Two created, one after the join, two after the split.
    ASSERT_EQ(list.size(), 2u);
    // A message that never comes cannot be waited for, so Bob's socket is read up to a pong and
    // nothing may have arrived before it.
    EXPECT_TRUE(bobs_socket->drain_until_pong().empty());
    EXPECT_TRUE(day("2025-03-10", bob).empty());
}

// today_start_time is null when the entry begins within the requested day, and that day's midnight
// when it began earlier. It is checked for a closed entry and for a running one.
TEST_F(EditingService, DayListsMarkWhereAnEntryStartsToCountForTheRequestedDay) {
    // Runs from 22:00 to 02:00, so it is listed under both dates: null on the 10th, midnight on
    // the 11th.
    auto night = post("create-entry/",
                      {{"activity_id", work},
                       {"start_time", "2025-03-10T22:00:00.000Z"},
                       {"end_time", "2025-03-11T02:00:00.000Z"}},
                      alice);
    ASSERT_EQ(night.status, 201);
    EXPECT_EQ(day("2025-03-10", alice).at(0).at("today_start_time"), nullptr);
    EXPECT_EQ(day("2025-03-11", alice).at(0).at("today_start_time"), "2025-03-11T00:00:00.000Z");

    // A running entry begun yesterday at 23:00; "today" is the service's, from its start time,
    // so a midnight between this test's clock and the service's cannot split the two.
    auto started = post("start/", {{"activity_id", read}}, alice);
    ASSERT_EQ(started.status, 201);
    LocalDate today = local_date_of("UTC", *parse_iso(started.body.at("start_time").as_string()));
    Millis midnight = local_day_start("UTC", today);
    // Moves the running entry's start to one hour (3600 * 1000 ms) before midnight, so it spans
    // yesterday and today without an end.
    ASSERT_EQ(post("adjust-boundary/",
                   {{"entry_id", id_of(started.body)},
                    {"boundary", "start"},
                    {"new_time", format_iso(midnight - 3600 * 1000)}},
                   alice)
                  .status,
              200);
    EXPECT_EQ(day(format_date(add_days(today, -1)), alice).at(0).at("today_start_time"), nullptr);
    EXPECT_EQ(day(format_date(today), alice).at(0).at("today_start_time"),
              format_iso(midnight).c_str());
}

// Each request in the table must be refused with its status and a named field, and Alice's day
// must read the same before and after.
TEST_F(EditingService, RefusalsAnswerAClearErrorAndChangeNothing) {
    auto made = post("create-entry/",
                     {{"activity_id", work},
                      {"start_time", "2025-03-10T09:00:00Z"},
                      {"end_time", "2025-03-10T10:00:00Z"}},
                     alice);
    ASSERT_EQ(made.status, 201);
    std::int64_t id = id_of(made.body.at("entry"));
    // Taken after the one valid entry and before the first refusal. Comparing serialized text
    // catches a change in any field the list shows, not just in the number of entries.
    auto before = json::serialize(day("2025-03-10", alice));

    struct Case {
        const char* name;
        const char* path;
        json::object body;
        // Points at the fixture's alice or bob, which outlive the table.
        const std::string* token;
        int status;
        // A key the error object must contain; its text is not compared in the loop.
        const char* field;
    };
    // Each case is meant to break one rule. Bob's replace-activity/ names his own activity, for
    // instance, so only the entry is foreign to him. The edge split asks for 09:00 on an entry
    // that starts at 09:00, which would leave an empty first part.
    const Case cases[] = {
        {"future end",
         "create-entry/",
         {{"activity_id", work},
          {"start_time", "2099-01-01T00:00:00Z"},
          {"end_time", "2099-01-01T01:00:00Z"}},
         &alice,
         400,
         "detail"},
        {"end before start",
         "create-entry/",
         {{"activity_id", work},
          {"start_time", "2025-03-10T09:30:00Z"},
          {"end_time", "2025-03-10T09:00:00Z"}},
         &alice,
         400,
         "detail"},
        {"another user's activity",
         "create-entry/",
         {{"activity_id", bobs},
          {"start_time", "2025-03-10T09:00:00Z"},
          {"end_time", "2025-03-10T09:30:00Z"}},
         &alice,
         400,
         "activity_id"},
        {"not an instant",
         "create-entry/",
         {{"activity_id", work}, {"start_time", "yesterday"}, {"end_time", "2025-03-10T09:00:00Z"}},
         &alice,
         400,
         "start_time"},
        {"another user's entry",
         "replace-activity/",
         {{"entry_id", id}, {"new_activity_id", bobs}},
         &bob,
         404,
         "detail"},
        {"split at the edge",
         "split-entry/",
         {{"entry_id", id}, {"split_time", "2025-03-10T09:00:00Z"}, {"new_activity_id", read}},
         &alice,
         400,
         "detail"},
        {"unknown boundary",
         "adjust-boundary/",
         {{"entry_id", id}, {"boundary", "middle"}, {"new_time", "2025-03-10T09:10:00Z"}},
         &alice,
         400,
         "boundary"},
        {"another user's entry boundary",
         "adjust-boundary/",
         {{"entry_id", id}, {"boundary", "end"}, {"new_time", "2025-03-10T09:10:00Z"}},
         &bob,
         404,
         "detail"},
        {"wrong types", "sync-offline/", {{"segments", "all of them"}}, &alice, 400, "segments"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name tells
    // which one failed.
    for (const auto& c : cases) {
        auto reply = post(c.path, c.body, *c.token);
        EXPECT_EQ(reply.status, c.status) << c.name << " " << json::serialize(reply.body);
        // The type is tested first because as_object() throws on a body that is not an object.
        EXPECT_TRUE(reply.body.is_object() && reply.body.as_object().contains(c.field)) << c.name;
    }
    // json::value("{") is a JSON string holding a brace, not an object, so there is no field to
    // name and only the status is checked.
    auto garbage =
        request(port, "POST", "/api/time-tracking/create-entry/", json::value("{"), alice);
    EXPECT_EQ(garbage.status, 400);
    EXPECT_EQ(json::serialize(day("2025-03-10", alice)), before);
    auto future = post("create-entry/",
                       {{"activity_id", work},
                        {"start_time", "2099-01-01T00:00:00Z"},
                        {"end_time", "2099-01-01T01:00:00Z"}},
                       alice);
    // The loop checked only that "detail" exists; this pins its wording. The start lies in the
    // future too, but the answer speaks of the end.
    EXPECT_EQ(future.body.at("detail"), "End time cannot be in the future");
}

// Three syncs: a journal with two closed segments and an open one, the same journal again, and
// then one that closes the open segment. Each replay must leave the day list exactly as it was.
TEST_F(EditingService, AnOfflineSessionReplayedGivesTheSameData) {
    auto started = request(port, "POST", "/api/time-tracking/start/",
                           json::object{{"activity_id", work}}, alice);
    ASSERT_TRUE(started.status == 200 || started.status == 201) << json::serialize(started.body);
    std::int64_t running = id_of(started.body);
    // All journal times are offsets from the service's own start time, so this test's clock plays
    // no part in them.
    Millis t0 = *parse_iso(std::string(started.body.at("start_time").as_string()));
    auto alices_other = socket(alice);
    // Offline the device closed the running entry, tracked Read, and runs Work again.
    advance_clock(700);
    // server_id ties s1 to the entry the service already runs; s2 and s3 have none, since they
    // began offline. The segments touch at t0 + 300 and t0 + 600, and the latest time, t0 + 650,
    // is below the 700 ms just added to the clock, so nothing lies in the future.
    json::object body{{"segments", json::array{json::object{{"client_id", "s1"},
                                                            {"server_id", running},
                                                            {"activity_id", work},
                                                            {"start_time", format_iso(t0)},
                                                            {"end_time", format_iso(t0 + 300)}},
                                               json::object{{"client_id", "s2"},
                                                            {"server_id", nullptr},
                                                            {"activity_id", read},
                                                            {"start_time", format_iso(t0 + 300)},
                                                            {"end_time", format_iso(t0 + 600)}}}},
                      {"open_segment", json::object{{"client_id", "s3"},
                                                    {"server_id", nullptr},
                                                    {"activity_id", work},
                                                    {"start_time", format_iso(t0 + 600)}}},
                      {"offline_since", format_iso(t0 + 300)},
                      {"offline_until", format_iso(t0 + 650)},
                      {"client_now", format_iso(t0 + 650)}};
    auto first = post("sync-offline/", body, alice);
    ASSERT_EQ(first.status, 200) << json::serialize(first.body);
    // The open segment counts as applied too, alongside the closed ones.
    EXPECT_EQ(first.body.at("applied"), (json::array{"s1", "s2", "s3"}));
    EXPECT_EQ(first.body.at("current_entry").at("start_time"), json::value(format_iso(t0 + 600)));
    // Waiting here keeps the first sync's message out of the count made after the replay.
    EXPECT_TRUE(alices_other->wait_for("current_state"));
    std::string today = format_date(local_date_of("UTC", t0));
    auto after_first = json::serialize(day(today, alice));
    // Work closed by s1, Read from s2, and Work running from s3.
    ASSERT_EQ(day(today, alice).size(), 3u);

    // The device never got the answer and sends the same journal again.
    auto second = post("sync-offline/", body, alice);
    // The replay reports the same ids as applied and the same current entry, though it adds no
    // rows.
    EXPECT_EQ(second.body.at("applied"), first.body.at("applied"));
    EXPECT_EQ(second.body.at("current_entry"), first.body.at("current_entry"));
    EXPECT_EQ(json::serialize(day(today, alice)), after_first);
    auto after_replay = alices_other->drain_until_pong();
    // The replay changed nothing, so the user's other socket must not hear of a new state.
    EXPECT_EQ(std::count(after_replay.begin(), after_replay.end(), "current_state"), 0);

    // Later the device, offline again, stops the segment it had sent open.
    advance_clock(300);
    // The clock is now at least 1000 ms past t0, beyond the new end at t0 + 800. server_id is
    // still null, so client_id s3 is what links this segment to the entry already running.
    body["segments"] = json::array{json::object{{"client_id", "s3"},
                                                {"server_id", nullptr},
                                                {"activity_id", work},
                                                {"start_time", format_iso(t0 + 600)},
                                                {"end_time", format_iso(t0 + 800)}}};
    body["open_segment"] = nullptr;
    auto closing = post("sync-offline/", body, alice);
    // Only s3 is listed, because the new segments array replaced the one with s1 and s2.
    EXPECT_EQ(closing.body.at("applied"), json::array{"s3"});
    EXPECT_TRUE(closing.body.at("current_entry").is_null());
    auto after_close = json::serialize(day(today, alice));
    EXPECT_EQ(post("sync-offline/", body, alice).body.at("applied"), json::array{"s3"});
    EXPECT_EQ(json::serialize(day(today, alice)), after_close);
    // Still three: closing s3 ended its existing entry instead of adding a fourth.
    EXPECT_EQ(day(today, alice).size(), 3u);
}

TEST_F(EditingService, ALongOfflineJournalIsAcceptedInOneRequest) {
    // Six thousand one-second segments, days ago: well over the ordinary 1 MiB body limit.
    Millis start = SystemClock().now() - 3LL * 24 * 3600 * 1000;
    // 6000 seconds are 100 minutes, so a journal begun three days ago ends well in the past.
    json::array segments;
    // Work and Read alternate, so no two touching segments share an activity. The padding alone
    // gives 6000 * 120 = 720,000 bytes; the other fields bring the body over 1,048,576.
    for (int i = 0; i < 6000; ++i) {
        segments.push_back(json::object{{"client_id", "long-" + std::to_string(i)},
                                        {"server_id", nullptr},
                                        {"activity_id", i % 2 ? work : read},
                                        {"start_time", format_iso(start + i * 1000LL)},
                                        {"end_time", format_iso(start + (i + 1) * 1000LL)},
                                        {"padding", std::string(120, 'x')}});
    }
    json::object body{{"segments", segments}, {"open_segment", nullptr}};
    // Guards the premise: with a smaller body the test would pass without ever reaching the limit.
    ASSERT_GT(json::serialize(body).size(), 1024u * 1024u);
    auto reply = post("sync-offline/", body, alice);
    ASSERT_EQ(reply.status, 200) << json::serialize(reply.body);
    EXPECT_EQ(reply.body.at("applied").as_array().size(), 6000u);
}

}  // namespace
}  // namespace orvella::editing_test
