/*
 * Opens web and mail addresses with the desktop's own programs. default_launchers lists the
 * commands to try in order, and open_with_launchers checks the address, appends it to each command
 * and runs them until one starts.
 */
#include "url_opener.h"

#include <glib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace orvella {

namespace {

// The environment variable may be unset, so the kernel's release text is checked too. An
// unreadable file leaves the text empty and the answer false.
bool running_under_wsl() {
    if (g_getenv("WSL_DISTRO_NAME")) return true;
    std::ifstream release("/proc/sys/kernel/osrelease");
    std::stringstream text;
    text << release.rdbuf();
    const std::string s = text.str();
    return s.find("microsoft") != std::string::npos || s.find("WSL") != std::string::npos;
}

}  // namespace

bool is_external_link(std::string_view uri) {
    return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:");
}

std::vector<Launcher> default_launchers() {
    std::vector<Launcher> launchers;
    // wslview knows no "--" (it would glue it onto the address); the address it gets has passed
    // is_external_link, so it begins with a scheme and never reads as an option.
    if (running_under_wsl()) launchers.push_back({"wslview"});
    // Not xdg-open: it refuses "--", and "gio open" is what it runs on most desktops anyway.
    launchers.push_back({"gio", "open", "--"});
    return launchers;
}

// Blocks until the launcher exits, so it belongs on a background thread. Each launcher needs at
// least a program name as its first element.
Result<Unit> open_with_launchers(const std::vector<Launcher>& launchers, const std::string& url) {
    if (!is_external_link(url))
        return make_error(
            ErrorKind::Refused,
            "Refused to open \"" + url + "\": only http, https and mailto addresses are opened");
    std::string last_error = "no URL opener configured";
    for (const Launcher& launcher : launchers) {
        std::vector<gchar*> argv;
        // The array only borrows the strings, which outlive the call. The address is an argument
        // of its own and no shell splits it.
        for (const std::string& arg : launcher) argv.push_back(const_cast<gchar*>(arg.c_str()));
        argv.push_back(const_cast<gchar*>(url.c_str()));
        argv.push_back(nullptr);

        GError* error = nullptr;
        gint wait_status = 0;
        if (!g_spawn_sync(
                nullptr, argv.data(), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                         G_SPAWN_STDERR_TO_DEV_NULL),
                nullptr, nullptr, nullptr, nullptr, &wait_status, &error)) {
            // The program could not be started, for example because it is not installed, so the
            // next one gets its turn.
            last_error = error->message;
            g_error_free(error);
            continue;
        }
        if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) return Unit{};
        std::string status = WIFEXITED(wait_status)
                                 ? "exit status " + std::to_string(WEXITSTATUS(wait_status))
                                 : "signal " + std::to_string(WTERMSIG(wait_status));
        // A launcher that ran but failed ends the search; later ones are not tried.
        return make_error(ErrorKind::System,
                          "Launcher \"" + launcher.front() + "\" failed with " + status);
    }
    return make_error(ErrorKind::System, last_error);
}

}  // namespace orvella
