// Guessing against the real service: wrong passwords, bad links and codes, and mail requests are
// slowed down per account and per client address, the owner still gets in once the wait is over,
// and a refusal takes as long whether or not the address has an account. Time passes on the
// service's development clock, never by waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/server_process.h"

namespace orvella::test {
namespace {

using Headers = std::map<std::string, std::string>;

// Serializing through boost::json escapes quotes and the like, and sends an address's letter case
// and trailing spaces to the service unchanged.
std::string login_body(const std::string& email, const std::string& password) {
    return boost::json::serialize(boost::json::object{{"email", email}, {"password", password}});
}

// One service process on its own temporary directory, so accounts, tallies and clock start fresh
// with every instance. The ASSERT in sign_up() or advance() ends just that helper: the failure is
// recorded, but the calling test runs on.
class Limited {
public:
    explicit Limited(std::vector<std::string> flags) : server(dir.path(), std::move(flags)) {}

    void sign_up(const std::string& email, const std::string& password) {
        auto r =
            server.post("/api/auth/signup/",
                        boost::json::serialize(boost::json::object{{"email", email},
                                                                   {"password", password},
                                                                   {"password_confirm", password},
                                                                   {"turnstile_token", "t"},
                                                                   {"timezone", "UTC"}}));
        ASSERT_EQ(r.status, 201) << r.body;
    }
    Reply login(const std::string& email, const std::string& password,
                const Headers& headers = {}) {
        return server.request(http::verb::post, "/api/auth/login/", login_body(email, password),
                              headers);
    }
    void advance(std::int64_t milliseconds) {
        auto r = server.post(
            "/api/dev/clock/advance/",
            boost::json::serialize(boost::json::object{{"milliseconds", milliseconds}}));
        ASSERT_EQ(r.status, 200) << r.body;
    }

