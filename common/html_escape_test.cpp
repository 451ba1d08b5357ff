/*
 * Compares html_escape with whole expected outputs, so a missed escape and an unwanted change both
 * fail.
 */
#include "html_escape.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(HtmlEscape, WritesTheFiveMarkupCharactersAsReferences) {
    // The last pair gives its length because a view made from the pointer alone would end at the
    // zero byte, leaving just the a.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"access_denied", "access_denied"},
        {"&", "&amp;"},
        {"&amp;", "&amp;amp;"},  // already escaped text is escaped again, not trusted
        {"<script>alert('x' & \"y\")</script>",
         "&lt;script&gt;alert(&#39;x&#39; &amp; &quot;y&quot;)&lt;/script&gt;"},
        {R"(<a href="x">Tom & Jerry's</a>)",
         "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},  // UTF-8 passes through whole
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(html_escape(text), expected) << text;
}

}  // namespace
}  // namespace orvella
