/*
 * Turns a user's JSON record into stored text and back, checking it on the way in and falling back
 * to an inactive record on the way out.
 */
#include "domain/pomodoro.h"

#include <boost/json.hpp>

#include "domain/accounts_store.h"
#include "util/error.h"

namespace orvella {

namespace {
constexpr std::size_t kStateLimit = 16 * 1024;
}

boost::json::object load_pomodoro_state(Db& db, std::int64_t user_id) {
    boost::json::object out{{"active", false}};
    if (auto text = pomodoro_state_text(db, user_id)) {
        boost::system::error_code ec;
        auto v = boost::json::parse(*text, ec);
        // Text that fails to parse, or holds JSON other than an object, leaves the inactive
        // default in place.
        if (!ec && v.is_object()) out = std::move(v.as_object());
    }
    return out;
}

boost::json::object save_pomodoro_state(Db& db, std::int64_t user_id,
                                        const boost::json::value& state, Millis now) {
    if (!state.is_object()) throw invalid("state must be an object");
    auto& o = state.as_object();
    auto* active = o.if_contains("active");
    if (!active || !active->is_bool()) throw invalid("state.active must be a boolean");
    boost::json::object stored = active->as_bool() ? o : boost::json::object{{"active", false}};
    std::string text = boost::json::serialize(stored);
    // Counts serialized bytes after an inactive record has been reduced, so its dropped fields
    // don't matter; exactly 16384 bytes still pass.
    if (text.size() > kStateLimit) throw invalid("state is too large");
    store_pomodoro_state_text(db, user_id, text, now);
    return stored;
}

}  // namespace orvella
