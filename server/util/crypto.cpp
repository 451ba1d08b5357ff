/*
 * Wraps libsodium in std::string functions for encodings, random tokens, digests, password hashes
 * and HS256 tokens. jwt_sign joins base64url parts and signs them through hmac_raw; jwt_verify
 * recomputes that MAC before it parses the claims. The code keeps no state of its own, but
 * crypto_init has to run first. Malformed text or a failed check comes back as nullopt or false,
 * while failed initialisation or password hashing throws.
 */
#include "util/crypto.h"

#include <sodium.h>

#include <boost/json.hpp>
#include <stdexcept>
#include <vector>

namespace orvella {

namespace {

// OWASP's argon2id baseline: 19 MiB, two passes; strong and quick enough for a local service.
constexpr unsigned long long kPasswordOps = 2;
// libsodium takes this limit in bytes: 19,922,944.
constexpr std::size_t kPasswordMem = 19u * 1024u * 1024u;

// sodium_bin2hex also writes a closing NUL, so the buffer is one longer than the digits and
// pop_back drops it: 32 bytes need 65 characters and yield 64.
std::string to_hex(const unsigned char* data, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.pop_back();
    return out;
}

}  // namespace

// Calling it again does no harm: sodium_init returns 1 when the library is already set up, and a
// negative value when it fails.
void crypto_init() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string base64url(std::string_view data) {
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The length macro counts the closing NUL, so the text is cut there afterwards: 32 bytes give
    // 43 characters.
    std::string out(sodium_base64_ENCODED_LEN(data.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                      data.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    // Decoding never yields more bytes than there were characters, so this is room enough. With no
    // characters to ignore and no end pointer, a foreign character anywhere fails the whole
    // decode.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

// The argument counts random bytes, not characters: 16 bytes become a text of 22.
std::string random_token(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return base64url(raw);
}

std::string sha256_hex(std::string_view data) {
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return to_hex(out, sizeof out);
}

// The multi-part calls accept a key of any length, whereas libsodium's one-shot function expects
// exactly 32 bytes. The buffer behind out must hold crypto_auth_hmacsha256_BYTES.
static void hmac_raw(std::string_view key, std::string_view data, unsigned char* out) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(data.data()),
                                  data.size());
    crypto_auth_hmacsha256_final(&st, out);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
    unsigned char out[crypto_auth_hmacsha256_BYTES];
    hmac_raw(key, data, out);
    return to_hex(out, sizeof out);
}

// Each call draws a new salt, so hashing one password twice gives different texts; compare through
// verify_password, not with ==.
std::string hash_password(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kPasswordOps, kPasswordMem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
    if (stored_hash.empty()) return false;
    // The libsodium call needs a NUL-terminated text, which a string_view does not promise.
    std::string h(stored_hash);
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both sides, so unequal sizes must be settled first or it
    // would read past the shorter text.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Adds no claims itself: without an integer exp among them, jwt_verify refuses the token.
std::string jwt_sign(const boost::json::object& claims, std::string_view secret) {
    std::string head = base64url(R"({"alg":"HS256","typ":"JWT"})");
    std::string body = base64url(boost::json::serialize(claims));
    std::string signing_input = head + "." + body;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    hmac_raw(secret, signing_input, mac);
    return signing_input + "." +
           base64url(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
}

std::optional<boost::json::object> jwt_verify(std::string_view token, std::string_view secret,
                                              long long now_seconds) {
    if (token.size() > 4096) return std::nullopt;
    auto d1 = token.find('.');
    if (d1 == std::string_view::npos) return std::nullopt;
    auto d2 = token.find('.', d1 + 1);
    if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos)
        return std::nullopt;
    auto header = base64url_decode(token.substr(0, d1));
    // The header must match byte for byte what jwt_sign writes, so a token naming another
    // algorithm is refused.
    if (!header || *header != R"({"alg":"HS256","typ":"JWT"})") return std::nullopt;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    hmac_raw(secret, token.substr(0, d2), mac);
    auto given = base64url_decode(token.substr(d2 + 1));
    if (!given || !equal_constant_time(
                      *given, std::string_view(reinterpret_cast<const char*>(mac), sizeof mac)))
        return std::nullopt;
    // In "aa.bbb.cc" d1 is 2 and d2 is 6, so this takes 3 characters from position 3: "bbb".
    auto payload = base64url_decode(token.substr(d1 + 1, d2 - d1 - 1));
    if (!payload) return std::nullopt;
    boost::system::error_code ec;
    auto v = boost::json::parse(*payload, ec);
    if (ec || !v.is_object()) return std::nullopt;
    auto& claims = v.as_object();
    auto* exp = claims.if_contains("exp");
    // A token whose exp equals now_seconds has already expired.
    if (!exp || !exp->is_int64() || exp->as_int64() <= now_seconds) return std::nullopt;
    return std::move(claims);
}

}  // namespace orvella
