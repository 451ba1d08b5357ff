/*
 * Finds one parameter in the first line of a request and percent-decodes its value.
 * extract_query_param isolates the request target, walks its "&"-separated pieces and hands the
 * first match to url_decode. Both run their input through utf8_lossy before code_points, since the
 * GLib calls there assume valid UTF-8. Working in code points lets an escape consume whole
 * characters and lets multi-byte white space end a piece. No state is kept between calls.
 */
#include "query_params.h"

#include <glib.h>

#include <vector>

#include "utf8.h"

namespace orvella {

namespace {

// Splits valid UTF-8 into code points with their byte spans.
struct CodePoint {
    char32_t value;
    std::string_view bytes;
};

// `text` must be valid UTF-8 and outlive the result.
std::vector<CodePoint> code_points(const std::string& text) {
    std::vector<CodePoint> out;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const char* next = g_utf8_next_char(p);
        out.push_back({static_cast<char32_t>(g_utf8_get_char(p)),
                       std::string_view(p, static_cast<std::size_t>(next - p))});
        p = next;
    }
    return out;
}

int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Reads one or two hex digits, optionally after a single "+", as a byte value.
std::optional<int> parse_hex_byte(const std::vector<char32_t>& chars) {
    std::size_t i = 0;
    if (i < chars.size() && chars[i] == '+') ++i;
    // Covers an empty escape, from a "%" that ends the text, and a lone "+": neither has a digit
    // to read.
    if (i == chars.size()) return std::nullopt;
    int value = 0;
    for (; i < chars.size(); ++i) {
        int d = hex_digit(chars[i]);
        if (d < 0) return std::nullopt;
        // For "2f" this gives 2, then 2 * 16 + 15 = 47, which is "/". url_decode passes at most
        // two characters, so the value stays within 255.
        value = value * 16 + d;
    }
    return value;
}

bool is_unicode_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view first_piece(std::string_view s, char sep) {
    std::size_t at = s.find(sep);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

}  // namespace

std::string url_decode(std::string_view text) {
    // Kept in a named local because the spans in `chars` point into it until the loop ends.
    const std::string valid = utf8_lossy(text);
    std::vector<CodePoint> chars = code_points(valid);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i].value;
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            std::vector<char32_t> escape;
            // Advancing `i` here makes the outer loop skip the consumed characters even when
            // parsing fails: "%%41" consumes "%4", adds nothing and goes on with "1".
            for (std::size_t k = 1; k <= 2 && i + 1 < chars.size(); ++k)
                escape.push_back(chars[++i].value);
            if (std::optional<int> byte = parse_hex_byte(escape))
                append_utf8(out, static_cast<char32_t>(*byte));
        } else {
            out += chars[i].bytes;
        }
    }
    return out;
}

std::optional<std::string> extract_query_param(std::string_view request, std::string_view name) {
    std::string_view line = first_piece(request, '\n');
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return std::nullopt;

    // The target is the second piece between runs of white space.
    const std::string valid_line = utf8_lossy(line);
    std::vector<CodePoint> chars = code_points(valid_line);
    std::vector<std::string> pieces;
    std::string current;
    for (const CodePoint& cp : chars) {
        if (is_unicode_space(cp.value)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // is built.
            current.clear();
            if (pieces.size() >= 2) break;
        } else {
            current += cp.bytes;
        }
    }
    // Takes a piece that runs to the end of the line, as the target does in "GET /?code=1".
    if (!current.empty() && pieces.size() < 2) pieces.push_back(std::move(current));
    if (pieces.size() < 2) return std::nullopt;

    std::string_view target = pieces[1];
    std::size_t question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = first_piece(target.substr(question + 1), '?');

    while (true) {
        std::size_t amp = query.find('&');
        // Without a further "&", `amp` is npos and the piece is the rest of the query.
        std::string_view piece = query.substr(0, amp);
        std::size_t eq = piece.find('=');
        // The first piece with "=" and this name wins; an empty value is returned as "", not as
        // nullopt.
        if (eq != std::string_view::npos && piece.substr(0, eq) == name)
            return url_decode(first_piece(piece.substr(eq + 1), '='));
        // After a trailing "&" the query is empty, so its one empty piece matches nothing and the
        // loop ends here.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace orvella
