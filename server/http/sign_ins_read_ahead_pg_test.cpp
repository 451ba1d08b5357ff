// On PostgreSQL a write batch reads its requests' sign-ins in one statement. Each request must
// still get exactly its own answer, and every revoke it could have known of must refuse it: one
// committed before the batch, or before the request came, or by an earlier request of the batch.
// Needs a cluster: ORVELLA_TEST_DATABASE_URL (scripts/test-server-pg.sh sets it).
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "app/app.h"
#include "domain/sessions.h"
#include "http/responses.h"
#include "http/routes.h"
#include "tests/test_support.h"

namespace orvella::test {
namespace {

constexpr const char* kRefused = "Given token not valid for any token type";

// A service's App and routes over a fresh database, with a second connection that stands for
// another instance.
class SignInBatch {
public:
    SignInBatch() {
        crypto_init();
        auto url = postgres_test_database("signins_" + dir.path(), true);
        db = Db::open(url);
        other = Db::open(url);
        migrate(*db);
        config.data_dir = dir.path();
        config.token_secret = std::string(40, 's');
        app = std::make_unique<App>(config, *db, clock);
        register_accounts_routes(router);
        // Answers who the request was signed in as.
        router.add(Method::Post, "/api/whoami/", Access::User, [](RouteContext& ctx) {
            return ok(json::object{{"id", ctx.user_id()},
                                   {"email", ctx.user().email},
                                   {"timezone", ctx.user().timezone},
                                   {"session", ctx.user().session_id}});
        });
    }
    ~SignInBatch() { app->writes.stop(); }

    std::int64_t add_user(const std::string& email, const std::string& zone) {
        return *db->query_value<std::int64_t>(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) "
            "VALUES (?, ?, ?, 0, 0) RETURNING id",
            email, email, zone);
    }
    std::string sign_in(std::int64_t user, Millis at) {
        return open_session(*db, app->tokens, user, at).access;
    }
    std::string sign_in(std::int64_t user) { return sign_in(user, clock.now()); }
    std::int64_t session_of(const std::string& token) {
        return authenticate_access(*db, app->tokens, token, clock.now())->session_id;
    }

    struct Call {
        explicit Call(std::string token_, std::string path_ = "/api/whoami/",
                      std::string body_ = {}, std::function<void()> then_ = {})
            : token(std::move(token_)),
              path(std::move(path_)),
              body(std::move(body_)),
              then(std::move(then_)) {}
        std::string token, path, body;
        // Runs on the store thread after the request, inside its batch.
        std::function<void()> then;
    };
    // Submits the calls while holding the store lock, so that they all wait for one batch, and
    // answers each one's response in order. A call's `then` may submit more (`late` is filled in
    // the same way).
    std::vector<HttpResponse> run_batch(const std::vector<Call>& calls) {
        std::vector<HttpResponse> answers(calls.size());
        {
            std::lock_guard held(app->lock);
            for (std::size_t i = 0; i < calls.size(); ++i) submit(calls[i], answers[i]);
        }
        wait_all();
        return answers;
    }
    void submit(const Call& call, HttpResponse& answer) {
        auto request = std::make_shared<HttpRequest>();
        request->method = Method::Post;
        request->path = call.path;
        request->body = call.body;
        if (!call.token.empty()) request->headers["authorization"] = "Bearer " + call.token;
        auto found = router.find(*request);
        ASSERT_TRUE(std::holds_alternative<Router::Match>(found)) << call.path;
        auto match = std::get<Router::Match>(found);
        {
            std::lock_guard lock(m_mutex);
            ++m_pending;
        }
        // As the HTTP session does it: the token given with the submission, the scope set on the
        // request's context while it runs.
        app->writes.submit(
            [this, request, match, call, &answer](WriteScope& scope) {
                RouteContext ctx(*request, *app);
                ctx.set_write_scope(&scope);
                bool failed = false;
                answer = router.run(match, ctx, &failed);
                if (call.then) call.then();
                return !failed;
            },
            [this](WriteBatcher::Outcome outcome) {
                EXPECT_EQ(outcome, WriteBatcher::Outcome::Saved);
                std::lock_guard lock(m_mutex);
                --m_pending;
                m_done.notify_all();
            },
            write_access_token(match, *request));
    }
    void wait_all() {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
    }

