/*
 * Parses an address with GLib and returns it re-serialised, with each rejection becoming an
 * InvalidArgs error.
 */
#include "absolute_url.h"

#include <glib.h>

namespace orvella {

Result<std::string> parse_absolute_url(std::string_view url) {
    const std::string text(url);
    // Tested first so that text such as "/login" gets this message rather than GLib's own.
    if (text.empty() || !g_uri_peek_scheme(text.c_str()))
        return make_error(ErrorKind::InvalidArgs, "relative URL without a base");
    GError* error = nullptr;
    GUri* uri =
        g_uri_parse(text.c_str(),
                    static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD), &error);
    if (!uri) {
        std::string message = error->message;
        g_error_free(error);
        return make_error(ErrorKind::InvalidArgs, message);
    }
    const std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if ((scheme == "http" || scheme == "https") && (!host || !*host)) {
        g_uri_unref(uri);
        return make_error(ErrorKind::InvalidArgs, "empty host");
    }
    gchar* serialised = g_uri_to_string(uri);
    std::string out(serialised);
    g_free(serialised);
    g_uri_unref(uri);
    return out;
}

}  // namespace orvella
