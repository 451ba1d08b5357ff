// The development stand-in for Google's and Apple's authorization servers: codes and identity
// tokens issued by the service's own authorization pages, accepted once by the sign-in endpoints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

struct DevGrant {
    std::string provider;  // "google" or "apple"
    std::string email;
    std::string redirect_uri;
    Millis expires_at = 0;
};

// The grants live in the store, so that a code issued by one service instance is accepted by any
// other on the same database, and once only.
class DevOAuth {
public:
    explicit DevOAuth(Db& db) : m_db(db) {}
    // Issues a single-use secret for the grant (code or identity token). Under the store lock.
    std::string issue(DevGrant grant, Millis now);
    // Takes the grant back out; nullopt when unknown, used, expired or of another provider. Under
    // the store lock.
    std::optional<DevGrant> redeem(const std::string& secret, const std::string& provider,
                                   Millis now);

private:
    Db& m_db;
};

// True for addresses a development authorization page may send the browser back to: loopback
// http addresses, or addresses under one of the given origins.
bool is_allowed_redirect(const std::string& uri, const std::vector<std::string>& origins);

}  // namespace orvella
