// The development stand-in for Google's and Apple's authorization servers: codes and identity
// tokens issued by the service's own authorization pages, accepted once by the sign-in endpoints.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/time.h"

namespace orvella {

struct DevGrant {
    std::string provider;  // "google" or "apple"
    std::string email;
    std::string redirect_uri;
    Millis expires_at = 0;
};

class DevOAuth {
public:
    // Issues a single-use secret for the grant (code or identity token).
    std::string issue(DevGrant grant);
    // Takes the grant back out; nullopt when unknown, used, expired or of another provider.
    std::optional<DevGrant> redeem(const std::string& secret, const std::string& provider,
                                   Millis now);

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, DevGrant> m_grants;
};

// True for addresses a development authorization page may send the browser back to: loopback
// http addresses, or addresses under one of the given origins.
bool is_allowed_redirect(const std::string& uri, const std::vector<std::string>& origins);

}  // namespace orvella
