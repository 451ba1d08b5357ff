// Development sign-in codes over a real store: accepted once, by any instance on the database.
#include "domain/dev_oauth.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace orvella::test {
namespace {

TEST(DevOAuthGrants, ACodeIsTakenOnceWithinItsTimeByAnyInstanceOfTheStore) {
    DbFixture f;
    // Two instances' stand-ins on one database.
    DevOAuth issuer(*f.db), other(*f.db);
    const Millis now = at("2025-03-10T08:00:00Z");
    const Millis ten_minutes = 10 * 60 * 1000;
    auto grant = [&](const std::string& provider) {
        return DevGrant{provider, "lee@example.com", "http://localhost:9/cb", now + ten_minutes};
    };
    struct Case {
        std::string name, issued_for, redeemed_for;
        Millis redeemed_at;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"in time", "google", "google", now + 1000, true},
        {"at its expiry", "google", "google", now + ten_minutes, false},
        {"another provider's", "apple", "google", now + 1000, false},
    };
    for (auto& c : cases) {
        std::string secret = issuer.issue(grant(c.issued_for), now);
        auto got = other.redeem(secret, c.redeemed_for, c.redeemed_at);
        ASSERT_EQ(got.has_value(), c.accepted) << c.name;
        if (got) {
            EXPECT_EQ(got->email, "lee@example.com");
            EXPECT_EQ(got->redirect_uri, "http://localhost:9/cb");
        }
        // Taken either way: a second try never succeeds.
        EXPECT_FALSE(issuer.redeem(secret, c.issued_for, now + 1000)) << c.name;
    }
    EXPECT_FALSE(other.redeem("dev-google-unknown", "google", now));
    // Only hashes are stored, and expired grants go when the next one is issued.
    std::string kept = issuer.issue(grant("google"), now);
    EXPECT_FALSE(f.db->exists("SELECT 1 FROM dev_oauth_grants WHERE secret_hash = ?", kept));
    issuer.issue(grant("google"), now + 2 * ten_minutes);
    EXPECT_EQ(f.db->query_value<std::int64_t>("SELECT COUNT(*) FROM dev_oauth_grants"), 1);
}

}  // namespace
}  // namespace orvella::test
