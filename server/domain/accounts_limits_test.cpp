// The wait schedule and its wording, and that a refused attempt keeps its count while what it
// changed is undone.
#include "domain/accounts_limits.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace orvella::test {
namespace {

// The free attempts are 3, so a count of 3 is the first that waits. A count of 6 would give 8000
// and is cut to 5000, and the million shows that the doubling stops at the cap.
TEST(AttemptSchedule, WaitsDoubleAfterTheFreeAttemptsUpToTheCap) {
    LimitSchedule s{3, 10, 1000, 5000};
    const std::pair<std::int64_t, Millis> cases[] = {
        {0, 0}, {2, 0}, {3, 1000}, {4, 2000}, {5, 4000}, {6, 5000}, {1000000, 5000}};
    for (auto [attempts, wait] : cases) EXPECT_EQ(attempt_delay(s, 3, attempts), wait) << attempts;
}

// The pairs sit on either side of the unit changes: 59 seconds stay seconds, 60 become a minute,
// and one millisecond past two hours reads as three.
TEST(AttemptSchedule, TheWaitIsSaidInWholeUnitsRoundedUp) {
    const std::pair<Millis, const char*> cases[] = {
        {1, "1 second"},        {1000, "1 second"},    {1001, "2 seconds"},
        {59'000, "59 seconds"}, {60'000, "1 minute"},  {61'000, "2 minutes"},
        {300'000, "5 minutes"}, {3'600'000, "1 hour"}, {7'200'001, "3 hours"}};
    for (auto [wait, words] : cases)
        EXPECT_EQ(try_again_message(wait),
                  std::string("Too many attempts. Try again in ") + words + ".");
}

class AttemptCounts : public DbFixture, public ::testing::Test {
protected:
    // Two free attempts for accounts and addresses alike, so both keys reach their limit together.
    LimitSchedule schedule{2, 2, 1000, 8000};
    // The mixed case checks that account_key brings the address to the form sign-in uses.
    std::vector<LimitKey> keys{account_key(LimitScope::SignInAccount, "Ada@Example.com"),
                               {LimitScope::SignInAddress, "192.0.2.7"}};
};

TEST_F(AttemptCounts, AFailureIsCountedWhileWhatItChangedIsUndone) {
    auto id = add_user("ada@example.com");
    // The empty hold is allowed; only the stored counts matter here.
    auto refused = count_failures(*db, keys, 0, {}, [&] {
        db->exec("UPDATE users SET timezone='Europe/Paris' WHERE id=?", id);
        throw invalid("no");
    });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body().at("detail").as_string(), "no");
    EXPECT_EQ(db->query_value<std::string>("SELECT timezone FROM users WHERE id=?", id), "UTC");
    // One failure adds one to each of the two keys.
    EXPECT_EQ(db->query_value<std::int64_t>("SELECT SUM(attempts) FROM attempt_limits"), 2);
    // An attempt that raises nothing answers no error.
    EXPECT_FALSE(count_failures(*db, keys, 0, {}, [] {}));
}

// The first check's hold lives until the inner block ends; after that only the one stored attempt
// is left and the check passes again.
TEST_F(AttemptCounts, AttemptsOnTheirWayCountUntilTheyAreAnswered) {
    count_attempt(*db, keys, 0);
    {
        auto first = check_attempts(*db, schedule, keys, 10);
        EXPECT_TRUE(first.had_attempts);
        // One counted and one on its way reach the free attempts.
        EXPECT_THROW(check_attempts(*db, schedule, keys, 10), ServiceError);
    }
    EXPECT_NO_THROW(check_attempts(*db, schedule, keys, 10));
}

TEST_F(AttemptCounts, TheWorstKeyDecidesAndEachIsForgottenOnItsOwn) {
    for (int i = 0; i < 3; ++i) count_attempt(*db, keys, 0);
    try {
        // Three attempts against two free ones make a wait of 2000 ms from time 0.
        check_attempts(*db, schedule, keys, 500);
        FAIL() << "not refused";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::TooManyRequests);
        EXPECT_EQ(e.retry_after(), 2);  // 2000 ms after the third, 500 of them gone
    }
    clear_attempts(*db, keys[0]);
    // The address key still holds its three attempts, so clearing the account alone does not let
    // the request through.
    EXPECT_THROW(check_attempts(*db, schedule, keys, 500), ServiceError);
    clear_attempts(*db, keys[1]);
    EXPECT_FALSE(check_attempts(*db, schedule, keys, 500).had_attempts);
    // A day after the last attempt the count starts again.
    for (int i = 0; i < 3; ++i) count_attempt(*db, keys, 0);
    // The attempts were made at 0 and the check comes exactly a day later, which is already too
    // late for them to count.
    EXPECT_FALSE(check_attempts(*db, schedule, keys, 24LL * 3600 * 1000).had_attempts);
}

}  // namespace
}  // namespace orvella::test
