// Passwords are checked without the store lock, so the step that acts on a check must refuse when
// the password changed in between.
#include "domain/accounts.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvella::test
