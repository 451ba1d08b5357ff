// The page's native commands: argument checks, then the command on its thread.
#pragma once

#include <boost/json.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "oauth_listener.h"
#include "result.h"
#include "tray_state.h"

namespace orvella {

using CommandResult = Result<boost::json::value>;
using Reply = std::function<void(CommandResult)>;

struct OAuthWebviewRequest {
    std::string url;
    std::string redirect_prefix;
    std::string label;
    std::string title;
};

// What the commands need from the windowing side. `reply` may be called from any thread.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual void open_oauth_webview(OAuthWebviewRequest request, Reply reply) = 0;
    virtual void open_url(std::string url, Reply reply) = 0;
    // Away detection: the threshold (0 = off) and whether an activity runs; answers the source.
    virtual void configure_away(std::int64_t threshold_ms, bool active, Reply reply) {
        (void)threshold_ms, (void)active;
        reply(boost::json::value(boost::json::object{{"source", nullptr}}));
    }
    // Global keys for "toggle" and "show" (GTK accelerators, "" for none); answers what holds.
    virtual void configure_keys(std::string toggle, std::string show, Reply reply) {
        (void)toggle, (void)show;
        reply(boost::json::value(boost::json::object{{"mode", "none"}}));
    }
    // What the tray menu shows; without a tray it is dropped.
    virtual void set_tray(TrayState state, Reply reply) {
        (void)state;
        reply(boost::json::value(nullptr));
    }
    // The page's answer to a command for the running instance (`orvella --toggle`).
    virtual void answer_app_command(std::string id, bool ok, std::string message, Reply reply) {
        (void)id, (void)ok, (void)message;
        reply(make_error(ErrorKind::NotRunning,
                         "no command of the running instance waits for an answer"));
    }
};

// Checks that `args` is an object holding every named key as a string; returns the error text
// the page receives otherwise.
Result<Unit> check_string_args(std::string_view command, const boost::json::value& args,
                               std::initializer_list<std::string_view> keys);

class CommandDispatcher {
public:
    CommandDispatcher(OAuthState& oauth, CommandHost& host) : m_oauth(oauth), m_host(host) {}

    // Unknown commands and bad arguments are answered at once, before anything runs.
    void dispatch(std::string_view command, const boost::json::value& args, Reply reply);

private:
    OAuthState& m_oauth;
    CommandHost& m_host;
};

boost::json::value to_json(const OAuthCallbackResult& result);

}  // namespace orvella
