// Serves the shell's own scheme from the embedded AssetTable.
#pragma once

#include <webkit2/webkit2.h>

#include "asset_table.h"

namespace orvella {

void register_asset_scheme(WebKitWebContext* context, const AssetTable& table);

}  // namespace orvella
