#include "domain/dev_oauth.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <cctype>
#include <vector>

#include "domain/accounts_store.h"
#include "util/crypto.h"

namespace orvella {

namespace {

// A grant is filed under the hash of its secret together with its PKCE challenge: only a caller
// that holds the matching verifier can name it, and no row has to say which grants carry one.
std::string grant_key(const std::string& secret, const std::string& code_challenge) {
    return sha256_hex(code_challenge.empty() ? secret : secret + " " + code_challenge);
}

bool all_of_alphabet(std::string_view text, std::string_view extra) {
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && extra.find(c) == std::string_view::npos)
            return false;
    return true;
}

}  // namespace

bool is_pkce_verifier(std::string_view text) {
    return text.size() >= 43 && text.size() <= 128 && all_of_alphabet(text, "-._~");
}

bool is_pkce_challenge(std::string_view text) {
    return text.size() == 43 && all_of_alphabet(text, "-_");
}

std::string pkce_s256(std::string_view verifier) {
    const std::string hex = sha256_hex(verifier);
    std::string digest;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        digest.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return base64url(digest);
}

std::string DevOAuth::issue(const DevGrant& grant, Millis now) {
    std::string secret = "dev-" + grant.provider + "-" + random_token(24);
    // Grants nobody redeemed go once expired; only a hash of the secret is kept.
    forget_expired_dev_grants(m_db, now);
    insert_dev_grant(
        m_db, grant_key(secret, grant.code_challenge),
        StoredGrant{grant.provider, grant.email, grant.redirect_uri, grant.expires_at});
    return secret;
}

std::optional<DevGrant> DevOAuth::redeem(const std::string& secret, const std::string& provider,
                                         const std::string& code_verifier, Millis now) {
    const std::string challenge = code_verifier.empty() ? "" : pkce_s256(code_verifier);
    // Deleting and reading in one statement: of two instances redeeming one code, one gets it.
    auto g = take_dev_grant(m_db, grant_key(secret, challenge));
    if (!g || g->provider != provider || g->expires_at <= now) return std::nullopt;
    return DevGrant{g->provider, g->email, g->redirect_uri, g->expires_at, challenge};
}

namespace {

// Scheme, lower-cased host and port (the scheme's default when none is written) of an address.
struct Endpoint {
    std::string scheme, host;
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

std::optional<Endpoint> endpoint_of(std::string_view text) {
    auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed) return std::nullopt;
    boost::urls::url_view u = *parsed;
    // User-info would make "http://localhost:1@evil.example" look local to a prefix check.
    if (u.has_userinfo() || u.has_fragment() || !u.has_authority()) return std::nullopt;
    Endpoint e;
    e.scheme = u.scheme();
    for (auto& c : e.scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    e.host = u.host_address();
    for (auto& c : e.host) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (u.has_port())
        e.port = u.port_number();
    else if (e.scheme == "http")
        e.port = 80;
    else if (e.scheme == "https")
        e.port = 443;
    if (e.host.empty() || (u.has_port() && e.port == 0)) return std::nullopt;
    return e;
}

}  // namespace

bool is_allowed_redirect(const std::string& uri, const std::vector<std::string>& origins) {
    // The address ends up in a Location header: no control characters at all.
    for (unsigned char c : uri)
        if (c < 0x20 || c == 0x7f) return false;
    auto target = endpoint_of(uri);
    if (!target) return false;
    if (target->scheme == "http" &&
        (target->host == "localhost" || target->host == "127.0.0.1" || target->host == "::1"))
        return true;
    for (auto& o : origins)
        if (auto origin = endpoint_of(o); origin && *origin == *target) return true;
    return false;
}

}  // namespace orvella
