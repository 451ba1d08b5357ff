/*
 * Turns a request body into a JSON object and reads typed fields from it. The req_ readers build
 * on the opt_ readers, which share as_whole for numbers, and problems are thrown as ServiceError
 * from error.h.
 */
#include "util/json_util.h"

#include <cmath>

#include "util/error.h"

namespace orvella {

json::object parse_object(std::string_view body) {
    boost::system::error_code ec;
    json::parse_options opts;
    // Nesting beyond this depth sets ec and is reported as invalid JSON.
    opts.max_depth = 64;
    json::value v = json::parse(body, ec, {}, opts);
    if (ec) throw invalid("Request body is not valid JSON.");
    if (!v.is_object()) throw invalid("Request body must be a JSON object.");
    return std::move(v.as_object());
}

bool has(const json::object& o, std::string_view key) { return o.contains(key); }

// The opt_ readers return nullopt for both a null and an absent field; this tells the two apart.
bool is_null(const json::object& o, std::string_view key) {
    auto* v = o.if_contains(key);
    return v && v->is_null();
}

// Whole doubles count as integers: 5.0 gives 5, 2.5 gives nullopt.
std::optional<std::int64_t> as_whole(const json::value& v) {
    if (v.is_int64()) return v.as_int64();
    if (v.is_uint64()) {
        if (v.as_uint64() > std::uint64_t(INT64_MAX)) return std::nullopt;
        return std::int64_t(v.as_uint64());
    }
    if (v.is_double()) {
        double d = v.as_double();
        // Below 9e15, which is under 2^53, a double holds each whole number exactly, so the cast
        // loses nothing. Infinity and NaN are refused first.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return std::int64_t(d);
    }
    return std::nullopt;
}

std::optional<std::string> opt_string(const json::object& o, std::string_view key) {
    auto* v = o.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw field_error(std::string(key), "Must be a string.");
    return std::string(v->as_string());
}

std::optional<std::int64_t> opt_int(const json::object& o, std::string_view key) {
    auto* v = o.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    auto n = as_whole(*v);
    if (!n) throw field_error(std::string(key), "A valid integer is required.");
    return n;
}

std::optional<bool> opt_bool(const json::object& o, std::string_view key) {
    auto* v = o.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_bool()) throw field_error(std::string(key), "Must be a boolean.");
    return v->as_bool();
}

// An empty string passes, since it is present and of the right type.
std::string req_string(const json::object& o, std::string_view key) {
    auto s = opt_string(o, key);
    if (!s) throw field_error(std::string(key), "This field is required.");
    return *s;
}

std::int64_t req_int(const json::object& o, std::string_view key) {
    auto n = opt_int(o, key);
    if (!n) throw field_error(std::string(key), "This field is required.");
    return *n;
}

// The reverse of the opt_ readers: nullopt is written as an explicit null.
json::value nullable(const std::optional<std::string>& s) {
    return s ? json::value(*s) : json::value(nullptr);
}

json::value nullable(const std::optional<std::int64_t>& v) {
    return v ? json::value(*v) : json::value(nullptr);
}

}  // namespace orvella
