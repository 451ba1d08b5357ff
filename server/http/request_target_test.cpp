/*
 * Checks how parse_target decodes paths and queries, and which targets it flags as malformed.
 */
#include "http/request_target.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(HttpTransport, TargetsAreDecodedAndMalformedEscapesFlagged) {
    auto t = parse_target("/api/x%20y/?date=2024-01-02&q=a+b%26c&flag&=v");
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.path, "/api/x y/");
    EXPECT_EQ(t.query["date"], "2024-01-02");
    EXPECT_EQ(t.query["q"], "a b&c");
    EXPECT_EQ(t.query["flag"], "");
    // The later x wins; the empty piece between the two & is skipped, while "=v" has a value and
    // so stays under an empty key.
    EXPECT_EQ(parse_target("/a/?x=1&x=2&&=v").query,
              (std::unordered_map<std::string, std::string>{{"x", "2"}, {"", "v"}}));
    // Characters a browser leaves unescaped in a query keep their meaning.
    EXPECT_EQ(parse_target("/d/?redirect_uri=http://[::1]:7/cb|x").query["redirect_uri"],
              "http://[::1]:7/cb|x");
    // "/nul%00byte" does parse and is refused by the separate NUL check; the others already fail
    // in the parser.
    for (auto* bad : {"/bad%zz", "/nul%00byte", "relative", "/x/?q=%g0", ""})
        EXPECT_FALSE(parse_target(bad).ok) << bad;
}

}  // namespace
}  // namespace orvella
