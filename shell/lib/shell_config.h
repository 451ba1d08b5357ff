// The shell's fixed configuration: compiled in, nothing is read from files at run time.
#pragma once

#include <string_view>

namespace orvella {

#ifndef ORVELLA_APP_ID
#define ORVELLA_APP_ID "com.orvella.app"
#endif

struct ShellConfig {
    static constexpr std::string_view product_name = "Orvella";
    static constexpr std::string_view version = "2.1.0";
    // Names the per-user data directory; changing it between releases would orphan users' data.
    static constexpr std::string_view app_id = ORVELLA_APP_ID;
    static constexpr std::string_view entry_page = "index.html";
    // The page origin is scheme://host; the bridge answers only pages from it.
    static constexpr std::string_view scheme = "orvella";
    static constexpr std::string_view host = "localhost";
    static constexpr std::string_view origin = "orvella://localhost";

    struct MainWindow {
        static constexpr std::string_view label = "main";
        static constexpr std::string_view title = "Orvella";
        static constexpr int width = 1200;
        static constexpr int height = 800;
        static constexpr int min_width = 800;
        static constexpr int min_height = 600;
    };

    struct SignInWindow {
        static constexpr int width = 500;
        static constexpr int height = 700;
    };
};

}  // namespace orvella

namespace orvella {

// Windows whose pages may use the shell's operations; every other window gets none.
inline constexpr std::string_view kPagePermissionWindows[] = {"main", "apple-auth"};

constexpr bool page_permissions_allow(std::string_view label) {
    for (std::string_view allowed : kPagePermissionWindows)
        if (allowed == label) return true;
    return false;
}

}  // namespace orvella
