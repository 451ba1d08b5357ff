/*
 * Builds UTF-8 text in two ways: by repairing a byte string and by encoding a single code point.
 */
#include "utf8.h"

#include <glib.h>

namespace orvella {

// Each pass copies the valid run, then consumes one more byte, so the loop must end. "a\xFFb"
// becomes a, U+FFFD, b, and a cut-off "\xE2\x82" gives two replacements, one per byte.
std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const gchar* end = nullptr;
        g_utf8_validate_len(bytes.data(), bytes.size(), &end);
        std::size_t valid = static_cast<std::size_t>(end - bytes.data());
        out.append(bytes.data(), valid);
        bytes.remove_prefix(valid);
        if (bytes.empty()) break;
        if (bytes.front() == '\0') {
            // GLib stops at NUL, which is valid UTF-8.
            out += '\0';
        } else {
            out += "\xEF\xBF\xBD";
        }
        bytes.remove_prefix(1);
    }
    return out;
}

// The caller must pass a valid code point, as surrogates and the upper limit are not checked.
// U+20AC takes the three-byte branch: E2, 82, AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace orvella
