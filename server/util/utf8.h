// Lengths and cuts of UTF-8 text in code points, as the limits users read are meant ("200
// characters"), never in bytes: a cut never splits a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvella {

// Code points in valid UTF-8 text (continuation bytes are not counted).
std::size_t utf8_length(std::string_view text);
// At most `code_points` characters from the start of the text.
std::string utf8_prefix(std::string_view text, std::size_t code_points);

}  // namespace orvella
