// Typed reading of request bodies: every wrong type becomes a field error, never an exception the
// client cannot read.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

namespace json = boost::json;

// Parses a request body that must be a JSON object; raises 400 {"detail": …} otherwise.
json::object parse_object(std::string_view body);

// Field readers: absent -> nullopt; wrong type -> 400 {"field": ["…"]}.
std::optional<std::string> opt_string(const json::object& o, std::string_view key);
std::optional<std::int64_t> opt_int(const json::object& o, std::string_view key);
std::optional<bool> opt_bool(const json::object& o, std::string_view key);
// Present and null.
bool is_null(const json::object& o, std::string_view key);
bool has(const json::object& o, std::string_view key);

// Required field: absent or null -> 400 {"field": ["This field is required."]}.
std::string req_string(const json::object& o, std::string_view key);
std::int64_t req_int(const json::object& o, std::string_view key);

// Converts a JSON number to an integer when it is whole and in range.
std::optional<std::int64_t> as_whole(const json::value& v);

json::value nullable(const std::optional<std::string>& s);
json::value nullable(const std::optional<std::int64_t>& v);

}  // namespace orvella
