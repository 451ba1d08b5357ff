// What the tray shows, as the page sends it: the running activity and the activities to switch to.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace orvella {

inline constexpr std::size_t kTrayChoices = 8;

struct TrayState {
    struct Running {
        std::string name;
        std::int64_t start_ms;
    };
    bool signed_in = false;  // signed out (or not told yet): the menu shows only Show/Hide/Quit
    std::optional<Running> running;
    std::vector<std::string> choices;  // at most kTrayChoices, the page's order
};

// {"signed_in": bool, "running": {"name", "start_ms"} | null, "choices": [name, ...]}; extra
// choices are dropped.
Result<TrayState> parse_tray_state(const boost::json::value& args);

// "1:05" for an hour and five minutes: the tray never shows seconds.
std::string tray_elapsed(std::int64_t elapsed_ms);

// Milliseconds until the shown running time next changes.
std::int64_t until_next_minute(std::int64_t elapsed_ms);

}  // namespace orvella
