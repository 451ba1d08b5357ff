// The HTTP listener: accepts connections, reads requests with limits, answers CORS, routes /api/,
// upgrades /ws/time-tracking/ to the live channel and serves the web build for everything else.
#pragma once

#include <memory>
#include <string_view>

#include "app/app.h"
#include "http/router.h"

namespace orvella {

class HttpServer {
public:
    HttpServer(App& app, const Router& router);
    ~HttpServer();
    // Binds and listens; answers the bound port. Throws with a readable message on failure.
    int listen();
    // Runs the network loop on the given number of threads until stop() or a signal.
    void run(int threads);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Pure helpers of the transport, tested on their own.
struct Target {
    std::string path;
    std::unordered_map<std::string, std::string> query;
    bool ok = true;
};
// The decoded path and query of an origin-form request target; `ok` is false when the target is
// malformed (bad escapes, not starting with "/", a NUL in the path).
Target parse_target(std::string_view target);
// The file under root for a request path, or empty when the path leaves the root or names none.
std::string resolve_static(const std::string& root, const std::string& path);
std::string mime_type(const std::string& path);
// The path as logged: link tokens in the UI's verification and reset routes are hidden.
std::string redact_path(const std::string& path);
bool origin_allowed(const Config& config, const std::string& origin);

}  // namespace orvella
