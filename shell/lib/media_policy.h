// Which pages may start sound without a user gesture: the pomodoro announces a phase end by itself.
#pragma once

#include <string_view>

namespace orvella {

// True only for a top-frame document of the shell's own origin in the main window; sign-in
// windows and other origins keep WebKit's default, which waits for a gesture.
bool autoplay_allowed(std::string_view window_label, std::string_view uri);

}  // namespace orvella
