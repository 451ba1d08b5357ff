// Black-box tests: the real binary on a free loopback port with a fresh data folder.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/server_process.h"

namespace orvella::test {
namespace {

namespace json = boost::json;

// Drives a running server process over HTTP and WebSocket and checks the statuses, headers, JSON
// and live frames that come back. Tests on the fixture sign up accounts through the public API,
// then pass the returned access token to later requests and sockets. State builds up in the server
// as a test goes on, so the steps inside one test depend on their order, while separate tests
// share nothing. The two plain tests at the end start their own process because they need other
// flags.
struct Account {
    std::string access, refresh;
    std::int64_t id = 0;
};

// GoogleTest builds a new fixture object for each test, so every test has its own folder, process
// and outbox. That is why several tests can count mails or activities exactly, and why two of them
// can sign up the same address.
class Service : public ::testing::Test {
protected:
    // Must stay declared before the server: members are built in order and destroyed in reverse,
    // so the folder exists before the process starts and outlives the object that runs it.
    TempDir dir;
    // Held by pointer, yet built together with the fixture, so a test body finds the service
    // already started.
    std::unique_ptr<ServerProcess> server = std::make_unique<ServerProcess>(dir.path());

    // Registers an account and returns the tokens and id the service issued. It uses EXPECT
    // because GoogleTest's ASSERT macros need a function returning void. After a failed sign-up
    // the code therefore goes on, and a missing "tokens" object makes `.at` throw, which
    // GoogleTest reports as a failure of the running test. The password is fixed, and the login
    // tests repeat it literally.
    Account signup(const std::string& email, const std::string& zone = "UTC") {
        auto r = server->post("/api/auth/signup/",
                              json::serialize(json::object{{"email", email},
                                                           {"password", "correct horse"},
                                                           {"password_confirm", "correct horse"},
                                                           {"turnstile_token", "stand-in"},
                                                           {"timezone", zone},
                                                           {"registration_source", "web"}}));
        EXPECT_EQ(r.status, 201) << r.body;
        auto o = r.obj();
        return Account{std::string(o["tokens"].at("access").as_string()),
                       std::string(o["tokens"].at("refresh").as_string()),
                       o["user"].at("id").as_int64()};
    }
    // Creates an activity from a raw JSON body, so the caller chooses the fields, and returns the
    // new id for use in paths and later bodies. The owner is whoever the access token belongs to.
    std::int64_t activity(const Account& a, const std::string& body) {
        auto r = server->post("/api/activities/", body, a.access);
        EXPECT_EQ(r.status, 201) << r.body;
        return r.obj()["id"].as_int64();
    }
    // Cuts the token out of a mailed link of the form "/kind/token". It reads entry 0 and so
    // relies on the outbox listing the newest mail first: in the password reset test a sign-up
    // mail is there as well.
    std::string link_in_latest_mail(const std::string& kind) {
        auto mails = server->get("/api/dev/outbox/").json().as_array();
        EXPECT_FALSE(mails.empty());
        std::string text(mails[0].at("text").as_string());
        auto at = text.find("/" + kind + "/");
        EXPECT_NE(at, std::string::npos) << text;
        // Skips the kind and the slash on either side of it: for "verify-email" that is 12 + 2 =
        // 14 characters. The token then ends at the first space or line break, or at the end of
        // the text if neither follows.
        auto token = text.substr(at + kind.size() + 2);
        return token.substr(0, token.find_first_of(" \n"));
    }
};

// Uses two sessions of one account: the one from sign-up, kept in `a`, and a second one from the
// login further down. Logging out the second and then using the first shows that logout ends a
// single session.
TEST_F(Service, SignUpVerifyLoginRefreshLogout) {
    auto a = signup("Ada@Example.com", "Europe/Paris");
    auto profile = server->get("/api/auth/profile/", a.access).obj()["user"].as_object();
    EXPECT_EQ(profile["email"], "Ada@Example.com");
    EXPECT_EQ(profile["timezone"], "Europe/Paris");
    EXPECT_EQ(profile["is_email_verified"], false);
    EXPECT_EQ(profile["has_password"], true);
    EXPECT_EQ(profile["pomodoro_focus_duration"], 25);

    auto mails = server->get("/api/dev/outbox/").json().as_array();
    // Sign-up sends exactly one mail. The assertion stops the test here if there is none, since
    // the next lines index into the list.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].at("to"), "Ada@Example.com");
    // The link must start with the origin this process is reachable at, which varies because the
    // port does.
    EXPECT_NE(
        std::string(mails[0].at("text").as_string()).find(server->origin() + "/verify-email/"),
        std::string::npos);
    auto token = link_in_latest_mail("verify-email");
    auto verified =
        server->post("/api/auth/verify-email/", json::serialize(json::object{{"token", token}}));
    EXPECT_EQ(verified.status, 200);
    EXPECT_NE(std::string(verified.obj()["message"].as_string()).find("verified"),
              std::string::npos);
    EXPECT_EQ(verified.obj()["user"].at("is_email_verified"), true);
    // Single use.
    EXPECT_EQ(
        server->post("/api/auth/verify-email/", json::serialize(json::object{{"token", token}}))
            .status,
        400);

    // The address is matched without regard to case; a wrong password is a readable 400.
    auto bad = server->post("/api/auth/login/",
                            R"({"email":"ada@example.com","password":"wrong password"})");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.obj()["detail"], "Invalid email or password.");
    auto login = server->post("/api/auth/login/",
                              R"({"email":"ada@example.com","password":"correct horse"})");
    ASSERT_EQ(login.status, 200) << login.body;
    // Taken from the login, not from `a`, so that the rotation and logout below act on the second
    // session and leave the first alone.
    std::string refresh(login.obj()["tokens"].at("refresh").as_string());

