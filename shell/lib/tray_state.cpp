/*
 * Turns the page's JSON into a TrayState, or an InvalidArgs error at the first rule it breaks, and
 * does the minute arithmetic for the shown running time.
 */
#include "tray_state.h"

#include <cstdio>

namespace orvella {

namespace {

Error bad(const std::string& what) {
    return make_error(ErrorKind::InvalidArgs, "invalid args for command `set_tray`: " + what);
}

}  // namespace

Result<TrayState> parse_tray_state(const boost::json::value& args) {
    const boost::json::object* object = args.if_object();
    if (!object) return bad("expected an object");
    TrayState state;
    const boost::json::value* signed_in = object->if_contains("signed_in");
    if (!signed_in || !signed_in->is_bool()) return bad("signed_in must be a boolean");
    state.signed_in = signed_in->as_bool();
    const boost::json::value* running = object->if_contains("running");
    // A missing "running" and a null one both mean that nothing runs.
    if (running && !running->is_null()) {
        const boost::json::object* r = running->if_object();
        const boost::json::value* name = r ? r->if_contains("name") : nullptr;
        const boost::json::value* start = r ? r->if_contains("start_ms") : nullptr;
        // Only a JSON integer passes: 1700000000000 is accepted, while 1700000000000.0 is read as
        // a double and refused.
        if (!name || !name->is_string() || !start || !start->is_int64())
            return bad("running needs a name and start_ms");
        state.running = TrayState::Running{std::string(name->as_string()), start->as_int64()};
    }
    const boost::json::value* choices = object->if_contains("choices");
    if (!choices || !choices->is_array()) return bad("choices must be an array of names");
    for (const boost::json::value& choice : choices->as_array()) {
        if (!choice.is_string()) return bad("choices must be an array of names");
        // Names past the limit are dropped but still checked, so a number in ninth place fails the
        // whole state.
        if (state.choices.size() < kTrayChoices) state.choices.emplace_back(choice.as_string());
    }
    return state;
}

std::string tray_elapsed(std::int64_t elapsed_ms) {
    // A start in the future counts as zero. 3930000 ms is 65 full minutes, shown as "1:05".
    const std::int64_t minutes = elapsed_ms > 0 ? elapsed_ms / 60000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return text;
}

std::int64_t until_next_minute(std::int64_t elapsed_ms) {
    if (elapsed_ms < 0) return -elapsed_ms;
    // The result lies between 1 and 60000. An exact minute gives 60000, not 0, so a timer set from
    // it does not fire again at once.
    return 60000 - elapsed_ms % 60000;
}

}  // namespace orvella
