// The wire format between the injected page shim and the shell, and the shim itself.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "result.h"

namespace orvella {

inline constexpr std::string_view kBridgeHandlerName = "orvella";

struct BridgeMessage {
    enum class Kind { Invoke, Window };
    Kind kind;
    std::string name;  // command or window operation
    boost::json::value args;
};

// A fresh random token per run; only the shim in the top frame of the shell's own pages knows it.
std::string make_bridge_token();

// Parses a message and checks its token; frames that never got the shim cannot pass.
Result<BridgeMessage> parse_bridge_message(std::string_view json, std::string_view token);

// The reply the shim unwraps into a resolved value or a rejection carrying the message and kind.
std::string bridge_reply(const Result<boost::json::value>& result);

std::string bridge_shim_source(std::string_view token);

// Script that delivers an event to the page's listeners.
std::string bridge_emit_script(std::string_view token, std::string_view event,
                               const boost::json::value& payload);

}  // namespace orvella