    auto refreshed =
        server->post("/api/token/refresh/", json::serialize(json::object{{"refresh", refresh}}));
    ASSERT_EQ(refreshed.status, 200);
    std::string access(refreshed.obj()["access"].as_string());
    std::string rotated(refreshed.obj()["refresh"].as_string());
    // Each refresh hands out a new refresh token along with the access token, so a client has to
    // store both.
    EXPECT_NE(rotated, refresh);
    EXPECT_EQ(server->get("/api/auth/profile/", access).status, 200);

    EXPECT_EQ(server->post("/api/auth/logout/", "", access).status, 200);
    EXPECT_EQ(server->get("/api/auth/profile/", access).status, 401);
    // Uses `rotated`, the newest refresh token of that session. An older one could be refused
    // merely for having been replaced, so only the newest shows that logout ended the session.
    EXPECT_EQ(
        server->post("/api/token/refresh/", json::serialize(json::object{{"refresh", rotated}}))
            .status,
        401);
    // The first device's session is untouched.
    EXPECT_EQ(server->get("/api/auth/profile/", a.access).status, 200);
}

// Reads until the service closes the socket; fails on a timeout or when it stays open.
void expect_closed_by_service(LiveClient& live) {
    // Frames sent before the close may still be queued, so up to 20 are read and dropped. Closing
    // shows up as an exception from `read`; if all 20 reads return, the failure is recorded and
    // nothing is caught.
    try {
        for (int i = 0; i < 20; ++i) live.read();
        ADD_FAILURE() << "the socket stayed open";
    } catch (const boost::system::system_error& e) {
        // The code tells an orderly close from other errors: a read that timed out also lands
        // here, but with a different code, and fails the test.
        EXPECT_EQ(e.code(), websocket::error::closed) << e.what();
    }
}

TEST_F(Service, PasswordResetAnswersAlikeForUnknownAddressesAndWorksOnce) {
    auto bob = signup("bob@example.com");
    LiveClient open(server->port(), bob.access);
    // The empty list shows that a new socket gets no frames unasked. It also completes a round
    // trip, so the socket is known to work before the reset that should close it.
    EXPECT_TRUE(open.drain_until_pong().empty());
    auto unknown = server->post("/api/auth/forgot-password/", R"({"email":"nobody@example.com"})");
    auto known = server->post("/api/auth/forgot-password/", R"({"email":"bob@example.com"})");
    EXPECT_EQ(unknown.status, 200);
    // Comparing the whole bodies makes sure the answer does not reveal whether an address has an
    // account.
    EXPECT_EQ(unknown.body, known.body);
    auto token = link_in_latest_mail("reset-password");
    // Runs before the successful reset on purpose. The same token is used again below, so this
    // also checks that a request refused for mismatched passwords does not use the token up.
    auto mismatch =
        server->post("/api/auth/reset-password/",
                     json::serialize(json::object{{"token", token},
                                                  {"new_password", "new secret 1"},
                                                  {"new_password_confirm", "new secret 2"}}));
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_TRUE(mismatch.obj().contains("new_password_confirm"));
    auto body = json::serialize(json::object{{"token", token},
                                             {"new_password", "new secret 1"},
                                             {"new_password_confirm", "new secret 1"}});
    EXPECT_EQ(server->post("/api/auth/reset-password/", body).status, 200);
    // Whoever held the old sessions hears nothing more.
    expect_closed_by_service(open);
    EXPECT_EQ(server->get("/api/auth/profile/", bob.access).status, 401);
    // Sends the identical body a second time. The passwords still match, so the refusal can only
    // concern the token, and it comes as a list of messages under that field's name.
    EXPECT_EQ(server->post("/api/auth/reset-password/", body).obj()["token"].as_array()[0],
              "Invalid or expired reset link.");
    EXPECT_EQ(
        server->post("/api/auth/login/", R"({"email":"bob@example.com","password":"new secret 1"})")
            .status,
        200);
}

// Runs a table of bad requests against one process and checks status and error key for each. A
// fault in one field is reported under that field's name; broken JSON, wrong methods, missing
// things, oversized bodies and failed authentication are reported under "detail".
TEST_F(Service, ErrorsComeInTheShapesTheClientReads) {
    auto a = signup("carol@example.com");
    auto b = signup("dave@example.com");
    // Belongs to the second account but is requested with the first one's token. Starting it gives
    // a 400 on the field, and changing or deleting it gives a 404, as for something that does not
    // exist.
    auto theirs = activity(b, R"({"name":"Private"})");
    // The rows below fill this by position, so a new member has to be added to every row in the
    // same place. `key` is looked up only at the top level of the answer.
    struct Case {
        http::verb method;
        std::string path, body, token;
        int status;
        std::string key;  // a key the answer must carry
    };
    // 2 MiB of the letter x is not valid JSON either. The expected 413, not 400, means the size is
    // judged before the body is parsed.
    std::string big(2 * 1024 * 1024, 'x');
    const std::vector<Case> cases = {
        {http::verb::post, "/api/auth/signup/",
         R"({"email":"carol@example.com","password":"short","password_confirm":"other","turnstile_token":""})",
         "", 400, "email"},
        {http::verb::post, "/api/auth/signup/",
         R"({"email":"not-an-address","password":"long enough","password_confirm":"long enough","turnstile_token":"t"})",
         "", 400, "email"},
        {http::verb::post, "/api/auth/signup/",
         R"({"email":"x@y.zz","password":"long enough","password_confirm":"long enough"})", "", 400,
         "turnstile_token"},
        {http::verb::post, "/api/auth/login/", "{not json", "", 400, "detail"},
        {http::verb::post, "/api/auth/login/", "[1,2]", "", 400, "detail"},
        {http::verb::post, "/api/activities/", R"({"name":42})", a.access, 400, "name"},
        {http::verb::post, "/api/activities/", big, a.access, 413, "detail"},
        {http::verb::post, "/api/time-tracking/start/", R"({"activity_id":"seven"})", a.access, 400,
         "activity_id"},
        {http::verb::post, "/api/time-tracking/start/",
         "{\"activity_id\":" + std::to_string(theirs) + "}", a.access, 400, "activity_id"},
        {http::verb::patch, "/api/activities/" + std::to_string(theirs) + "/",
         R"({"name":"Mine now"})", a.access, 404, "detail"},
        {http::verb::delete_, "/api/activities/" + std::to_string(theirs) + "/?force=true", "",
         a.access, 404, "detail"},
        {http::verb::delete_, "/api/time-tracking/entries/abc/", "", a.access, 404, "detail"},
        {http::verb::get, "/api/time-tracking/entries/by-date/?date=2024-13-01", "", a.access, 400,
         "date"},
        {http::verb::get, "/api/activities/", "", "", 401, "detail"},
        {http::verb::get, "/api/activities/", "", "garbage.token.here", 401, "detail"},
        {http::verb::put, "/api/activities/", "{}", a.access, 405, "detail"},
        {http::verb::get, "/api/no-such-thing/", "", a.access, 404, "detail"},
        {http::verb::post, "/api/auth/delete-account/", R"({"confirmation":"Delete"})", a.access,
         400, "confirmation"},
        {http::verb::patch, "/api/auth/profile/",
         R"({"timezone":"Mars/Olympus","use_areas":"yes"})", a.access, 400, "use_areas"},
    };
    for (auto& c : cases) {
        // Every row goes through the same call, with no assertion that stops the loop, so one
        // wrong answer does not hide the results of later rows.
        auto r = server->request(c.method, c.path, c.body, ServerProcess::auth(c.token));
        // The body is cut to 80 characters in the message, or a failure on the 2 MiB row would
        // flood the output.
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.substr(0, 80) << " -> " << r.body;
        EXPECT_TRUE(r.obj().contains(c.key)) << c.path << " -> " << r.body.substr(0, 200);
    }
    // Nothing of the other user's changed, and the service is still up.
    EXPECT_EQ(server->get("/api/activities/", b.access).json().as_array()[0].at("name"), "Private");
    EXPECT_TRUE(server->running());
}

// Covers the three ways to delete an activity that has time entries: without a flag it is refused,
// `keep_entries` removes the activity but leaves its history, and `force` removes it regardless.
// The entry is running each time, so both successful deletions must also stop the tracking.
TEST_F(Service, DeleteModesAndReorderOverHttp) {
    auto a = signup("erin@example.com");
    auto run = activity(a, R"({"name":"Run"})");
    auto walk = activity(a, R"({"name":"Walk"})");
    ASSERT_EQ(server
                  ->post("/api/time-tracking/start/",
                         "{\"activity_id\":" + std::to_string(run) + "}", a.access)
                  .status,
              201);
    auto check = server->del("/api/activities/" + std::to_string(run) + "/", a.access);
    EXPECT_EQ(check.status, 400);
    // The running entry counts too: it was only started, never stopped, and the answer still
    // reports one entry.
    EXPECT_EQ(check.obj()["time_entry_count"], 1);
    EXPECT_EQ(
        server->del("/api/activities/" + std::to_string(run) + "/?keep_entries=true", a.access)
            .status,
        204);
    // With nothing running, the service answers with the JSON value null, so the text of the body
    // is compared.
    EXPECT_EQ(server->get("/api/time-tracking/current/", a.access).body, "null");
    // The day is worked out in UTC because this account signed up with that zone, and the entry
    // was started a moment ago.
    auto today = server->get("/api/time-tracking/entries/by-date/?date=" +
                                 format_date(local_date_of("UTC", SystemClock().now())),
                             a.access);
    ASSERT_EQ(today.json().as_array().size(), 1u);
    EXPECT_EQ(today.json().as_array()[0].at("activity_name"),
              "Run");  // history keeps the removed activity

    auto hard = activity(a, R"({"name":"Swim"})");
    server->post("/api/time-tracking/start/", "{\"activity_id\":" + std::to_string(hard) + "}",
                 a.access);
    EXPECT_EQ(
        server->del("/api/activities/" + std::to_string(hard) + "/?force=true", a.access).status,
        204);
    EXPECT_EQ(server->get("/api/time-tracking/current/", a.access).body, "null");

    auto r = server->post(
        "/api/activities/reorder/",
        "{\"activity_id\":" + std::to_string(walk) + ",\"new_parent_id\":null,\"new_order\":0}",
        a.access);
    ASSERT_EQ(r.status, 200) << r.body;
    auto list = r.obj()["activities"].as_array();
    // Of the three activities only "Walk" is left: "Run" went with `keep_entries` and "Swim" with
    // `force`. Kept history therefore does not bring a removed activity back into this list.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(r.obj()["rebalanced"], false);
}

TEST_F(Service, TrackingChangesReachTheUsersOtherSocketsOnly) {
    auto a = signup("fay@example.com");
    auto b = signup("gus@example.com");
    auto work = activity(a, R"({"name":"Work"})");
    auto rest = activity(a, R"({"name":"Rest"})");
    // Two sockets of one user and one of another. `other_device` is read step by step, while
    // `mine` is left unread until the end so that its frames pile up and can be compared as one
    // sequence.
    LiveClient mine(server->port(), a.access), other_device(server->port(), a.access),
        stranger(server->port(), b.access);
    // The first answers of a fresh socket.
    other_device.send(R"({"type":"get_current_state"})");
    EXPECT_TRUE(other_device.read_type("current_state")["entry"].is_null());

    auto started = server->post("/api/time-tracking/start/",
                                "{\"activity_id\":" + std::to_string(work) + "}", a.access);
    ASSERT_EQ(started.status, 201);
    auto msg = other_device.read_type("tracking_started");
    EXPECT_EQ(msg["entry"].at("id"), started.obj()["id"]);
    EXPECT_EQ(msg["entry"].at("is_active"), true);

    auto switched = server->post("/api/time-tracking/switch/",
                                 "{\"activity_id\":" + std::to_string(rest) + "}", a.access);
    ASSERT_EQ(switched.status, 200);
    msg = other_device.read_type("tracking_switched");
    // Switching leaves no gap and no overlap: the old entry ends at the very instant the new one
    // starts.
    EXPECT_EQ(msg["old_entry"].at("end_time"), switched.obj()["new_entry"].at("start_time"));
    EXPECT_EQ(msg["new_entry"].at("activity_name"), "Rest");

    auto stopped = server->post("/api/time-tracking/stop/", "", a.access);
    EXPECT_EQ(stopped.status, 200);
    EXPECT_EQ(other_device.read_type("tracking_stopped")["entry"].at("is_active"), false);
    // `msg` still holds the switch frame, because the stop frame above was read into a temporary.
    // The id is therefore that of the "Rest" entry, which has been stopped by now and can be
    // deleted.
    auto id = msg["new_entry"].at("id").as_int64();
    EXPECT_EQ(
        server->del("/api/time-tracking/entries/" + std::to_string(id) + "/", a.access).status,
        204);
    EXPECT_EQ(other_device.read_type("entry_deleted")["entry_id"], id);

    // Shows silence without sleeping. Frames on one socket arrive in order, so anything sent to
    // this user before the pong would be in the list.
    EXPECT_TRUE(stranger.drain_until_pong().empty());
    // The exact list checks order and count: each change made over HTTP reaches this socket once.
    // The answer to `get_current_state` is absent because only the other socket asked for it.
    EXPECT_EQ(mine.drain_until_pong(),
              (std::vector<std::string>{"tracking_started", "tracking_switched", "tracking_stopped",
                                        "entry_deleted"}));
}

// An activity with `trackable` set to false cannot go on collecting time, so the PATCH also has to
// end its running entry. The test checks both the stored state and the frame sent to an open
// socket.
TEST_F(Service, TurningTheRunningActivityIntoAFolderStopsItOnEveryDevice) {
    auto a = signup("fay@example.com");
    auto run = activity(a, R"({"name":"Run"})");
    LiveClient other_device(server->port(), a.access);
    EXPECT_TRUE(other_device.drain_until_pong().empty());
    ASSERT_EQ(server
                  ->post("/api/time-tracking/start/",
                         "{\"activity_id\":" + std::to_string(run) + "}", a.access)
                  .status,
              201);
    auto folder = server->patch("/api/activities/" + std::to_string(run) + "/",
                                R"({"trackable":false})", a.access);
    ASSERT_EQ(folder.status, 200) << folder.body;
    EXPECT_EQ(server->get("/api/time-tracking/current/", a.access).body, "null");
    EXPECT_EQ(other_device.read_type("tracking_stopped")["entry"].at("activity_id"), run);
}

// Uses letters that take several bytes in UTF-8, so that counting bytes and counting characters
// give different results. An "é" takes two bytes and the emoji takes four.
TEST_F(Service, LimitsCountCharactersAndCutsKeepTheTextWhole) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Does not use the `signup` helper, which fixes the password and the registration source. The
    // time zone is left out as well, and the account is created all the same.
    auto r = server->post("/api/auth/signup/",
                          json::serialize(json::object{{"email", "zoe@example.com"},
                                                       {"password", repeat("é", 8)},
                                                       {"password_confirm", repeat("é", 8)},
                                                       {"turnstile_token", "stand-in"},
                                                       {"registration_source", repeat("é", 40)}}));
    ASSERT_EQ(r.status, 201) << r.body;
    auto access = std::string(r.obj()["tokens"].at("access").as_string());
    auto profile = server->get("/api/auth/profile/", access);
    // A cut through the middle of a two-byte letter would leave invalid UTF-8 in the answer, which
    // the JSON parser rejects. This is checked first so that the failure message shows the raw
    // body.
    ASSERT_TRUE(profile.json().is_object()) << "not valid JSON: " << profile.body;
    // Too long a source is shortened, not refused: 40 letters become 32, which is 64 bytes. A cut
    // at 32 bytes would have left only 16.
    EXPECT_EQ(profile.obj()["user"].at("registration_source"), repeat("é", 32).c_str());

