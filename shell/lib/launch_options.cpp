/*
 * Turns the program's arguments into LaunchOptions, reading from left to right and stopping at the
 * first error. Flags only set fields, while commands go through set_command(), which lets one
 * through per start.
 */
#include "launch_options.h"

namespace orvella {

namespace {

// Even the same command twice is refused. The message names the later argument, the one that did
// not fit.
Result<Unit> set_command(LaunchOptions& options, AppCommand command, std::string_view arg) {
    if (options.command)
        return make_error(
            "only one of --toggle, --switch, --stop and --show may be given, not also \"" +
            std::string(arg) + "\"");
    options.command = std::move(command);
    return Unit{};
}

// Text of only spaces and tabs gives an empty string. For "  Deep work " first is 2 and last is
// 10, so 9 characters are kept.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

Result<LaunchOptions> parse_launch_options(const std::vector<std::string_view>& args) {
    LaunchOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Starts as success, so that arguments without a command pass the check at the end of the
        // loop.
        Result<Unit> set = Unit{};
        if (arg == "--automation") {
            options.automation = true;
        } else if (arg == "--no-local-service") {
            options.local_service = false;
        } else if (arg == "--version") {
            // The last of --version and --help wins, and arguments after them are still checked.
            options.info = LaunchOptions::Info::Version;
        } else if (arg == "--help" || arg == "-h") {
            options.info = LaunchOptions::Info::Help;
        } else if (arg == "--toggle") {
            set = set_command(options, {AppCommand::Kind::Toggle, {}}, arg);
        } else if (arg == "--stop") {
            set = set_command(options, {AppCommand::Kind::Stop, {}}, arg);
        } else if (arg == "--show") {
            set = set_command(options, {AppCommand::Kind::Show, {}}, arg);
        } else if (arg == "--switch" || arg.starts_with("--switch=")) {
            std::string name;
            if (arg == "--switch") {
                if (i + 1 >= args.size()) return make_error("--switch needs an activity name");
                // Takes the next argument whatever it looks like and moves i past it, so it is not
                // read again as an option.
                name = trimmed(args[++i]);
            } else {
                name = trimmed(arg.substr(std::string_view("--switch=").size()));
            }
            if (name.empty()) return make_error("--switch needs an activity name");
            set = set_command(options, {AppCommand::Kind::Switch, std::move(name)}, arg);
        } else {
            return make_error("unknown argument \"" + std::string(arg) + "\"");
        }
        if (!set) return make_error(set.error());
    }
    return options;
}

std::string_view command_name(AppCommand::Kind kind) {
    switch (kind) {
        case AppCommand::Kind::Toggle:
            return "toggle";
        case AppCommand::Kind::Switch:
            return "switch";
        case AppCommand::Kind::Stop:
            return "stop";
        case AppCommand::Kind::Show:
            return "show";
    }
    // Reached only by a value outside the enum.
    return "";
}

}  // namespace orvella
