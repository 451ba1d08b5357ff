/*
 * Matches a request's Origin against the configured origins by exact string comparison, and builds
 * the preflight answer from the result. The socket check starts from the same match, then falls
 * back to comparing the origin's host and port with the request's Host.
 */
#include "http/cors.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orvella {

bool origin_allowed(const Config& config, const std::string& origin) {
    if (origin.empty()) return false;
    if (origin == config.own_origin) return true;
    for (const auto& o : config.cors_origins)
        if (o == origin) return true;
    return false;
}

HttpResponse preflight(const Config& config, const std::string& origin) {
    HttpResponse res;
    res.status = 204;
    res.content_type.clear();
    // An origin that is not admitted still gets the 204, but without the allow headers.
    if (origin_allowed(config, origin)) {
        res.headers.emplace_back("Access-Control-Allow-Methods",
                                 "GET, POST, PUT, PATCH, DELETE, OPTIONS");
        res.headers.emplace_back("Access-Control-Allow-Headers",
                                 "Authorization, Content-Type, X-Client-Type, X-Client-Version");
        res.headers.emplace_back("Access-Control-Max-Age", "600");
    }
    return res;
}

bool socket_origin_allowed(const Config& config, const std::string& origin,
                           const std::string& host) {
    if (origin_allowed(config, origin) || origin == config.site()) return true;
    auto scheme_end = origin.find("://");
    if (scheme_end == std::string::npos || host.empty()) return false;
    // What follows the scheme still includes any port, so an origin ending in :8443 matches only a
    // Host ending in :8443.
    std::string_view authority = std::string_view(origin).substr(scheme_end + 3);
    return authority.size() == host.size() &&
           std::equal(authority.begin(), authority.end(), host.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace orvella
