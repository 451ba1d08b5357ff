// Helpers for the browser's OAuth redirect: query lookup and decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvella {

// Decodes "+" and "%XX"; each escape yields the code point of its byte value, and a malformed
// escape vanishes together with the two characters it consumed.
std::string url_decode(std::string_view text);

// Reads a query parameter from the target of the request's first line; the name matches
// byte for byte, the value is decoded with url_decode.
std::optional<std::string> extract_query_param(std::string_view request, std::string_view name);

}  // namespace orvella
