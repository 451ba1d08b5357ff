// Password hashes, random tokens, HMAC and the signed JSON web tokens of the sessions.
#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

// Must be called once before any other function here.
void crypto_init();

std::string random_token(std::size_t bytes = 32);  // URL-safe base64, no padding
std::string sha256_hex(std::string_view data);
std::string hmac_sha256_hex(std::string_view key, std::string_view data);
std::string base64url(std::string_view data);
std::optional<std::string> base64url_decode(std::string_view text);

// argon2id; the text form carries its own parameters and salt.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);

// HS256 JSON web tokens.
std::string jwt_sign(const boost::json::object& claims, std::string_view secret);
// The claims when the signature holds and `exp` (seconds) lies after now_seconds.
std::optional<boost::json::object> jwt_verify(std::string_view token, std::string_view secret,
                                              long long now_seconds);

// Compares without leaking where the texts differ.
bool equal_constant_time(std::string_view a, std::string_view b);

}  // namespace orvella
