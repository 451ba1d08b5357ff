// The loopback listener that receives the browser's OAuth redirect, one callback per sign-in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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

// Bounds of one wait: the whole wait, and each connection until its request headers are in.
struct OAuthWaitLimits {
    std::chrono::milliseconds total = std::chrono::minutes(5);
    std::chrono::milliseconds headers = std::chrono::seconds(10);
};

// Blocking: serves connections until one carries `expected_state` with a code or an error, then
// answers that browser and closes every socket. Any local process or web page can reach the
// port, so a request without the state gets 404 and the wait goes on, within `limits`.
Result<OAuthCallbackResult> serve_oauth_callback(int listener, std::string_view expected_state,
                                                 const OAuthWaitLimits& limits = {});

// take_oauth_listener + serve_oauth_callback on a thread of its own; `done` runs on that thread.
// `expected_state` is the `state` the page sent with its authorization request.
void wait_for_oauth_callback(OAuthState& state, std::string expected_state,
                             std::function<void(Result<OAuthCallbackResult>)> done,
                             OAuthWaitLimits limits = {});

}  // namespace orvella
