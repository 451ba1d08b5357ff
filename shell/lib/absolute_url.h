// Checks that the sign-in window is given an absolute address before any window exists.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace orvella {

// The address re-serialised, or the parser's error text ("relative URL without a base").
Result<std::string> parse_absolute_url(std::string_view url);

}  // namespace orvella
