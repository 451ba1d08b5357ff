// Reading numbers from text and escaping text for HTML: the one place the service does either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

// A whole decimal number: an optional '-' and digits, nothing else; nullopt when it does not fit.
std::optional<std::int64_t> parse_int(std::string_view text);

// Text safe inside HTML elements and quoted attribute values.
std::string html_escape(std::string_view text);

}  // namespace orvella
