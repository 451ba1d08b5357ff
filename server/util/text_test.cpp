/*
 * Checks parse_int against a table of accepted and refused texts.
 */
#include "util/text.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(Text, WholeNumbersAreReadStrictly) {
    // INT64_MAX and its successor pin the overflow limit; signs, spaces and prefixes pin what must
    // be refused.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},  // one past the largest
        {"", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"-", std::nullopt},
    };
    // Printing the text tells which row failed, as all share one check.
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_int(text), expected) << text;
}

}  // namespace
}  // namespace orvella
