// Passwords are checked without the store lock, so the step that acts on a check must refuse when
// the password changed in between; a mailed link is taken once, even by two instances at once.
#include "domain/accounts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/test_support.h"
#include "util/error.h"

namespace orvella::test {
namespace {

class AccountSteps : public DbFixture, public ::testing::Test {
protected:
    AccountContext context() {
        return AccountContext{*db, tokens, mailer, "http://site", "", at("2026-03-02T10:00:00Z")};
    }
    User make_account(const std::string& password) {
        auto ac = context();
        SignupInput in{"ada@example.com", password, password, "token", "UTC", ""};
        check_signup(ac, in);
        create_account(ac, in, hash_password(password));
        return *find_user_by_email(*db, "ada@example.com");
    }
    TokenSettings tokens{"a-test-secret-that-is-long-enough-for-hs256", 60, 30};
    Mailer mailer{false};
};

TEST_F(AccountSteps, ASignInOrChangeCheckedAgainstAnOldPasswordIsRefused) {
    auto before = make_account("first password");
    ASSERT_TRUE(password_matches(before, "first password"));
    auto change =
        prepare_password_change(before, {"first password", "second password", "second password"});
    // A change checked against the same state goes through...
    change_password(*db, before.id, change, 0);
    auto ac = context();
    // ...after which anything checked against the old password is stale.
    EXPECT_THROW(open_login_session(ac, before.id, *before.password_hash), ServiceError);
    EXPECT_THROW(change_password(*db, before.id, change, 0), ServiceError);
    auto after = *find_user(*db, before.id);
    EXPECT_TRUE(password_matches(after, "second password"));
    EXPECT_FALSE(password_matches(after, "first password"));
    auto opened = open_login_session(ac, after.id, *after.password_hash);
    EXPECT_FALSE(opened.tokens.access.empty());
    EXPECT_EQ(opened.user.id, after.id);
}

TEST_F(AccountSteps, AnAddressTakenBetweenTheCheckAndTheCreationIsRefused) {
    auto ac = context();
    SignupInput first{"Bo@Example.com", "a password", "a password", "token", "UTC", ""};
    SignupInput second{"bo@example.com", "b password", "b password", "token", "UTC", ""};
    // Both pass their checks before either account exists.
    check_signup(ac, first);
    check_signup(ac, second);
    create_account(ac, first, hash_password(first.password));
    EXPECT_THROW(create_account(ac, second, hash_password(second.password)), ServiceError);
    auto kept = *find_user_by_email(*db, "bo@example.com");
    EXPECT_TRUE(password_matches(kept, "a password"));
}

// On PostgreSQL, instances take a mailed link at the same time without a user's lock (the request
// has no signed-in user): the link must still work once.
TEST(EmailLinksOnPostgres, ALinkTakenByTwoInstancesAtOnceWorksOnce) {
    if (postgres_test_url().empty())
        GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: this needs a PostgreSQL cluster";
    auto url = postgres_test_database("email_links_" + std::to_string(::getpid()), true);
    auto first = Db::open(url), second = Db::open(url), watcher = Db::open(url);
    migrate(*first);
    const Millis now = at("2026-03-02T10:00:00Z");
    auto user = insert_user(
        *first,
        NewUser{"ada@example.com", "ada@example.com", std::nullopt, false, "UTC", std::nullopt},
        now);
    replace_email_token(*first, user, "reset", "link-hash", now + 3600 * 1000);

    Transaction taking(*first);
    ASSERT_EQ(take_email_token(*first, "link-hash", "reset", now), user);
    std::atomic<bool> done = false;
    std::optional<std::int64_t> taken_again;
    std::thread other([&] {
        Transaction tx(*second);
        taken_again = take_email_token(*second, "link-hash", "reset", now);
        tx.commit();
        done = true;
    });
    // The other instance's take waits for this transaction's row before this one commits.
    while (!done && !watcher->exists("SELECT 1 FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND wait_event_type = 'Lock'"))
        std::this_thread::yield();
    taking.commit();
    other.join();
    EXPECT_FALSE(taken_again);
}

}  // namespace
}  // namespace orvella::test
