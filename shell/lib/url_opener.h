// Hands an address to the desktop's URL opener, trying the known programs in order.
#pragma once

#include <string>
#include <vector>

#include "result.h"

namespace orvella {

using Launcher = std::vector<std::string>;  // program and its leading arguments

// WSL's Windows-side opener first when running there, then the desktop openers.
std::vector<Launcher> default_launchers();

// The first launcher that starts decides: exit 0 is success, anything else an error naming it.
// Launchers that cannot be started are skipped; if none starts, the last start error is returned.
// Runs the program from an argument vector, never through a shell, and waits for it.
Result<Unit> open_with_launchers(const std::vector<Launcher>& launchers, const std::string& url);

inline Result<Unit> open_url_with_system(const std::string& url) {
    return open_with_launchers(default_launchers(), url);
}

}  // namespace orvella
