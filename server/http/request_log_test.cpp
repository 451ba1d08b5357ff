/*
 * Checks which paths redact_path shortens and which it leaves alone.
 */
#include "http/request_log.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(HttpTransport, LoggedPathsHideMailedLinkTokens) {
    EXPECT_EQ(redact_path("/verify-email/abc123"), "/verify-email/<token>");
    EXPECT_EQ(redact_path("/reset-password/xyz"), "/reset-password/<token>");
    // The prefix must start the path, so this one passes unchanged.
    EXPECT_EQ(redact_path("/api/auth/verify-email/"), "/api/auth/verify-email/");
}

}  // namespace
}  // namespace orvella
