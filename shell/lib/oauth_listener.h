// The loopback listener that receives the browser's OAuth redirect, one request per sign-in.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "result.h"

namespace orvella {

inline constexpr std::uint16_t kOAuthPort = 21849;

struct OAuthCallbackResult {
    std::string code;
    std::string redirect_uri;
};

// Holds at most one listening socket between start_oauth_server and the wait that takes it.
class OAuthState {
public:
    explicit OAuthState(std::uint16_t port = kOAuthPort) : m_port(port) {}
    ~OAuthState();
    OAuthState(const OAuthState&) = delete;
    OAuthState& operator=(const OAuthState&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    friend Result<std::uint16_t> start_oauth_server(OAuthState&);
    friend Result<int> take_oauth_listener(OAuthState&);

    std::mutex m_mutex;
    int m_listener = -1;
    std::uint16_t m_port;
};

// Binds before touching the slot, so a call while a listener is open fails with the bind error
// and leaves that listener in place.
Result<std::uint16_t> start_oauth_server(OAuthState& state);

// Empties the slot and hands over its socket; "No OAuth server running" when it was empty.
Result<int> take_oauth_listener(OAuthState& state);

// Blocking: accepts one connection, reads once, answers the browser and closes both sockets.
Result<OAuthCallbackResult> serve_oauth_callback(int listener);

// take_oauth_listener + serve_oauth_callback on a thread of its own; `done` runs on that thread.
void wait_for_oauth_callback(OAuthState& state,
                             std::function<void(Result<OAuthCallbackResult>)> done);

}  // namespace orvella
