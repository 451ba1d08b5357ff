// The request and response as handlers see them: plain values, so route files do not pull in the
// network library.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvella {

enum class Method { Get, Head, Post, Put, Patch, Delete, Options, Other };

const char* method_name(Method m);

struct HttpRequest {
    Method method = Method::Get;
    std::string path;                                      // percent-decoded, without the query
    std::unordered_map<std::string, std::string> query;    // decoded; the last value wins
    std::unordered_map<std::string, std::string> headers;  // lower-case names
    std::string body;
    std::string peer_address;  // the socket's remote address, e.g. "127.0.0.1"
    // The far end's port and the port it reached, for pages only this machine's user may open.
    unsigned short peer_port = 0;
    unsigned short local_port = 0;

    const std::string* header(const std::string& lower_name) const {
        auto it = headers.find(lower_name);
        return it == headers.end() ? nullptr : &it->second;
    }
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the body is sent chunked as this produces it: each call (under the store lock)
    // appends the next piece and answers false after the last one. `body` is then ignored.
    std::function<bool(std::string&)> stream;
};

}  // namespace orvella
