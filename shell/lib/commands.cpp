/*
 * Turns a command name and a JSON argument value from the page into a call on the OAuth listener
 * or the CommandHost, with the outcome handed back through one reply callback. Branches that read
 * arguments check them first and answer a failed check themselves, so the code behind them sees
 * values of the right type. The two listener commands work on the shared OAuthState and wrap its
 * results here. The others move the reply into the host, which then owes the page its answer.
 */
#include "commands.h"

namespace orvella {

namespace {

// Each phrase carries its own article, so it fits straight after "expected a string, got ". The
// three number kinds share one phrase because the difference between them does not help the page.
std::string_view json_kind(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return "null";
        case boost::json::kind::bool_:
            return "a boolean";
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_:
            return "a number";
        case boost::json::kind::string:
            return "a string";
        case boost::json::kind::array:
            return "an array";
        case boost::json::kind::object:
            return "an object";
    }
    return "a value";
}

// Call this only after check_string_args has passed for the same key: the lookup and the
// conversions throw on a missing key or another type. The result is a copy, so it outlives args.
std::string string_arg(const boost::json::value& args, std::string_view key) {
    return std::string(args.as_object().at(key).as_string());
}

}  // namespace

// The object keeps insertion order, so code is written before redirect_uri when it is serialised.
boost::json::value to_json(const OAuthCallbackResult& result) {
    return boost::json::object{{"code", result.code}, {"redirect_uri", result.redirect_uri}};
}

Result<Unit> check_string_args(std::string_view command, const boost::json::value& args,
                               std::initializer_list<std::string_view> keys) {
    const boost::json::object* object = args.if_object();
    // With an empty key list anything passes, even a non-object. The loop below then has no turns,
    // so the null pointer is never followed.
    if (!object && keys.size() > 0) {
        return make_error(ErrorKind::InvalidArgs,
                          "invalid args for command `" + std::string(command) +
                              "`: expected an object, got " + std::string(json_kind(args)));
    }
    // Keys are checked in the order given and the first bad one decides the error. Keys in the
    // object that are not listed are ignored.
    for (std::string_view key : keys) {
        const std::string prefix =
            "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
        const boost::json::value* value = object->if_contains(key);
        // A null pointer means the key is absent. A key that holds JSON null is present and fails
        // the type check below with "got null".
        if (!value)
            return make_error(ErrorKind::InvalidArgs,
                              prefix + "missing required key " + std::string(key));
        if (!value->is_string())
            return make_error(ErrorKind::InvalidArgs,
                              prefix + "expected a string, got " + std::string(json_kind(*value)));
    }
    return Unit{};
}

// Names are compared exactly, so case matters. Every branch that answers early returns along with
// the reply, which keeps one call from being answered twice.
void CommandDispatcher::dispatch(std::string_view command, const boost::json::value& args,
                                 Reply reply) {
    if (command == "start_oauth_server") {
        // The arguments are not looked at here, so any JSON value will do.
        Result<std::uint16_t> port = start_oauth_server(m_oauth);
        reply(port ? CommandResult(boost::json::value(port.value()))
                   : CommandResult(port.failure()));
    } else if (command == "wait_for_oauth_callback") {
        Result<Unit> checked = check_string_args(command, args, {"state"});
        if (!checked) return reply(checked.failure());
        // The callback holds its own copy of reply, because the parameter is gone if the result
        // comes after dispatch has returned.
        wait_for_oauth_callback(m_oauth, string_arg(args, "state"),
                                [reply](Result<OAuthCallbackResult> result) {
                                    reply(result ? CommandResult(to_json(result.value()))
                                                 : CommandResult(result.failure()));
                                });
    } else if (command == "open_oauth_webview") {
        Result<Unit> checked =
            check_string_args(command, args, {"url", "redirectPrefix", "label", "title"});
        if (!checked) return reply(checked.failure());
        // The braces fill OAuthWebviewRequest in field order. All four fields are strings, so
        // swapping two would still compile.
        m_host.open_oauth_webview({string_arg(args, "url"), string_arg(args, "redirectPrefix"),
                                   string_arg(args, "label"), string_arg(args, "title")},
                                  std::move(reply));
    } else if (command == "open_url") {
        Result<Unit> checked = check_string_args(command, args, {"url"});
        if (!checked) return reply(checked.failure());
        m_host.open_url(string_arg(args, "url"), std::move(reply));
    } else if (command == "configure_away") {
        // Arguments that are not an object leave both pointers null and end in the same error as a
        // missing key.
        const boost::json::object* object = args.if_object();
        const boost::json::value* seconds =
            object ? object->if_contains("threshold_seconds") : nullptr;
        const boost::json::value* active = object ? object->if_contains("active") : nullptr;
        // A day at most: a longer threshold would never fire and is surely a mistake.
        if (!seconds || !seconds->is_int64() || seconds->as_int64() < 0 ||
            seconds->as_int64() > 86400 || !active || !active->is_bool())
            return reply(make_error(ErrorKind::InvalidArgs,
                                    "invalid args for command `configure_away`: expected "
                                    "threshold_seconds (0 to 86400) and active (a boolean)"));
        // The host counts in milliseconds: 300 seconds become 300000. The upper limit checked
        // above keeps the product at 86400000 or less, far from overflow.
        m_host.configure_away(seconds->as_int64() * 1000, active->as_bool(), std::move(reply));
    } else if (command == "configure_keys") {
        Result<Unit> checked = check_string_args(command, args, {"toggle", "show"});
        if (!checked) return reply(checked.failure());
        m_host.configure_keys(string_arg(args, "toggle"), string_arg(args, "show"),
                              std::move(reply));
    } else if (command == "set_tray") {
        Result<TrayState> state = parse_tray_state(args);
        if (!state) return reply(state.failure());
        m_host.set_tray(std::move(state.value()), std::move(reply));
    } else if (command == "answer_app_command") {
        Result<Unit> checked = check_string_args(command, args, {"id", "status", "message"});
        if (!checked) return reply(checked.failure());
        const std::string status = string_arg(args, "status");
        // Any other word is refused here, so the comparison with "ok" below yields false only for
        // "error". A status of "done" is an argument error, not a failed command.
        if (status != "ok" && status != "error")
            return reply(make_error(ErrorKind::InvalidArgs,
                                    "invalid args `status` for command `answer_app_command`: "
                                    "expected \"ok\" or \"error\""));
        m_host.answer_app_command(string_arg(args, "id"), status == "ok",
                                  string_arg(args, "message"), std::move(reply));
    } else {
        // An empty name ends up here too and gives "command  not found" with two spaces.
        reply(make_error(ErrorKind::UnknownCommand,
                         "command " + std::string(command) + " not found"));
    }
}

}  // namespace orvella
