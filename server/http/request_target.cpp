#include "http/request_target.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace orvella {

namespace {

// Browsers send some characters unescaped that a strict parser refuses in a target ("[", "]",
// "|", "{", "}", "^" in a query); escaping them first keeps their meaning. "%" is left alone so
// that a broken escape is still refused.
std::string escape_lax_characters(std::string_view target) {
    std::string out;
    out.reserve(target.size());
    for (char c : target) {
        auto u = static_cast<unsigned char>(c);
        bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                       std::string_view("-._~!$&'()*+,;=:@/?%").find(c) != std::string_view::npos;
        if (allowed) {
            out += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

}  // namespace

Target parse_target(std::string_view target) {
    Target t;
    std::string escaped = escape_lax_characters(target);
    auto url = boost::urls::parse_origin_form(escaped);
    if (!url) {
        // Logged as sent, up to the query.
        t.path = std::string(target.substr(0, target.find('?')));
        t.ok = false;
        return t;
    }
    t.path = url->path();
    if (t.path.find('\0') != std::string::npos) t.ok = false;
    // Form encoding: '+' is a space in keys and values.
    for (auto param : url->params(boost::urls::encoding_opts(true))) {
        if (param.key.empty() && !param.has_value) continue;
        t.query[param.key] = param.has_value ? param.value : std::string();
    }
    return t;
}

}  // namespace orvella