    // The order matters: server is built from dir.path(), so dir has to be constructed first, and
    // being destroyed in reverse order it outlives the process using it.
    TempDir dir;
    ServerProcess server;
};

// Falls back to the raw body when there is no string under "detail", so a failed comparison prints
// what the service really sent.
std::string detail(const Reply& r) {
    // Held in a local because d points into it.
    auto body = r.obj();
    auto* d = body.if_contains("detail");
    return d && d->is_string() ? std::string(d->as_string()) : r.body;
}

// A minute's wait after three failures, doubling to four minutes.
const std::vector<std::string> kShortSchedule = {
    "--free-attempts", "3", "--attempt-delay-ms", "60000", "--attempt-delay-max-ms", "240000"};

// Walks one account through the whole schedule: free failures, refusal, wait, success, then the
// doubling up to the cap. The steps build on each other's tally, so moving or adding a login
// changes the later expected answers.
TEST(AttemptLimitsService, WrongPasswordsAreSlowedDownAndTheOwnerSignsInAfterTheWait) {
    Limited s(kShortSchedule);
    s.sign_up("ada@example.com", "the right one");
    for (int i = 0; i < 3; ++i) {
        auto r = s.login("ada@example.com", "guess " + std::to_string(i));
        ASSERT_EQ(r.status, 400) << r.body;
        EXPECT_EQ(detail(r), "Invalid email or password.");
    }
    auto refused = s.login("ada@example.com", "guess 3");
    ASSERT_EQ(refused.status, 429) << refused.body;
    EXPECT_EQ(refused.headers["retry-after"], "60");
    // The capitals and the trailing space must reach the same tally as the plain address;
    // otherwise this spelling would have free attempts of its own and answer 400.
    EXPECT_EQ(detail(refused), "Too many attempts. Try again in 1 minute.");
    // The owner waits too, but refused attempts do not make the wait longer.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(s.login("ADA@example.com ", "guess").status, 429);
    // Even the right password is refused during the wait.
    EXPECT_EQ(s.login("ada@example.com", "the right one").status, 429);

    // Exactly the first wait. Had the 21 refusals above counted as failures, the wait would have
    // grown and the next login would still get 429.
    s.advance(60'000);
    EXPECT_EQ(s.login("ada@example.com", "the right one").status, 200);

    // The success forgot the failures; after the free ones again each wait doubles to the cap.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(s.login("ada@example.com", "again").status, 400);
    // Each round is refused, waits out the announced time, then fails once more to earn the next
    // wait: 60, 120, 240, and 240 again because doubling would pass the 240000 ms cap.
    for (auto [wait, words] : {std::pair{"60", "1 minute"},
                               {"120", "2 minutes"},
                               {"240", "4 minutes"},
                               {"240", "4 minutes"}}) {
        auto r = s.login("ada@example.com", "again");
        ASSERT_EQ(r.status, 429) << r.body;
        EXPECT_EQ(r.headers["retry-after"], wait);
        EXPECT_EQ(detail(r), std::string("Too many attempts. Try again in ") + words + ".");
        // Retry-After is in seconds and the clock takes milliseconds, so "60" advances it by
        // 60000.
        s.advance(std::stoi(wait) * 1000);
        ASSERT_EQ(s.login("ada@example.com", "again").status, 400);
    }
    // The last round ended with another failure, so one more capped wait has to pass first.
    s.advance(240'000);
    EXPECT_EQ(s.login("ada@example.com", "the right one").status, 200);
}

// Checks that counting holds under concurrency: if the tally were updated only after the password
// check, many of the 40 guesses could slip through together.
TEST(AttemptLimitsService, AParallelBurstGetsNoMoreThanTheFreeAttempts) {
    Limited s(kShortSchedule);
    s.sign_up("ada@example.com", "the right one");
    std::atomic<int> wrong = 0, limited = 0, other = 0;
    std::vector<std::thread> burst;
    for (int i = 0; i < 40; ++i)
        burst.emplace_back([&, i] {
            // The conditional picks one of the three atomics and increments that one, so the
            // threads need no lock.
            int status = s.login("ada@example.com", "guess " + std::to_string(i)).status;
            (status == 400 ? wrong : status == 429 ? limited : other)++;
        });
    for (auto& t : burst) t.join();
    EXPECT_EQ(other, 0);
    EXPECT_GE(wrong, 1);
    // An upper bound rather than an exact count, since how the requests overlap differs from run
    // to run.
    EXPECT_LE(wrong, 3);
    EXPECT_EQ(wrong + limited, 40);
    // The cap is the longest wait possible, so this is enough whatever the burst earned.
    s.advance(240'000);
    EXPECT_EQ(s.login("ada@example.com", "the right one").status, 200);
}

TEST(AttemptLimitsService, TheClientAddressComesFromXForwardedForOnlyBehindATrustedProxy) {
    // Every guess names another account, so only the address's tally can refuse.
    std::vector<std::string> flags{"--free-attempts-per-address", "2", "--attempt-delay-ms",
                                   "60000"};
    // The counter lives in the lambda and runs on across both servers, so the names go nobody0,
    // nobody1 and so on without repeating.
    auto guess = [n = 0](Limited& s, const std::string& forwarded) mutable {
        return s
            .login("nobody" + std::to_string(n++) + "@example.com", "guess",
                   {{"X-Forwarded-For", forwarded}})
            .status;
    };
    Limited direct(flags);
    EXPECT_EQ(guess(direct, "203.0.113.7"), 400);
    EXPECT_EQ(guess(direct, "203.0.113.7"), 400);
    // Without trusted proxies the header is ignored: a new forwarded address still lands on the
    // tally of the connection itself, which has used its two attempts.
    EXPECT_EQ(guess(direct, "198.51.100.9"), 429);

    flags.insert(flags.end(), {"--trusted-proxies", "192.0.2.1, 127.0.0.1"});
    Limited proxied(flags);
    EXPECT_EQ(guess(proxied, "203.0.113.7"), 400);
    EXPECT_EQ(guess(proxied, "203.0.113.7, 192.0.2.1"), 400);
    EXPECT_EQ(guess(proxied, "203.0.113.7"), 429);
    // An entry the client wrote left of what the proxy saw changes nothing.
    EXPECT_EQ(guess(proxied, "198.51.100.9, 203.0.113.7"), 429);
    // Still has free attempts, which also shows that the forged entry above was not counted
    // against this address.
    EXPECT_EQ(guess(proxied, "198.51.100.9"), 400);
}

// Every request that may send a mail counts, for its mailbox and for the address; a bad reset
// link or provider code counts for the address.
TEST(AttemptLimitsService, MailRequestsAndBadLinksAndCodesAreSlowedDownToo) {
    struct Case {
        const char* path;
        std::string body;
        // The status while attempts are free. It is the same for a known and an unknown mailbox.
        int answer;
    };
    auto email = [](const char* address) {
        return boost::json::serialize(boost::json::object{{"email", address}});
    };
    const Case cases[] = {
        {"/api/auth/forgot-password/", email("ada@example.com"), 200},
        {"/api/auth/forgot-password/", email("nobody@example.com"), 200},
        {"/api/auth/resend-verification/", email("ada@example.com"), 200},
        {"/api/auth/resend-verification/", email("nobody@example.com"), 200},
        {"/api/auth/reset-password/",
         R"({"token":"not-a-link","new_password":"a new password","new_password_confirm":"a new password"})",
         400},
        {"/api/auth/google/",
         R"({"authorization_code":"forged","redirect_uri":"http://localhost:1/"})", 400},
        {"/api/auth/apple/", R"({"identity_token":"forged"})", 400},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        // A new service per case, or the address's tally from one case would refuse the next.
        Limited s({"--free-attempts", "2", "--free-attempts-per-address", "2", "--attempt-delay-ms",
                   "60000"});
        s.sign_up("ada@example.com", "the right one");
        for (int i = 0; i < 2; ++i) ASSERT_EQ(s.server.post(c.path, c.body).status, c.answer);
        auto refused = s.server.post(c.path, c.body);
        ASSERT_EQ(refused.status, 429) << refused.body;
        EXPECT_EQ(refused.headers["retry-after"], "60");
        EXPECT_EQ(detail(refused), "Too many attempts. Try again in 1 minute.");
        s.advance(60'000);
        EXPECT_EQ(s.server.post(c.path, c.body).status, c.answer);
    }
}

TEST(AttemptLimitsService, OnlyTheMailsOfAllowedRequestsAreSent) {
    Limited s({"--free-attempts", "2", "--attempt-delay-ms", "60000"});
    s.sign_up("ada@example.com", "the right one");
    for (int i = 0; i < 5; ++i)
        s.server.post("/api/auth/forgot-password/", R"({"email":"ada@example.com"})");
    int resets = 0;
    auto outbox = s.server.get("/api/dev/outbox/").json();
    // Filtering by subject leaves out other mail the service may have sent, for instance on
    // sign-up.
    for (auto& mail : outbox.as_array())
        resets += mail.at("subject").as_string() == "Reset your Orvella password";
    EXPECT_EQ(resets, 2);
}

// Both refusals run one password hash, so timing them tells nothing about who has an account.
TEST(AttemptLimitsService, AWrongPasswordTakesAsLongForAnUnknownAddressAsForAKnownOne) {
    // Limits far above the 50 failures made here, so that no refusal without a hash distorts the
    // timing.
    Limited s({"--free-attempts", "1000000", "--free-attempts-per-address", "1000000"});
    s.sign_up("ada@example.com", "the right one");
    auto time_of = [&](const std::string& email) {
        auto start = std::chrono::steady_clock::now();
        // EXPECT, because ASSERT returns without a value and cannot be used in a lambda that
        // returns one.
        EXPECT_EQ(s.login(email, "a wrong password").status, 400);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> known, unknown;
    // Alternating the two kinds lets a change in the machine's load fall on both samples alike.
    for (int i = 0; i < 25; ++i) {
        known.push_back(time_of("ada@example.com"));
        unknown.push_back(time_of("nobody" + std::to_string(i) + "@example.com"));
    }
    // Takes a copy, as nth_element reorders it. Of 25 values it returns the one at index 12, so a
    // few slow outliers do not matter.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double ratio = median(unknown) / median(known);
    // Wide bounds tolerate noise yet catch a skipped hash: 2 ms against 100 ms would give 0.02.
    EXPECT_GT(ratio, 0.5) << "known " << median(known) << " s, unknown " << median(unknown) << " s";
    EXPECT_LT(ratio, 2.0) << "known " << median(known) << " s, unknown " << median(unknown) << " s";
}

}  // namespace
}  // namespace orvella::test
