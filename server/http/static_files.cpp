/*
 * Maps request paths to files below a web root and answers with their content. serve_file asks
 * resolve_static for a real file, retries with the index page when there is none, and labels the
 * bytes by extension through mime_type. An empty string is the one signal for a path that cannot
 * be served, whatever the reason.
 */
#include "http/static_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "http/responses.h"

namespace orvella {

std::string resolve_static(const std::string& root, const std::string& path) {
    namespace fs = std::filesystem;
    // An embedded NUL would cut the name short in the system calls, and a backslash is a separator
    // on some platforms but would pass the split on '/' below as part of a segment.
    if (root.empty() || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return {};
    // Refuse any "." or ".." segment before touching the file system.
    std::stringstream ss(path);
    std::string seg;
    while (std::getline(ss, seg, '/'))
        if (seg == ".." || seg == ".") return {};
    std::error_code ec;
    // Both sides are canonicalised with symlinks resolved, otherwise the comparison below would be
    // between unlike paths.
    fs::path base = fs::weakly_canonical(fs::path(root), ec);
    if (ec) return {};
    // relative_path drops the leading slash; joining an absolute path would replace base
    // altogether.
    fs::path candidate = base / fs::path(path).relative_path();
    if (fs::is_directory(candidate, ec)) candidate /= "index.html";
    // weakly_canonical accepts a tail that does not exist, so a missing file gets past this step
    // and is refused by the regular-file test.
    fs::path real = fs::weakly_canonical(candidate, ec);
    if (ec) return {};
    // Catches symlinks that lead out of the root, which the segment check cannot see. Comparing
    // whole components also tells /srv/web from /srv/web2, whose relative path is ../web2.
    auto rel = real.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return {};
    if (!fs::is_regular_file(real, ec)) return {};
    return real.string();
}

std::string mime_type(const std::string& path) {
    auto dot = path.rfind('.');
    // The text after the last dot is matched exactly, case included: a/b.woff2 gives woff2. No dot
    // or an unlisted extension ends in the generic binary type.
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    static const std::pair<const char*, const char*> kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"txt", "text/plain; charset=utf-8"},
        {"map", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"wasm", "application/wasm"}};
    for (const auto& [e, t] : kTypes)
        if (ext == e) return t;
    return "application/octet-stream";
}

HttpResponse serve_file(const std::string& root, const HttpRequest& r) {
    if (r.method != Method::Get && r.method != Method::Head) return method_not_allowed();
    if (root.empty()) return not_found();
    std::string file = resolve_static(root, r.path);
    bool fallback = file.empty();
    // An unknown path gets the index page so that the UI can handle its own routes; 404 remains
    // only when that page is missing too.
    if (fallback) file = resolve_static(root, "/index.html");
    if (file.empty()) return not_found();
    std::ifstream in(file, std::ios::binary);
    if (!in) return not_found();
    HttpResponse res;
    res.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    res.content_type = mime_type(file);
    bool is_html = res.content_type.rfind("text/html", 0) == 0;
    // The type comes from the file actually served, so a fallback answer is also no-cache.
    // Browsers must revalidate HTML before reuse, while other files may be reused for 3600
    // seconds, one hour.
    res.headers.emplace_back("Cache-Control", is_html ? "no-cache" : "public, max-age=3600");
    return res;
}

}  // namespace orvella
