/*
 * Checks that utf8_length and utf8_prefix work in code points, not bytes: "été" takes five bytes
 * yet counts 3, and cutting it at 2 keeps "ét". A cut past the end returns the whole text.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(Utf8, CountsAndCutsWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t length;
        std::size_t cut;
        std::string prefix;
    };
    const Case cases[] = {
        {"", 0, 3, ""},      {"abc", 3, 2, "ab"}, {"été", 3, 2, "ét"}, {"日本語", 3, 1, "日"},
        {"a😀b", 3, 2, "a😀"}, {"😀😀", 2, 5, "😀😀"},  {"éé", 2, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_length(c.text), c.length) << c.text;
        EXPECT_EQ(utf8_prefix(c.text, c.cut), c.prefix) << c.text;
    }
}

}  // namespace
}  // namespace orvella
