/*
 * Turns decimal text into a 64-bit integer.
 */
#include "util/text.h"

#include <charconv>

namespace orvella {

std::optional<std::int64_t> parse_int(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Reading must reach the end: "1.0" stops at the dot and is refused.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace orvella
