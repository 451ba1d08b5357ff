/*
 * Answers one text message from a user's live socket with the frames to send back on it. The text
 * must be a JSON object with a string "type", which selects the branch; malformed or unknown
 * messages get an error frame instead of an exception. Database work runs under app.lock, and a
 * saved pomodoro state goes out through the hub rather than as a reply.
 */
#include "ws/live_messages.h"

#include <boost/json.hpp>
#include <iostream>

#include "domain/accounts.h"
#include "domain/entries.h"
#include "domain/pomodoro.h"
#include "http/entries_json.h"
#include "util/error.h"
#include "util/utf8.h"

namespace orvella {

namespace {

boost::json::object error_frame(const std::string& message) {
    return boost::json::object{{"type", "error"}, {"message", message}};
}

}  // namespace

std::vector<boost::json::object> handle_live_message(App& app, const AuthUser& user,
                                                     std::string_view text) {
    boost::system::error_code ec;
    boost::json::parse_options opts;
    // Bounds the nesting a message may have; deeper input is reported through ec like any other
    // parse error.
    opts.max_depth = 32;
    auto v = boost::json::parse(text, ec, {}, opts);
    if (ec || !v.is_object()) return {error_frame("Invalid message format")};
    auto& msg = v.as_object();
    auto* type_v = msg.if_contains("type");
    if (!type_v || !type_v->is_string()) return {error_frame("Message type is required")};
    std::string type(type_v->as_string());

    // Answered before the lock and the database are touched.
    if (type == "ping") return {{{"type", "pong"}}};
    try {
        if (type == "get_current_state") {
            std::lock_guard lock(app.lock);
            Millis now = app.clock.now();
            auto entry = running_entry(app.db, user.id);
            boost::json::object out{{"type", "current_state"}};
            // The profile's zone may have changed since the socket opened.
            auto profile = find_user(app.db, user.id);
            // Falls back to the zone held in the session's user when no profile is found.
            std::string zone = profile ? profile->timezone : user.timezone;
            out["entry"] = entry ? boost::json::value(entry_json(*entry, zone, now)) : nullptr;
            return {out};
        }
        if (type == "get_pomodoro_state") {
            std::lock_guard lock(app.lock);
            return {{{"type", "pomodoro_state"}, {"state", load_pomodoro_state(app.db, user.id)}}};
        }
        if (type == "update_pomodoro_state") {
            auto* state = msg.if_contains("state");
            if (!state) return {error_frame("state is required")};
            boost::json::object stored;
            {
                // The inner block ends the lock before the broadcast below.
                std::lock_guard lock(app.lock);
                stored = save_pomodoro_state(app.db, user.id, *state, app.clock.now());
            }
            // Sends the state that the save returned, not the one received; the empty list then
            // means no direct answer.
            app.hub.broadcast(user.id, {{"type", "pomodoro_state_changed"}, {"state", stored}});
            return {};
        }
    } catch (const ServiceError& e) {
        return {error_frame(e.what())};
    } catch (const std::exception& e) {
        // The details go to the log alone, while a ServiceError's text above is passed to the
        // client.
        std::clog << "live message " << type << " failed: " << e.what() << std::endl;
        return {error_frame("Internal error")};
    }
    // The type is the client's own text, so the echo is cut to 64 characters.
    return {error_frame("Unknown message type: " + utf8_prefix(type, 64))};
}

}  // namespace orvella
