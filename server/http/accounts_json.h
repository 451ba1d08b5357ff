// The accounts' wire form: request bodies read into the domain's inputs, and the User record and
// the sign-in answers written as the JSON the client reads.
#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

#include "domain/accounts.h"

namespace orvella {

// A text field of a body: empty when absent or null; 400 {"<key>": ["Must be a string."]} for
// any other type.
std::string body_text(const boost::json::object& body, std::string_view key);

// Reads the fields in order, so the first one of a wrong type is the one refused.
SignupInput parse_signup(const boost::json::object& body);
PasswordChangeInput parse_password_change(const boost::json::object& body);
// Never refuses: fields of a wrong type are kept as such for update_profile's messages.
ProfileChanges parse_profile_changes(const boost::json::object& body);

boost::json::object user_json(const User& user);
// {"tokens": {"access", "refresh"}, "user"}.
boost::json::object signed_in_json(const SignedIn& signed_in);
// As signed_in_json, with the linked "social_account".
boost::json::object social_sign_in_json(const SocialSignIn& sign_in);

}  // namespace orvella