    auto named = [&](const std::string& name) {
        return server->post("/api/activities/", json::serialize(json::object{{"name", name}}),
                            access);
    };
    // 150 letters are 300 bytes and 200 emoji are 800 bytes, yet both are accepted, while 201
    // letters, only 402 bytes, are refused. The limit is thus 200 characters, whatever their size
    // in bytes.
    EXPECT_EQ(named(repeat("é", 150)).status, 201);
    EXPECT_EQ(named(repeat("😀", 200)).status, 201);
    EXPECT_EQ(named(repeat("é", 201)).status, 400);
    EXPECT_EQ(
        server
            ->post("/api/areas/", json::serialize(json::object{{"name", repeat("ü", 100)}}), access)
            .status,
        201);

    LiveClient live(server->port(), access);
    live.send(json::object{{"type", repeat("é", 100)}});
    auto error = live.read_type("error");
    // The unknown type is echoed only up to 64 of its 100 letters, again cut between characters.
    EXPECT_EQ(error["message"], ("Unknown message type: " + repeat("é", 64)).c_str());
}

TEST_F(Service, PomodoroRecordIsRelayedStoredAndSurvivesARestart) {
    auto a = signup("hal@example.com");
    auto b = signup("ivy@example.com");
    {
        // The inner block closes these sockets before the process is killed, so that only a new
        // connection is used afterwards.
        LiveClient one(server->port(), a.access), two(server->port(), a.access),
            stranger(server->port(), b.access);
        one.send(R"({"type":"get_pomodoro_state"})");
        // A user who has never stored a record gets this one-field object, not null.
        EXPECT_EQ(one.read_type("pomodoro_state")["state"], (json::object{{"active", false}}));
        // A focus phase of 1500000 ms, that is 25 minutes. The frames below are compared with this
        // whole object, so the service may neither add, drop nor reformat a field on the way.
        json::object state{{"active", true},
                           {"phase", "focus"},
                           {"sessionNumber", 1},
                           {"phaseStartTime", "2024-06-10T10:00:00.000Z"},
                           {"phaseDurationMs", 1500000}};
        one.send(json::object{{"type", "update_pomodoro_state"}, {"state", state}});
        EXPECT_EQ(two.read_type("pomodoro_state_changed")["state"], state);
        EXPECT_EQ(one.read_type("pomodoro_state_changed")["state"],
                  state);  // the sender hears its echo
        EXPECT_TRUE(stranger.drain_until_pong().empty());

        // Garbage gets an error frame and the socket stays usable.
        for (auto* junk :
             {"not json", "[]", R"({"type":7})", R"({"type":"update_pomodoro_state","state":"x"})",
              R"({"type":"dance"})"}) {
            one.send(std::string(junk));
            // Reads the very next frame, whatever it is, so each piece of junk must be answered at
            // once with an error. The drain after the loop then shows that no further frames were
            // sent and that the socket still answers.
            EXPECT_EQ(one.read()["type"], "error") << junk;
        }
        EXPECT_TRUE(one.drain_until_pong().empty());
    }
    server->restart_after_kill();
    LiveClient again(server->port(), a.access);
    again.send(R"({"type":"get_pomodoro_state"})");
    // The process was restarted in between, so the record can only come from what had been written
    // to the data folder.
    EXPECT_EQ(again.read_type("pomodoro_state")["state"].at("phase"), "focus");
}

