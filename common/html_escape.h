// Escaping outside text for HTML: the one copy the shell and the service both use, so the pages
// they write never disagree on it.
#pragma once

#include <string>
#include <string_view>

namespace orvella {

// Text safe inside HTML elements and quoted attribute values: & < > " ' become references.
std::string html_escape(std::string_view text);

}  // namespace orvella