    TempDir dir;
    std::unique_ptr<Db> db, other;
    ManualClock clock{at("2024-06-10T10:00:00Z")};
    Config config;
    std::unique_ptr<App> app;
    Router router;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_pending = 0;
};

struct Expect {
    std::int64_t user;  // 0: refused
    std::string email, timezone;
};

void check(const HttpResponse& answer, const Expect& expected, const std::string& label) {
    auto body = boost::json::parse(answer.body).as_object();
    if (expected.user == 0) {
        EXPECT_EQ(answer.status, 401) << label << ": " << answer.body;
        EXPECT_EQ(body["detail"], boost::json::value(kRefused)) << label;
        return;
    }
    ASSERT_EQ(answer.status, 200) << label << ": " << answer.body;
    EXPECT_EQ(body["id"], boost::json::value(expected.user)) << label;
    EXPECT_EQ(body["email"], boost::json::value(expected.email)) << label;
    EXPECT_EQ(body["timezone"], boost::json::value(expected.timezone)) << label;
}

#define SKIP_WITHOUT_POSTGRES()      \
    if (postgres_test_url().empty()) \
    GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: the read ahead is PostgreSQL's"

TEST(PostgresSignIns, EachRequestOfAMixedBatchGetsItsOwnAnswer) {
    SKIP_WITHOUT_POSTGRES();
    SignInBatch t;
    auto ann = t.add_user("ann@example.com", "Europe/Berlin");
    auto bob = t.add_user("bob@example.com", "America/New_York");
    auto cat = t.add_user("cat@example.com", "Asia/Tokyo");
    std::string ann_token = t.sign_in(ann), bob_token = t.sign_in(bob), cat_token = t.sign_in(cat);
    std::string bob_revoked = t.sign_in(bob);
    std::string cat_expired = t.sign_in(cat, t.clock.now() - 61 * 60 * 1000);
    std::string erased = t.sign_in(ann);
    // Bob's own session under a token that names Ann: signed with the service's key, so only the
    // store can tell that the session is not hers.
    std::string crossed = jwt_sign({{"token_type", "access"},
                                    {"user_id", ann},
                                    {"sid", t.session_of(bob_token)},
                                    {"jti", "crossed"},
                                    {"iat", t.clock.now() / 1000},
                                    {"exp", t.clock.now() / 1000 + 3600}},
                                   t.config.token_secret);
    // Committed through another instance before the batch.
    t.other->exec("UPDATE sessions SET revoked=1 WHERE id=?", t.session_of(bob_revoked));
    t.other->exec("DELETE FROM sessions WHERE id=?", t.session_of(erased));

    Expect as_ann{ann, "ann@example.com", "Europe/Berlin"};
    Expect as_bob{bob, "bob@example.com", "America/New_York"};
    Expect as_cat{cat, "cat@example.com", "Asia/Tokyo"};
    Expect refused{0, "", ""};
    std::vector<std::pair<std::string, Expect>> cases = {
        {bob_revoked, refused}, {ann_token, as_ann},      {cat_expired, refused},
        {bob_token, as_bob},    {erased, refused},        {cat_token, as_cat},
        {crossed, refused},     {"not.a.token", refused}, {ann_token, as_ann},
        {bob_revoked, refused}, {bob_token, as_bob},      {cat_token, as_cat},
    };
    std::vector<SignInBatch::Call> calls;
    calls.reserve(cases.size());
    for (auto& [token, _] : cases) calls.emplace_back(token);
    auto answers = t.run_batch(calls);
    for (std::size_t i = 0; i < cases.size(); ++i)
        check(answers[i], cases[i].second, "request " + std::to_string(i));

    // A request without a token is told so, as ever.
    auto bare = t.run_batch({SignInBatch::Call("")});
    EXPECT_EQ(bare[0].status, 401);
    EXPECT_NE(bare[0].body.find("Authentication credentials were not provided."),
              std::string::npos);
}

TEST(PostgresSignIns, ARevokeIsHonouredByEveryRequestThatCameAfterIt) {
    SKIP_WITHOUT_POSTGRES();
    SignInBatch t;
    auto ann = t.add_user("ann@example.com", "UTC");
    std::string first = t.sign_in(ann), second = t.sign_in(ann);
    Expect as_ann{ann, "ann@example.com", "UTC"};
    Expect refused{0, "", ""};

    // While the batch runs, another instance revokes the second session, and then a request with
    // it comes in. The requests that were already waiting are concurrent with the revoke and may
    // order before it; the one that came after it must not.
    HttpResponse late;
    using Call = SignInBatch::Call;
    std::vector<Call> calls = {
        Call(first, "/api/whoami/", "",
             [&] {
                 t.other->exec("UPDATE sessions SET revoked=1 WHERE id=?", t.session_of(second));
                 t.submit(Call(second), late);
             }),
        Call(second),
        Call(first),
    };
    auto answers = t.run_batch(calls);
    check(answers[0], as_ann, "first");
    check(answers[1], as_ann, "second, waiting before the revoke");
    check(answers[2], as_ann, "first again");
    check(late, refused, "second, after the revoke");

    // The next batch reads afresh: the revoke committed before it refuses every request.
    auto next = t.run_batch({Call(second), Call(first)});
    check(next[0], refused, "second in the next batch");
    check(next[1], as_ann, "first in the next batch");
}

TEST(PostgresSignIns, ARequestThatEndsSignInsRefusesTheLaterOnesOfItsBatch) {
    SKIP_WITHOUT_POSTGRES();
    SignInBatch t;
    auto ann = t.add_user("ann@example.com", "UTC");
    auto bob = t.add_user("bob@example.com", "UTC");
    std::string ann_phone = t.sign_in(ann), ann_laptop = t.sign_in(ann);
    std::string bob_phone = t.sign_in(bob), bob_laptop = t.sign_in(bob);
    Expect as_ann{ann, "ann@example.com", "UTC"};
    Expect as_bob{bob, "bob@example.com", "UTC"};
    Expect refused{0, "", ""};

    using Call = SignInBatch::Call;
    auto answers = t.run_batch({
        Call(ann_phone),
        Call(ann_phone, "/api/auth/logout/"),
        Call(ann_phone),                       // its session ended just before
        Call(ann_phone, "/api/auth/logout/"),  // a second logout of it
        Call(ann_laptop),                      // her other device stays
        Call(bob_phone),
        Call(bob_phone, "/api/auth/delete-account/", R"({"confirmation": "delete"})"),
        Call(bob_laptop),  // the account is gone
        Call(ann_laptop),
    });
    check(answers[0], as_ann, "before the logout");
    EXPECT_EQ(answers[1].status, 200) << answers[1].body;
    check(answers[2], refused, "after the logout");
    check(answers[3], refused, "the second logout");
    check(answers[4], as_ann, "the other device");
    check(answers[5], as_bob, "before the deletion");
    EXPECT_EQ(answers[6].status, 200) << answers[6].body;
    check(answers[7], refused, "after the deletion");
    check(answers[8], as_ann, "another user after the deletion");
}

}  // namespace
}  // namespace orvella::test