TEST_F(Service, ProfileManagementPasswordsClearingAndDeletingTheAccount) {
    auto a = signup("lou@example.com");
    // Sends just three fields, as a partial update, and the answer carries the profile with the
    // new values.
    auto patched = server->patch(
        "/api/auth/profile/",
        R"({"timezone":"Asia/Tokyo","use_areas":false,"pomodoro_focus_duration":50})", a.access);
    ASSERT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(patched.obj()["user"].at("timezone"), "Asia/Tokyo");
    EXPECT_EQ(patched.obj()["user"].at("pomodoro_focus_duration"), 50);

    auto wrong = server->post(
        "/api/auth/change-password/",
        R"({"current_password":"nope nope","new_password":"brand new 1","new_password_confirm":"brand new 1"})",
        a.access);
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.obj()["current_password"].as_array()[0], "Current password is incorrect.");
    EXPECT_EQ(
        server
            ->post(
                "/api/auth/change-password/",
                R"({"current_password":"correct horse","new_password":"brand new 1","new_password_confirm":"brand new 1"})",
                a.access)
            .status,
        200);
    EXPECT_EQ(
        server->post("/api/auth/login/", R"({"email":"lou@example.com","password":"brand new 1"})")
            .status,
        200);

    // Still uses the token from sign-up: changing the password, unlike resetting it by mail,
    // leaves the current session valid.
    auto identity = server->get("/api/auth/posthog-identity/", a.access).obj();
    EXPECT_EQ(identity["distinct_id"], "lou@example.com");
    EXPECT_EQ(identity["hash"].as_string().size(), 64u);

    activity(a, R"({"name":"Read"})");
    // The trailing space is deliberate: the confirmation must match exactly and is not trimmed.
    // The error table above checks in the same way that a capital letter is refused.
    EXPECT_EQ(
        server->post("/api/auth/clear-all-data/", R"({"confirmation":"delete "})", a.access).status,
        400);
    EXPECT_EQ(
        server->post("/api/auth/clear-all-data/", R"({"confirmation":"delete"})", a.access).status,
        200);
    EXPECT_TRUE(server->get("/api/activities/", a.access).json().as_array().empty());
    EXPECT_EQ(server->get("/api/auth/profile/", a.access).status, 200);  // the account stays

    EXPECT_EQ(
        server->post("/api/auth/delete-account/", R"({"confirmation":"delete"})", a.access).status,
        200);
    EXPECT_EQ(server->get("/api/auth/profile/", a.access).status, 401);
    // The refresh token from sign-up was never used, so its refusal comes from the deletion and
    // not from rotation.
    EXPECT_EQ(
        server->post("/api/token/refresh/", json::serialize(json::object{{"refresh", a.refresh}}))
            .status,
        401);
    EXPECT_EQ(
        server->post("/api/auth/login/", R"({"email":"lou@example.com","password":"brand new 1"})")
            .status,
        400);
    // The address is free again.
    signup("lou@example.com");
}

