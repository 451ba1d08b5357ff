#include "domain/dev_oauth.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <cctype>
#include <vector>

#include "store/db.h"
#include "util/crypto.h"

namespace orvella {

std::string DevOAuth::issue(DevGrant grant, Millis now) {
    std::string secret = "dev-" + grant.provider + "-" + random_token(24);
    // Grants nobody redeemed go once expired; only a hash of the secret is kept.
    m_db.exec("DELETE FROM dev_oauth_grants WHERE expires_at <= ?", now);
    m_db.exec(
        "INSERT INTO dev_oauth_grants(secret_hash, provider, email, redirect_uri, expires_at) "
        "VALUES (?, ?, ?, ?, ?)",
        sha256_hex(secret), grant.provider, grant.email, grant.redirect_uri, grant.expires_at);
    return secret;
}

std::optional<DevGrant> DevOAuth::redeem(const std::string& secret, const std::string& provider,
                                         Millis now) {
    // Deleting and reading in one statement: of two instances redeeming one code, one gets it.
    auto g = m_db.query_one(
        "DELETE FROM dev_oauth_grants WHERE secret_hash = ? "
        "RETURNING provider, email, redirect_uri, expires_at",
        [](const Row& r) {
            return DevGrant{r.text(0), r.text(1), r.text(2), r.int64(3)};
        },
        sha256_hex(secret));
    if (!g || g->provider != provider || g->expires_at <= now) return std::nullopt;
    return g;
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
