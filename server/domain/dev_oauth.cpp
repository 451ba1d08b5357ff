#include "domain/dev_oauth.h"

#include <vector>

#include "util/crypto.h"

namespace orvella {

std::string DevOAuth::issue(DevGrant grant) {
    std::string secret = "dev-" + grant.provider + "-" + random_token(24);
    std::lock_guard lock(m_mutex);
    if (m_grants.size() > 10000) m_grants.clear();
    m_grants[secret] = std::move(grant);
    return secret;
}

std::optional<DevGrant> DevOAuth::redeem(const std::string& secret, const std::string& provider,
                                         Millis now) {
    std::lock_guard lock(m_mutex);
    auto it = m_grants.find(secret);
    if (it == m_grants.end()) return std::nullopt;
    DevGrant g = std::move(it->second);
    m_grants.erase(it);
    if (g.provider != provider || g.expires_at <= now) return std::nullopt;
    return g;
}

static bool starts_with_origin(const std::string& uri, const std::string& origin) {
    if (origin.empty() || uri.compare(0, origin.size(), origin) != 0) return false;
    if (uri.size() == origin.size()) return true;
    char next = uri[origin.size()];
    return next == '/' || next == '?' || origin.back() == '/';
}

bool is_allowed_redirect(const std::string& uri, const std::vector<std::string>& origins) {
    for (const char* host : {"http://localhost", "http://127.0.0.1", "http://[::1]"}) {
        std::string h = host;
        if (uri.compare(0, h.size(), h) != 0) continue;
        if (uri.size() == h.size()) return true;
        char next = uri[h.size()];
        if (next == ':' || next == '/' || next == '?') return true;
    }
    for (auto& o : origins)
        if (starts_with_origin(uri, o)) return true;
    return false;
}

}  // namespace orvella