TEST_F(Service, ASocketOfARevokedSessionMayNotActAnyMore) {
    auto a = signup("rex@example.com");
    LiveClient open(server->port(), a.access);
    EXPECT_TRUE(open.drain_until_pong().empty());
    auto refresh = [&](const std::string& token) {
        return server->post("/api/token/refresh/",
                            json::serialize(json::object{{"refresh", token}}));
    };
    // Rotates twice: the sign-up token yields a second one, and that yields a third. Presenting
    // the first again is then a reuse two steps back. The assertion matters because without the
    // second rotation the reused token would be just one step old.
    auto second = refresh(a.refresh).obj();
    ASSERT_EQ(refresh(std::string(second["refresh"].as_string())).status, 200);
    // A token two rotations old came back: the session counts as stolen and is revoked.
    EXPECT_EQ(refresh(a.refresh).status, 401);
    // The socket was opened while the session was valid. The test makes it ask for something
    // before expecting the close, so it demands only that a revoked session gets no further use
    // out of an open socket.
    open.send(R"({"type":"get_current_state"})");
    expect_closed_by_service(open);
}

TEST_F(Service, ABadTokenCannotOpenTheLiveChannelAndLogoutClosesIt) {
    // A refused handshake surfaces as an exception from the constructor, so no client object ever
    // exists.
    EXPECT_THROW(LiveClient(server->port(), "nonsense"), boost::system::system_error);
    auto a = signup("jon@example.com");
    LiveClient open(server->port(), a.access);
    EXPECT_TRUE(open.drain_until_pong().empty());
    server->post("/api/auth/logout/", "", a.access);
    try {
        // One read is enough here, and stricter than the shared helper: the close has to be the
        // next thing that arrives, with no other frame before it.
        open.read();
        ADD_FAILURE() << "the socket stayed open";
    } catch (const boost::system::system_error& e) {
        EXPECT_EQ(e.code(), websocket::error::closed);  // closed by the service, not a timeout
    }
    // The same token opened a socket a few lines earlier, so it is refused because of the logout
    // and not because it is malformed.
    EXPECT_THROW(LiveClient(server->port(), a.access), boost::system::system_error);
}

