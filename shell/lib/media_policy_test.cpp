/*
 * Runs autoplay_allowed over pairs of window label and URI and prints the pair when the answer
 * differs from the expected one.
 */
#include "media_policy.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(MediaPolicy, AllowsAutoplayOnlyForTheShellsOwnPagesInTheMainWindow) {
    struct Case {
        std::string_view label;
        std::string_view uri;
        bool allowed;
    };
    // The two look-alike hosts begin with the full origin and fail only on the next character, "."
    // or "x". The last two rows fail on the label alone.
    const Case cases[] = {
        {"main", "orvella://localhost/", true},
        {"main", "orvella://localhost", true},
        {"main", "orvella://localhost/track?x=1", true},
        {"main", "orvella://localhost.evil.example/", false},
        {"main", "orvella://localhostx/", false},
        {"main", "https://example.com/", false},
        {"main", "http://127.0.0.1:8000/", false},
        {"main", "", false},
        {"apple-auth", "orvella://localhost/", false},
        {"sign-in", "orvella://localhost/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(autoplay_allowed(c.label, c.uri), c.allowed) << c.label << " " << c.uri;
    }
}

}  // namespace
}  // namespace orvella
