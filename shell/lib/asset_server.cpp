/*
 * Maps a request path to an embedded record, names its content type and unpacks its bytes.
 * resolve_asset decodes the path and then tries a fixed list of keys in the table, ending with the
 * entry page. The caller passes the record it gets to content_type_for, by the record's own path,
 * and to decompress_asset.
 */
#include "asset_server.h"

#include <brotli/decode.h>
#include <glib.h>

#include <array>
#include <utility>

#include "shell_config.h"
#include "utf8.h"

namespace orvella {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A miss is logged only at debug level, since one request may miss several candidates before it
// finds a match.
const AssetRecord* lookup(const AssetTable& table, const std::string& key) {
    const AssetRecord* record = table.find(key);
    if (!record) g_debug("asset miss: %s", key.c_str());
    return record;
}

}  // namespace

std::string percent_decode_path(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both digits must lie inside the path. A "%" that is cut short or followed by non-hex
        // characters is copied as it is, so "/100%" stays the same.
        if (path[i] == '%' && i + 2 < path.size()) {
            int hi = hex_value(path[i + 1]);
            int lo = hex_value(path[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // For "%2F" this gives 2 * 16 + 15 = 47, the code of "/".
                bytes += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        bytes += path[i];
    }
    // UTF-8 is checked once all bytes are collected, because one character can span several
    // escapes, as "%C3%A9" does for "é".
    return utf8_lossy(bytes);
}

const AssetRecord* resolve_asset(const AssetTable& table, std::string_view request_path) {
    std::string_view p = request_path;
    // Exactly one trailing slash goes, and before decoding: "/track/" finds "/track.html", while
    // "/track//" keeps a slash and falls through to the entry page.
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    std::string decoded = percent_decode_path(p);
    std::string_view rest = decoded;
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    const std::string entry(ShellConfig::entry_page);
    std::string name = rest.empty() ? entry : std::string(rest);

    // The order decides which file wins: an exact name comes before a page name, and that before a
    // directory index. The last key answers paths that have no file of their own, such as
    // "/verify-email/abc123".
    const std::string candidates[] = {"/" + name, "/" + name + ".html", "/" + name + "/index.html",
                                      "/" + entry};
    for (const std::string& key : candidates) {
        if (const AssetRecord* record = lookup(table, key)) return record;
    }
    return nullptr;
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".txt", "text/plain"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".mp3", "audio/mpeg"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
    }};
    // Only the part after the last slash is searched for a dot, so "/dir.v2/file" has no
    // extension.
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string_view ext = name.substr(dot);
        for (const auto& [suffix, type] : types) {
            if (g_ascii_strcasecmp(std::string(ext).c_str(), std::string(suffix).c_str()) == 0)
                return type;
        }
    }
    return "application/octet-stream";
}

std::optional<std::string> decompress_asset(const AssetRecord& record) {
    std::string out(record.original_size, '\0');
    std::size_t decoded_size = out.size();
    BrotliDecoderResult r =
        BrotliDecoderDecompress(record.compressed_size, record.data, &decoded_size,
                                reinterpret_cast<std::uint8_t*>(out.data()));
    // Output shorter than the recorded size counts as corrupt too, so a caller does not get a body
    // padded with zero bytes.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != record.original_size)
        return std::nullopt;
    return out;
}

}  // namespace orvella
