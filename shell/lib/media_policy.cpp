/*
 * After the window label, checks that the origin ends the URI or is followed by a slash, excluding
 * longer host names.
 */
#include "media_policy.h"

#include "shell_config.h"

namespace orvella {

bool autoplay_allowed(std::string_view window_label, std::string_view uri) {
    if (window_label != ShellConfig::MainWindow::label) return false;
    const std::string_view origin = ShellConfig::origin;
    return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

}  // namespace orvella
