/*
 * Connects the shell's URI scheme to the embedded assets. Registration hands WebKit the serve
 * callback together with a pointer to the table. For each request serve resolves the path,
 * decompresses the record and passes the bytes on as an in-memory stream, or finishes with a
 * not-found error.
 */
#include "asset_scheme.h"

#include <string>

#include "asset_server.h"
#include "shell_config.h"

namespace orvella {

namespace {

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto* table = static_cast<const AssetTable*>(user_data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const AssetRecord* record = resolve_asset(*table, path ? path : "/");
    // A missing record and one that fails to decompress both leave body empty, so they end in the
    // same error.
    std::optional<std::string> body = record ? decompress_asset(*record) : std::nullopt;
    if (!body) {
        GError* error =
            g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path ? path : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const std::string_view type = content_type_for(record->path);
    // The size is read before the move below empties body.
    const gsize size = body->size();
    // The bytes may be read after this function returns, so they live in a heap string that the
    // GBytes free function deletes with its last reference.
    auto* owned = new std::string(std::move(*body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, std::string(type).c_str());
    // Text is UTF-8; saying so keeps scripts and pages from being read in a legacy encoding.
    if (type.starts_with("text/") || type == "application/json" || type == "image/svg+xml") {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type",
                                    (std::string(type) + "; charset=utf-8").c_str());
        // This call takes ownership of headers, which is why they are not released here.
        webkit_uri_scheme_response_set_http_headers(response, headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The response, stream and bytes hold references to what they still need; these calls drop
    // only the ones taken in this function.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& table) {
    const std::string scheme(ShellConfig::scheme);
    // WebKit keeps the bare pointer and no destroy function is given, so the table must outlive
    // the use of this context. The const_cast only fits the gpointer parameter; serve casts back
    // to const.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                           const_cast<AssetTable*>(&table), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace orvella
