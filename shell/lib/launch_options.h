// What one start of `orvella` was asked to do, read from its arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace orvella {

// A command for the running instance: a key binding or a script runs `orvella --toggle`.
struct AppCommand {
    enum class Kind { Toggle, Switch, Stop, Show };
    Kind kind;
    std::string activity;  // Switch only
};

struct LaunchOptions {
    enum class Info { None, Version, Help };
    Info info = Info::None;
    bool automation = false;
    bool local_service = true;
    std::optional<AppCommand> command;
};

// Arguments without the program name. Fails with the text to print before the usage.
Result<LaunchOptions> parse_launch_options(const std::vector<std::string_view>& args);

// The page's name for a command it carries out; Show is the shell's own.
std::string_view command_name(AppCommand::Kind kind);

}  // namespace orvella
