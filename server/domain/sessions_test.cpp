#include "domain/sessions.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace orvella {
namespace {

struct Sessions : ::testing::Test, test::DbFixture {
    TokenSettings settings{"a-test-secret-that-is-long-enough-for-hs256", 60, 30};
    std::int64_t user = add_user("a@example.com");
    Millis now = test::at("2024-06-10T10:00:00Z");
};

TEST_F(Sessions, RefreshRotatesAndAReusedTokenEndsTheSession) {
    auto first = open_session(*db, settings, user, now);
    ASSERT_TRUE(authenticate_access(*db, settings, first.access, now));
    auto second = refresh_session(*db, settings, first.refresh, now + 1000);
    ASSERT_TRUE(second);
    EXPECT_NE(second->refresh, first.refresh);
    // A second window presenting the replaced token within a minute is not an attack.
    auto again = refresh_session(*db, settings, first.refresh, now + 2000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->refresh, second->refresh);
    // Much later the replaced token is a stolen copy: the whole session ends.
    EXPECT_FALSE(refresh_session(*db, settings, first.refresh, now + 5 * 60 * 1000));
    EXPECT_FALSE(authenticate_access(*db, settings, second->access, now + 5 * 60 * 1000));
}

TEST_F(Sessions, TwoWindowsRefreshingAtOnceBothKeepTheSession) {
    auto first = open_session(*db, settings, user, now);
    auto a = refresh_session(*db, settings, first.refresh, now + 1000);
    auto b = refresh_session(*db, settings, first.refresh, now + 1500);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->refresh, b->refresh);
    EXPECT_TRUE(authenticate_access(*db, settings, b->access, now + 1500));
    // Much later either window rotates on with the token it holds.
    auto later = refresh_session(*db, settings, a->refresh, now + 30 * 60 * 1000);
    ASSERT_TRUE(later);
    EXPECT_TRUE(authenticate_access(*db, settings, later->access, now + 30 * 60 * 1000));
    // The rotated-away token is still a stolen copy when it comes back late.
    EXPECT_FALSE(refresh_session(*db, settings, b->refresh, now + 40 * 60 * 1000));
    EXPECT_FALSE(authenticate_access(*db, settings, later->access, now + 40 * 60 * 1000));
}

TEST_F(Sessions, TokensAreRefusedWhenExpiredForgedOfTheWrongKindOrRevoked) {
    auto pair = open_session(*db, settings, user, now);
    EXPECT_FALSE(authenticate_access(*db, settings, pair.access, now + 61 * 60 * 1000));  // expired
    EXPECT_FALSE(authenticate_access(*db, settings, pair.refresh, now));  // refresh used as access
    EXPECT_FALSE(refresh_session(*db, settings, pair.access, now));       // and the reverse
    TokenSettings other = settings;
    other.secret = "another-secret-another-secret-another-secret";
    EXPECT_FALSE(authenticate_access(*db, other, pair.access, now));
    std::string tampered = pair.access;
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(authenticate_access(*db, settings, tampered, now));
    for (auto* junk : {"", "a.b", "a.b.c.d", "....", "eyJ.eyJ.sig"})
        EXPECT_FALSE(authenticate_access(*db, settings, junk, now));

    auto other_device = open_session(*db, settings, user, now);
    auto who = authenticate_access(*db, settings, pair.access, now);
    ASSERT_TRUE(who);
    revoke_session(*db, who->session_id);  // logout of one device
    EXPECT_FALSE(authenticate_access(*db, settings, pair.access, now));
    EXPECT_FALSE(refresh_session(*db, settings, pair.refresh, now));
    EXPECT_TRUE(authenticate_access(*db, settings, other_device.access, now));
    revoke_all_sessions(*db, user);
    EXPECT_FALSE(authenticate_access(*db, settings, other_device.access, now));
}

}  // namespace
}  // namespace orvella
