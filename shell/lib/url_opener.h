// Hands an address to the desktop's URL opener, trying the known programs in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace orvella {

using Launcher = std::vector<std::string>;  // program and its leading arguments

// The one rule for what leaves the shell for the system's opener, from a page's command or a
// link: web and mail addresses only, never a file, a custom scheme or something like an option.
bool is_external_link(std::string_view uri);

// WSL's Windows-side opener first when running there, then GIO's, which ends its options at "--".
std::vector<Launcher> default_launchers();

// Refuses an address that is not an external link before anything starts. Otherwise the first
// launcher that starts decides: exit 0 is success, anything else an error naming it. Launchers
// that cannot be started are skipped; if none starts, the last start error is returned.
// Runs the program from an argument vector, never through a shell, and waits for it.
Result<Unit> open_with_launchers(const std::vector<Launcher>& launchers, const std::string& url);

inline Result<Unit> open_url_with_system(const std::string& url) {
    return open_with_launchers(default_launchers(), url);
}

}  // namespace orvella
