// The development stand-in for Google's and Apple's authorization servers: codes and identity
// tokens issued by the service's own authorization pages, accepted once by the sign-in endpoints.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

struct DevGrant {
    std::string provider;  // "google" or "apple"
    std::string email;
    std::string redirect_uri;
    Millis expires_at = 0;
    // The PKCE S256 challenge the authorization request carried; empty when it carried none.
    std::string code_challenge;
};

// The grants live in the store, so that a code issued by one service instance is accepted by any
// other on the same database, and once only.
class DevOAuth {
public:
    explicit DevOAuth(Db& db) : m_db(db) {}
    // Issues a single-use secret for the grant (code or identity token). Under the store lock.
    std::string issue(const DevGrant& grant, Millis now);
    // Takes the grant back out; nullopt when unknown, used, expired or of another provider, or
    // when `code_verifier` does not answer the grant's challenge (as a code issued without one
    // is refused with a verifier). Under the store lock.
    std::optional<DevGrant> redeem(const std::string& secret, const std::string& provider,
                                   const std::string& code_verifier, Millis now);

private:
    Db& m_db;
};

// PKCE: a verifier is 43 to 128 of the characters A-Z a-z 0-9 - . _ ~; its S256 challenge is
// BASE64URL(SHA-256(verifier)) without padding, so always 43 of A-Z a-z 0-9 - _.
bool is_pkce_verifier(std::string_view text);
bool is_pkce_challenge(std::string_view text);
std::string pkce_s256(std::string_view verifier);

// True for addresses a development authorization page may send the browser back to: loopback
// http addresses, or addresses under one of the given origins.
bool is_allowed_redirect(const std::string& uri, const std::vector<std::string>& origins);

}  // namespace orvella