TEST_F(Service, AnsweredWritesSurviveKillNine) {
    auto a = signup("kim@example.com");
    auto work = activity(a, R"({"name":"Work"})");
    auto started = server->post("/api/time-tracking/start/",
                                "{\"activity_id\":" + std::to_string(work) + "}", a.access);
    ASSERT_EQ(started.status, 201);
    // The process gets no chance to shut down in order, so whatever was answered with success must
    // already have been stored by then.
    server->restart_after_kill();
    auto current = server->get("/api/time-tracking/current/", a.access);
    ASSERT_EQ(current.status, 200) << "the session and its token secret survive too";
    // The same id means the running entry was carried over and not started anew.
    EXPECT_EQ(current.obj()["id"], started.obj()["id"]);
    EXPECT_EQ(server->get("/api/activities/", a.access).json().as_array().size(), 1u);
}

TEST_F(Service, CorsPreflightAllowsTheShellAndItsOwnOriginOnly) {
    // Sends what a browser asks before a cross-origin POST with custom headers. The origin is the
    // only thing that varies, so differing answers come from it alone.
    auto preflight = [&](const std::string& origin) {
        return server->request(http::verb::options, "/api/time-tracking/switch/", "",
                               {{"Origin", origin},
                                {"Access-Control-Request-Method", "POST"},
                                {"Access-Control-Request-Headers",
                                 "authorization,content-type,x-client-type,x-client-version"}});
    };
    for (auto origin : {std::string("orvella://localhost"), server->origin()}) {
        auto r = preflight(origin);
        EXPECT_EQ(r.status, 204);
        EXPECT_EQ(r.headers["access-control-allow-origin"], origin);
        // The search is case-sensitive: the request names the headers in lower case, but the
        // answer must spell them as listed here.
        for (auto* h : {"Authorization", "Content-Type", "X-Client-Type", "X-Client-Version"})
            EXPECT_NE(r.headers["access-control-allow-headers"].find(h), std::string::npos) << h;
    }
    auto foreign = preflight("https://evil.example");
    // A browser blocks the call when this header is absent, so the absence is what counts and the
    // status is left unchecked.
    EXPECT_FALSE(foreign.headers.count("access-control-allow-origin"));
    // The header is needed on the actual answer too: after a good preflight a browser still
    // withholds a response that lacks it.
    auto simple = server->request(http::verb::get, "/api/desktop-version/", "",
                                  {{"Origin", "orvella://localhost"}});
    EXPECT_EQ(simple.headers["access-control-allow-origin"], "orvella://localhost");
    EXPECT_EQ(simple.obj()["linux"].at("version"), "2.1.0");
}

