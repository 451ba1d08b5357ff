// The decoded path and query of a request target.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace orvella {

struct Target {
    std::string path;
    std::unordered_map<std::string, std::string> query;
    bool ok = true;
};
// The decoded path and query of an origin-form request target; `ok` is false when the target is
// malformed (bad escapes, not starting with "/", a NUL in the path).
Target parse_target(std::string_view target);

}  // namespace orvella
