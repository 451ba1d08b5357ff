// Reading numbers from text and escaping text for HTML (the escape is shared with the shell): the
// one place the service does either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html_escape.h"

namespace orvella {

// A whole decimal number: an optional '-' and digits, nothing else; nullopt when it does not fit.
std::optional<std::int64_t> parse_int(std::string_view text);

}  // namespace orvella