TEST_F(Service, GoogleAndAppleCodesFromTheDevelopmentPages) {
    auto allow = server->get(
        "/dev/oauth/google/decide?redirect_uri=http://"
        "localhost:21849&state=s1&decision=allow&email=lee@example.com");
    ASSERT_EQ(allow.status, 302);
    auto location = allow.headers["location"];
    // `rfind` with position 0 tests for a prefix: the redirect must go to exactly the requested
    // address, followed by the code.
    ASSERT_EQ(location.rfind("http://localhost:21849?code=", 0), 0u) << location;
    EXPECT_NE(location.find("&state=s1"), std::string::npos);
    // Takes what follows "code=" (5 characters) up to the next "&": from "?code=abc&state=s1" that
    // leaves "abc".
    auto code = location.substr(location.find("code=") + 5);
    code = code.substr(0, code.find('&'));
    auto body = json::serialize(json::object{{"authorization_code", code},
                                             {"redirect_uri", "http://localhost:21849"},
                                             {"timezone", "UTC"}});
    auto login = server->post("/api/auth/google/", body);
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_EQ(login.obj()["social_account"].at("provider"), "google");
    EXPECT_EQ(login.obj()["user"].at("has_password"), false);
    // Repeats the identical request, so the only thing that has changed is that the code is used
    // up.
    EXPECT_EQ(server->post("/api/auth/google/", body).status, 400);  // codes work once

    auto deny =
        server->get("/dev/oauth/apple/decide?redirect_uri=http://localhost:9&decision=deny");
    EXPECT_EQ(deny.headers["location"], "http://localhost:9?error=access_denied");
    // The stand-in sends browsers back only to loopback or the site's own addresses, judged by
    // the parsed host and port.
    EXPECT_EQ(
        server->get("/dev/oauth/google/authorize?redirect_uri=https://evil.example/cb").status,
        400);
    // Each address resembles a loopback one but must be refused. In the first, "localhost:1" is
    // only user info before the "@" and the real host follows it; the second merely begins with
    // "localhost". "%0d%0a" decodes to a line break, which could start a new header in the
    // redirect. The last two have a foreign scheme and a fragment.
    for (std::string uri :
         {"http://localhost:1@evil.example/cb", "http://localhost.evil.example/cb",
          "http://127.0.0.1:9/cb%0d%0aSet-Cookie:%20a=b", "http://localhost:9/cb%0a",
          "javascript:alert(1)//localhost", "http://[::1]:9/cb#frag"}) {
        auto r = server->get(
            "/dev/oauth/google/decide?decision=allow&email=lee@example.com&redirect_uri=" + uri);
        EXPECT_EQ(r.status, 400) << uri << " -> " << r.headers["location"];
    }
    auto own =
        server->get("/dev/oauth/google/decide?decision=deny&redirect_uri=" + server->origin() +
                    "/oauth/cb?x=1");
    // The address already has a query, so the error is joined with "&"; the denied Apple redirect
    // above had none and got "?".
    EXPECT_EQ(own.headers["location"], server->origin() + "/oauth/cb?x=1&error=access_denied");

    // A code is good only with the redirect_uri it was issued for.
    auto issued = server->get(
        "/dev/oauth/apple/decide?redirect_uri=http://[::1]:7/cb&decision=allow&email=may@x.org");
    ASSERT_EQ(issued.status, 302);
    auto apple_code =
        issued.headers["location"].substr(issued.headers["location"].find("code=") + 5);
    // Leaves out the `redirect_uri` that the code was issued with. The code is fresh and unused,
    // so the omission is the reason for the refusal.
    auto without = server->post("/api/auth/apple/",
                                json::serialize(json::object{{"authorization_code", apple_code}}));
    EXPECT_EQ(without.status, 400) << without.body;
}

