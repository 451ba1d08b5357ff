// The web build, served for every path that is not the API's: the UI's own routes fall back to
// its index.html.
#pragma once

#include <string>

#include "http/http_types.h"

namespace orvella {

// The file under root for a request path, or empty when the path leaves the root or names none.
std::string resolve_static(const std::string& root, const std::string& path);
std::string mime_type(const std::string& path);
// The answer to a GET or HEAD of a path under the web root (empty when none is served).
HttpResponse serve_file(const std::string& root, const HttpRequest& request);

}  // namespace orvella
