/*
 * Counts and cuts UTF-8 text by skipping continuation bytes, whose top two bits are 10.
 */
#include "util/utf8.h"

namespace orvella {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if (!is_continuation(c)) ++n;
    return n;
}

std::string utf8_prefix(std::string_view text, std::size_t code_points) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(text[i])) continue;
        // Cuts where the next character starts: "aéb" with a limit of 2 keeps three bytes.
        if (seen == code_points) return std::string(text.substr(0, i));
        ++seen;
    }
    return std::string(text);
}

}  // namespace orvella