// The desktop's Google sign-in sends a PKCE challenge; the stand-in binds the code to it, as the
// real provider does, so a code taken from the loopback redirect is useless without the verifier.
TEST_F(Service, ACodeRequestedWithAChallengeNeedsItsVerifier) {
    // Belongs to the challenge in the query below: with S256 the challenge is the unpadded
    // base64url form of the verifier's SHA-256 hash. Changing either constant means computing the
    // other again.
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const std::string query =
        "redirect_uri=http://localhost:21849&state=s1&code_challenge="
        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256";
    auto page = server->get("/dev/oauth/google/authorize?" + query);
    ASSERT_EQ(page.status, 200);
    // The page has to carry the method along in its form, or the decision request would lose it.
    EXPECT_NE(page.body.find("name=\"code_challenge_method\" value=\"S256\""), std::string::npos);
    // The second value begins with the supported name, so the method has to be compared as a whole
    // and not by its prefix.
    for (std::string bad : {"code_challenge_method=plain", "code_challenge_method=S256x"}) {
        auto refused = server->get(
            "/dev/oauth/google/authorize?redirect_uri=http://"
            "localhost:21849&code_challenge=abc&" +
            bad);
        EXPECT_EQ(refused.status, 400) << bad;
    }
    auto allow =
        server->get("/dev/oauth/google/decide?" + query + "&decision=allow&email=pkce@example.com");
    ASSERT_EQ(allow.status, 302);
    auto location = allow.headers["location"];
    auto code = location.substr(location.find("code=") + 5);
    code = code.substr(0, code.find('&'));
    // Every attempt sends the same code, and with `nullopt` the verifier field is left out
    // altogether. Three attempts fail before the last one succeeds, which also shows that a failed
    // attempt does not use the code up.
    auto login = [&](std::optional<std::string> code_verifier) {
        json::object body{{"authorization_code", code},
                          {"redirect_uri", "http://localhost:21849"},
                          {"timezone", "UTC"}};
        if (code_verifier) body["code_verifier"] = *code_verifier;
        return server->post("/api/auth/google/", json::serialize(body));
    };
    auto without = login(std::nullopt);
    EXPECT_EQ(without.status, 400);
    EXPECT_EQ(without.obj()["detail"], "Invalid or expired Google authorization.");
    // 43 letters meet the rule on length and characters, so this is refused because its hash does
    // not match. "short" has 5 characters and already fails the format rule, which has its own
    // message.
    EXPECT_EQ(login(std::string(43, 'a')).status, 400);
    EXPECT_EQ(login("short").obj()["detail"],
              "code_verifier must be 43 to 128 letters, digits or the characters - . _ ~.");
    auto with = login(verifier);
    ASSERT_EQ(with.status, 200) << with.body;
    EXPECT_EQ(with.obj()["user"].at("email"), "pkce@example.com");
}

// Without development mode the outbox and the provider pages are plain 404s. The sign-in route
// itself still exists and answers 400 with a message the client can show.
TEST(ServiceWithoutDev, StandInsAreOffAndProviderSignInIsAClearRefusal) {
    TempDir dir;
    // The helper passes --dev; a later flag turns it off again.
    ServerProcess plain(dir.path(), {"--dev=0"});
    EXPECT_EQ(plain.get("/api/dev/outbox/").status, 404);
    EXPECT_EQ(plain.get("/dev/oauth/google/authorize?redirect_uri=http://localhost:1").status, 404);
    auto r = plain.post("/api/auth/google/",
                        R"({"authorization_code":"abc","redirect_uri":"http://localhost:1"})");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.obj()["detail"], "Google sign-in is not configured on this service.");
}

TEST(ServiceWebRoot, ServesTheBuildWithIndexFallbackAndNothingOutsideIt) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/web/assets");
    std::ofstream(dir.path() + "/web/index.html") << "<!doctype html><title>app</title>";
    std::ofstream(dir.path() + "/web/assets/app.js") << "console.log(1)";
    std::ofstream(dir.path() + "/secret.txt") << "do not serve";
    std::filesystem::create_directories(dir.path() + "/data");
    // The data folder and the web root are siblings, and the secret file sits one level above the
    // web root, exactly where a single ".." would lead.
    ServerProcess server(dir.path() + "/data", {"--web-root", dir.path() + "/web"});
    EXPECT_EQ(server.get("/assets/app.js").headers["content-type"],
              "text/javascript; charset=utf-8");
    // Only "/" has a file behind it. The other paths are pages of the client's own router, so they
    // must return the index with status 200 for a reload or a mailed link to work.
    for (auto* path : {"/", "/track", "/settings/areas", "/verify-email/abc"}) {
        auto r = server.get(path);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_NE(r.body.find("<title>app</title>"), std::string::npos) << path;
    }
    // "%2e" is an encoded dot and "%2f" an encoded slash, so the path must be judged after
    // decoding. Only the content is checked, because answering with the index page would be just
    // as acceptable as an error.
    for (auto* path :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/../../secret.txt", "/..%2fsecret.txt"}) {
        auto r = server.get(path);
        EXPECT_EQ(r.body.find("do not serve"), std::string::npos) << path;
    }
    // The index fallback must not cover these prefixes, or a client calling a wrong endpoint would
    // get HTML with status 200 instead of an error.
    EXPECT_EQ(server.get("/api/unknown/").status, 404);
    EXPECT_EQ(server.get("/ws/unknown/").status, 404);
}

}  // namespace
}  // namespace orvella::test
