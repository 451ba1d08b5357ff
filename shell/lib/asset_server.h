// Resolves a request path of the shell's scheme to an embedded file and its content type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "asset_table.h"

namespace orvella {

struct ServedAsset {
    const AssetRecord* record;
    std::string_view content_type;
};

// Percent-decodes byte-wise; invalid UTF-8 in the result is replaced with U+FFFD.
std::string percent_decode_path(std::string_view path);

// Tries "/P", "/P.html", "/P/index.html" and finally "/index.html"; nullptr only when even the
// entry page is missing.
const AssetRecord* resolve_asset(const AssetTable& table, std::string_view request_path);

std::string_view content_type_for(std::string_view path);

// Decompresses one record; nullopt when the stream is corrupt.
std::optional<std::string> decompress_asset(const AssetRecord& record);

}  // namespace orvella
