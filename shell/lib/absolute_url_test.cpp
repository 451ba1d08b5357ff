/*
 * Feeds parse_absolute_url a table of addresses, where one column holds either the expected
 * address or the expected error text, depending on ok. The first case also shows that the escapes
 * in redirect_uri survive the round trip.
 */
#include "absolute_url.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(AbsoluteUrl, AcceptsAbsoluteAddressesOnly) {
    struct Case {
        const char* input;
        bool ok;
        const char* expected;  // serialised address or error text
    } cases[] = {
        {"https://appleid.apple.com/auth/authorize?client_id=x&redirect_uri=https%3A%2F%2Fa.b%2Fcb",
         true,
         "https://appleid.apple.com/auth/"
         "authorize?client_id=x&redirect_uri=https%3A%2F%2Fa.b%2Fcb"},
        {"http://127.0.0.1:8000/dev/oauth/apple/authorize", true,
         "http://127.0.0.1:8000/dev/oauth/apple/authorize"},
        {"appleid.apple.com/auth/authorize", false, "relative URL without a base"},
        {"/auth/authorize", false, "relative URL without a base"},
        {"", false, "relative URL without a base"},
        {"https://", false, "empty host"},
    };
    for (const Case& c : cases) {
        Result<std::string> r = parse_absolute_url(c.input);
        EXPECT_EQ(r.ok(), c.ok) << c.input;
        // The conditional reads value() only on success and error() only on failure, so both kinds
        // of case share one comparison.
        EXPECT_EQ(r.ok() ? r.value() : r.error(), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace orvella
