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
        return DevGrant{provider, "lee@example.com", "http://localhost:9/cb", now + ten_minutes,
                        ""};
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
        auto got = other.redeem(secret, c.redeemed_for, "", c.redeemed_at);
        ASSERT_EQ(got.has_value(), c.accepted) << c.name;
        if (got) {
            EXPECT_EQ(got->email, "lee@example.com");
            EXPECT_EQ(got->redirect_uri, "http://localhost:9/cb");
        }
        // Taken either way: a second try never succeeds.
        EXPECT_FALSE(issuer.redeem(secret, c.issued_for, "", now + 1000)) << c.name;
    }
    EXPECT_FALSE(other.redeem("dev-google-unknown", "google", "", now));
    // Only hashes are stored, and expired grants go when the next one is issued.
    std::string kept = issuer.issue(grant("google"), now);
    EXPECT_FALSE(f.db->exists("SELECT 1 FROM dev_oauth_grants WHERE secret_hash = ?", kept));
    issuer.issue(grant("google"), now + 2 * ten_minutes);
    EXPECT_EQ(f.db->query_value<std::int64_t>("SELECT COUNT(*) FROM dev_oauth_grants"), 1);
}

TEST(DevOAuthGrants, ACodeRequestedWithAChallengeIsTakenOnlyWithItsVerifier) {
    // The example pair of RFC 7636, appendix B.
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    ASSERT_EQ(pkce_s256(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_TRUE(is_pkce_challenge(pkce_s256(verifier)));
    EXPECT_TRUE(is_pkce_verifier(verifier));
    for (std::string bad : {std::string(42, 'a'), std::string(129, 'a'), std::string(43, '+')})
        EXPECT_FALSE(is_pkce_verifier(bad)) << bad;

    DbFixture f;
    DevOAuth dev(*f.db);
    const Millis now = at("2025-03-10T08:00:00Z");
    DevGrant grant{"google", "lee@example.com", "http://localhost:21849", now + 60'000,
                   pkce_s256(verifier)};
    std::string code = dev.issue(grant, now);
    // Someone who got hold of the code but not the verifier gets nowhere, however often.
    for (std::string wrong : {std::string(), std::string(43, 'a'), verifier + "x"})
        EXPECT_FALSE(dev.redeem(code, "google", wrong, now)) << "verifier '" << wrong << "'";
    auto got = dev.redeem(code, "google", verifier, now);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->email, "lee@example.com");
    EXPECT_FALSE(dev.redeem(code, "google", verifier, now));  // once only

    // A code issued without a challenge is not taken with a verifier.
    grant.code_challenge.clear();
    std::string plain = dev.issue(grant, now);
    EXPECT_FALSE(dev.redeem(plain, "google", verifier, now));
    EXPECT_TRUE(dev.redeem(plain, "google", "", now));
}

}  // namespace
}  // namespace orvella::test
