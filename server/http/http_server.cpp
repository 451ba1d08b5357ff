#include "http/http_server.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/object.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "http/responses.h"
#include "ws/ws_session.h"

namespace orvella {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// ---- pure helpers -------------------------------------------------------------------------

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

std::string resolve_static(const std::string& root, const std::string& path) {
    namespace fs = std::filesystem;
    if (root.empty() || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return {};
    // Refuse any "." or ".." segment before touching the file system.
    std::stringstream ss(path);
    std::string seg;
    while (std::getline(ss, seg, '/'))
        if (seg == ".." || seg == ".") return {};
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::path(root), ec);
    if (ec) return {};
    fs::path candidate = base / fs::path(path).relative_path();
    if (fs::is_directory(candidate, ec)) candidate /= "index.html";
    fs::path real = fs::weakly_canonical(candidate, ec);
    if (ec) return {};
    auto rel = real.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return {};
    if (!fs::is_regular_file(real, ec)) return {};
    return real.string();
}

std::string mime_type(const std::string& path) {
    auto dot = path.rfind('.');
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
    for (auto& [e, t] : kTypes)
        if (ext == e) return t;
    return "application/octet-stream";
}

std::string redact_path(const std::string& path) {
    for (const char* prefix : {"/verify-email/", "/reset-password/"}) {
        std::string p = prefix;
        if (path.size() > p.size() && path.compare(0, p.size(), p) == 0) return p + "<token>";
    }
    return path;
}

bool origin_allowed(const Config& config, const std::string& origin) {
    if (origin.empty()) return false;
    if (origin == config.own_origin) return true;
    for (auto& o : config.cors_origins)
        if (o == origin) return true;
    return false;
}

// ---- the server ---------------------------------------------------------------------------

namespace {

constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kKeptBuffer = 64 * 1024;
// How long after the last large body its pages are handed back.
constexpr std::chrono::seconds kTrimDelay{2};

Method to_method(http::verb v) {
    switch (v) {
        case http::verb::get:
            return Method::Get;
        case http::verb::head:
            return Method::Head;
        case http::verb::post:
            return Method::Post;
        case http::verb::put:
            return Method::Put;
        case http::verb::patch:
            return Method::Patch;
        case http::verb::delete_:
            return Method::Delete;
        case http::verb::options:
            return Method::Options;
        default:
            return Method::Other;
    }
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// One system call per line: lines from several threads never interleave, and a request's log costs
// no stream flushes.
void write_log_line(const std::string& line) {
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(2, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= std::size_t(n);
    }
}

// Bodies above the ordinary limit share one budget, so a burst of large uploads cannot make the
// service hold more than that at once.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t total) : m_total(total) {}
    bool take(std::size_t bytes) {
        std::lock_guard lock(m_mutex);
        if (bytes > m_total - m_used) return false;
        m_used += bytes;
        return true;
    }
    // Answers how many bodies have been given back so far, this one included.
    std::uint64_t give(std::size_t bytes) {
        std::lock_guard lock(m_mutex);
        m_used -= std::min(bytes, m_used);
        return ++m_given;
    }
    std::uint64_t given() {
        std::lock_guard lock(m_mutex);
        return m_given;
    }

private:
    std::mutex m_mutex;
    std::size_t m_total;
    std::size_t m_used = 0;
    std::uint64_t m_given = 0;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, App& app, const Router& router, BodyBudget& budget)
        : m_stream(std::move(socket)), m_app(app), m_router(router), m_budget(budget) {}
    // No trim from here: the loop may be going away with this session.
    ~HttpSession() { release_body_budget(false); }

    void run() {
        net::dispatch(m_stream.get_executor(),
                      beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
    }

private:
    void do_read() {
        m_parser.emplace();
        m_parser->header_limit(kHeaderLimit);
        // The parser checks Content-Length against the limit as the header ends, so start with the
        // largest one and narrow it once the target is known.
        m_parser->body_limit(std::max(m_app.config.sync_body_limit, m_app.config.body_limit));
        m_stream.expires_after(kReadTimeout);
        http::async_read_header(
            m_stream, m_buffer, *m_parser,
            beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
    }

    // A device that was offline for long sends its whole journal at once; that one route gets a
    // larger body limit so the journal can always be delivered.
    void on_header(beast::error_code ec, std::size_t bytes) {
        if (ec) {
            on_read(ec, bytes);
            return;
        }
        auto& header = m_parser->get();
        std::string_view target = header.target();
        // A preflight carries no token and no body: it is answered by the CORS rules alone.
        bool sync = header.method() != http::verb::options &&
                    (target.substr(0, kSyncPath.size()) == kSyncPath ||
                     target.substr(0, kImportPath.size()) == kImportPath);
        std::size_t limit = sync ? m_app.config.sync_body_limit : m_app.config.body_limit;
        auto length = m_parser->content_length();
        if (length && *length > limit) {
            on_read(http::error::body_limit, bytes);
            return;
        }
        // A chunked body without a token is held to the ordinary limit, so what actually arrives
        // decides; only a request that offers a token may reserve room for a large one.
        if (!length && m_parser->chunked() &&
            header.find(http::field::authorization) == header.end())
            limit = m_app.config.body_limit;
        // The body is stored as it arrives, up to its announced length: only a signed-in
        // user may make the service take in a large one, and only within the shared budget.
        // Without Content-Length or chunking there is no body at all.
        std::size_t expected = length ? std::size_t(*length) : m_parser->chunked() ? limit : 0;
        if (expected > m_app.config.body_limit) {
            if (auto refusal = refuse_large_body(expected)) {
                send(std::move(*refusal), false, "", m_parser->get().version(), "");
                return;
            }
        }
        m_parser->body_limit(limit);
        http::async_read(m_stream, m_buffer, *m_parser,
                         beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
    }

    static constexpr std::string_view kSyncPath = "/api/time-tracking/sync-offline/";
    // A file brought in from another tracker may be as large as the journal.
    static constexpr std::string_view kImportPath = "/api/data/import/";

    // Nullopt when the large body may be read (its bytes are then reserved); otherwise the answer.
    std::optional<HttpResponse> refuse_large_body(std::size_t bytes) {
        auto& header = m_parser->get();
        auto field = header.find(http::field::authorization);
        std::optional<std::string> authorization;
        if (field != header.end()) authorization = std::string(field->value());
        {
            std::lock_guard lock(m_app.lock);
            auto user = bearer_user(m_app, authorization ? &*authorization : nullptr);
            if (auto* refusal = std::get_if<HttpResponse>(&user)) return std::move(*refusal);
        }
        if (!m_budget.take(bytes)) return service_busy();
        m_reserved = bytes;
        return std::nullopt;
    }

    void release_body_budget(bool trim = true) {
        if (!m_reserved) return;
        std::uint64_t given = m_budget.give(m_reserved);
        m_reserved = 0;
        // Hand the pages of large bodies back to the system instead of keeping them, once no
        // other has come for a moment: a device syncing again would otherwise fault them all in
        // anew. On the work pool, since walking the heap would hold up this thread.
        if (!trim) return;
        auto timer = std::make_shared<net::steady_timer>(m_stream.get_executor(), kTrimDelay);
        timer->async_wait([timer, &budget = m_budget, &app = m_app, given](beast::error_code ec) {
            if (!ec && budget.given() == given) app.slow_work.post([] { ::malloc_trim(0); });
        });
    }

    void on_read(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::connection_reset || ec == net::error::eof) {
            close();
            return;
        }
        if (ec) {
            // Too large or unreadable: answer once, then drop the connection.
            HttpResponse r = ec == http::error::body_limit ? payload_too_large()
                                                           : bad_request("Malformed HTTP request.");
            send(r, false, "", 11, "?");
            return;
        }
        {
            auto req = m_parser->release();
            if (websocket::is_upgrade(req)) {
                upgrade(std::move(req));
                return;
            }
            handle(std::move(req));
        }
        // Keep the read buffer between requests unless a large body grew it.
        if (m_buffer.capacity() > kKeptBuffer) m_buffer.shrink_to_fit();
    }

    void upgrade(http::request<http::string_body> req) {
        Target t = parse_target(std::string(req.target()));
        auto start = std::chrono::steady_clock::now();
        if (!t.ok || t.path != "/ws/time-tracking/") {
            log("GET", t.path, 404, start);
            send(not_found(), false, "", req.version(), "GET");
            return;
        }
        // A browser names the page that opened the socket; only the pages CORS admits may hold a
        // user's live channel. Clients that send no Origin (scripts, the service's own tests) are
        // not browsers and carry their token as any API client does.
        auto origin = req.find(http::field::origin);
        if (origin != req.end() && !socket_origin_allowed(std::string(origin->value()),
                                                          std::string(req[http::field::host]))) {
            log("GET", t.path, 403, start);
            send(forbidden("Origin not allowed."), false, "", req.version(), "GET");
            return;
        }
        std::optional<AuthUser> user;
        auto tok = t.query.find("token");
        if (tok != t.query.end()) {
            std::lock_guard lock(m_app.lock);
            user = authenticate_access(m_app.db, m_app.tokens, tok->second, m_app.clock.now());
        }
        if (!user) {
            log("GET", t.path, 401, start);
            send(unauthorized("Invalid or expired token."), false, "", req.version(), "GET");
            return;
        }
        log("GET", t.path, 101, start);
        m_stream.expires_never();
        std::make_shared<WsSession>(std::move(m_stream), m_app, std::move(*user))
            ->run(std::move(req));
    }

    // Besides the CORS list, a page of the same host as the request (the web host behind a proxy
    // that keeps Host) may open the socket: a foreign page's browser sends our Host but its own
    // Origin.
    bool socket_origin_allowed(const std::string& origin, const std::string& host) const {
        if (origin_allowed(m_app.config, origin) || origin == m_app.config.site()) return true;
        auto scheme_end = origin.find("://");
        if (scheme_end == std::string::npos || host.empty()) return false;
        std::string_view authority = std::string_view(origin).substr(scheme_end + 3);
        return authority.size() == host.size() &&
               std::equal(authority.begin(), authority.end(), host.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    }

    // One request on its way through the service; it lives until its answer is sent, which for a
    // write is after the commit that holds it.
    struct Exchange {
        explicit Exchange(App& app) : ctx(request, app) {}
        HttpRequest request;
        RouteContext ctx;
        Router::Match match;
        HttpResponse response;
        std::string origin;
        std::chrono::steady_clock::time_point start;
        unsigned version = 11;
        bool keep_alive = false;
    };

    void handle(http::request<http::string_body>&& req) {
        auto ex = std::make_shared<Exchange>(m_app);
        ex->start = std::chrono::steady_clock::now();
        HttpRequest& r = ex->request;
        r.method = to_method(req.method());
        Target t = parse_target(req.target());
        r.path = std::move(t.path);
        r.query = std::move(t.query);
        for (auto& f : req) {
            std::string name(f.name_string());
            for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            r.headers[std::move(name)] = std::string(f.value());
        }
        r.body = std::move(req.body());
        r.peer_address = peer_address();
        beast::error_code port_error;
        auto peer = m_stream.socket().remote_endpoint(port_error);
        auto local = m_stream.socket().local_endpoint(port_error);
        if (!port_error) {
            r.peer_port = peer.port();
            r.local_port = local.port();
        }
        if (auto* o = r.header("origin")) ex->origin = *o;
        ex->keep_alive = req.keep_alive();
        ex->version = req.version();

        if (!t.ok) {
            ex->response = bad_request("Malformed request path.");
        } else if (r.method == Method::Options) {
            ex->response = preflight(ex->origin);
        } else if (starts_with(r.path, "/api/") || r.path == "/api") {
            auto found = m_router.find(r);
            if (auto* answer = std::get_if<HttpResponse>(&found)) {
                ex->response = std::move(*answer);
            } else if (auto* match = std::get_if<Router::Match>(&found)) {
                ex->match = std::move(*match);
                route(ex);
                return;
            } else {
                ex->response = not_found();
            }
        } else if (r.path == "/healthz") {
            // Liveness: the process answers. It takes no store lock, so a slow store never gets
            // a live process restarted; /readyz is the probe that asks the store.
            ex->response = is_read(r.method) ? ok(boost::json::object{{"status", "ok"}})
                                             : method_not_allowed();
            ex->response.headers.emplace_back("Cache-Control", "no-store");
        } else if (auto routed = starts_with(r.path, "/dev/") || starts_with(r.path, "/local/") ||
                                         r.path == "/readyz"
                                     ? m_router.dispatch(r, m_app)
                                     : std::nullopt) {
            // The development pages and the readiness probe; any other path belongs to the UI.
            ex->response = std::move(*routed);
        } else if (starts_with(r.path, "/ws/")) {
            ex->response = not_found();
        } else {
            ex->response = serve_file(r);
        }
        finish(ex);
    }

    // IPv4 clients of a dual-stack socket read as plain IPv4, as a proxy would write them.
    std::string peer_address() {
        beast::error_code ec;
        auto endpoint = m_stream.socket().remote_endpoint(ec);
        if (ec) return {};
        auto address = endpoint.address();
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
        return address.to_string();
    }

    static bool is_read(Method m) { return m == Method::Get || m == Method::Head; }
    static bool is_probe(const std::string& path) {
        return path == "/healthz" || path == "/readyz";
    }

    // Reads run here under the store lock (on PostgreSQL, on the read pool's connections); writes
    // go to the group commit; a route with slow work (password hashing) does that first on the
    // work pool, holding neither the lock nor this network thread.
    void route(const std::shared_ptr<Exchange>& ex) {
        if (ex->match.route->prepare) {
            m_app.slow_work.post([self = shared_from_this(), ex] {
                if (auto refusal = self->m_router.prepare(ex->match, ex->ctx)) {
                    ex->response = std::move(*refusal);
                    self->finish_elsewhere(ex);
                } else if (is_read(ex->request.method)) {
                    self->run_read(ex);
                    self->finish_elsewhere(ex);
                } else {
                    self->submit_write(ex);
                }
            });
            return;
        }
        if (is_read(ex->request.method)) {
            if (m_app.reads) {
                m_app.reads->post([self = shared_from_this(), ex] {
                    bool failed = false;
                    ex->response = self->m_router.run(ex->match, ex->ctx, failed);
                    self->finish_elsewhere(ex);
                });
                return;
            }
            run_read(ex);
            finish(ex);
            return;
        }
        submit_write(ex);
    }

    void run_read(const std::shared_ptr<Exchange>& ex) {
        bool failed = false;
        std::lock_guard lock(m_app.lock);
        ex->response = m_router.run(ex->match, ex->ctx, failed);
    }

    void submit_write(const std::shared_ptr<Exchange>& ex) {
        m_app.writes.submit(
            [this, ex] {
                bool failed = false;
                ex->response = m_router.run(ex->match, ex->ctx, failed);
                return !failed;
            },
            [self = shared_from_this(), ex](WriteBatcher::Outcome outcome) {
                // The batch that held the change never reached the disk.
                if (outcome == WriteBatcher::Outcome::Lost) ex->response = server_error();
                // The database was out of reach: a client tries again later, as when offline.
                if (outcome == WriteBatcher::Outcome::Unavailable) ex->response = service_busy();
                self->finish_elsewhere(ex);
            });
    }

    // Sends the answer from another thread: back on the loop this connection lives on.
    void finish_elsewhere(const std::shared_ptr<Exchange>& ex) {
        net::post(m_stream.get_executor(), [self = shared_from_this(), ex] { self->finish(ex); });
    }

    void finish(const std::shared_ptr<Exchange>& ex) {
        // A large body counts against the shared budget until its request is done with.
        if (m_reserved) {
            std::string().swap(ex->request.body);
            release_body_budget();
        }
        auto& res = ex->response;
        if (origin_allowed(m_app.config, ex->origin)) {
            res.headers.emplace_back("Access-Control-Allow-Origin", ex->origin);
            // A page of another origin reads only the headers named here: the wait of a 429 or
            // 503 is one it needs.
            res.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After");
            res.headers.emplace_back("Vary", "Origin");
        }
        // A proxy probes every few seconds: only a probe that fails is worth a line.
        if (res.status != 200 || !is_probe(ex->request.path))
            log(method_name(ex->request.method), ex->request.path, res.status, ex->start);
        send(std::move(res), ex->keep_alive, ex->origin, ex->version,
             ex->request.method == Method::Head ? "HEAD" : "");
    }

    HttpResponse preflight(const std::string& origin) {
        HttpResponse res;
        res.status = 204;
        res.content_type.clear();
        if (origin_allowed(m_app.config, origin)) {
            res.headers.emplace_back("Access-Control-Allow-Methods",
                                     "GET, POST, PUT, PATCH, DELETE, OPTIONS");
            res.headers.emplace_back(
                "Access-Control-Allow-Headers",
                "Authorization, Content-Type, X-Client-Type, X-Client-Version");
            res.headers.emplace_back("Access-Control-Max-Age", "600");
        }
        return res;
    }

    HttpResponse serve_file(const HttpRequest& r) {
        if (r.method != Method::Get && r.method != Method::Head) return method_not_allowed();
        const std::string& root = m_app.config.web_root;
        if (root.empty()) return not_found();
        std::string file = resolve_static(root, r.path);
        bool fallback = file.empty();
        if (fallback) file = resolve_static(root, "/index.html");
        if (file.empty()) return not_found();
        std::ifstream in(file, std::ios::binary);
        if (!in) return not_found();
        HttpResponse res;
        res.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        res.content_type = mime_type(file);
        bool is_html = res.content_type.rfind("text/html", 0) == 0;
        res.headers.emplace_back("Cache-Control", is_html ? "no-cache" : "public, max-age=3600");
        return res;
    }

    void send(HttpResponse r, bool keep_alive, const std::string&, unsigned version,
              const std::string& method) {
        if (r.stream && method != "HEAD") {
            send_streamed(std::move(r), keep_alive, version);
            return;
        }
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(r.status), version);
        res->set(http::field::server, "orvella-server");
        if (!r.content_type.empty() && (r.status != 204))
            res->set(http::field::content_type, r.content_type);
        for (auto& [k, v] : r.headers) res->insert(k, v);
        if (r.status != 204) res->body() = std::move(r.body);
        res->keep_alive(keep_alive);
        res->prepare_payload();
        if (method == "HEAD") res->body().clear();
        m_stream.expires_after(kReadTimeout);
        http::async_write(
            m_stream, *res,
            [self = shared_from_this(), res, keep_alive](beast::error_code ec, std::size_t) {
                if (ec || !keep_alive) {
                    self->close();
                    return;
                }
                self->do_read();
            });
    }

    // A body produced piece by piece (an export): chunked, each piece made under the store lock
    // only for as long as it takes, so other requests run between the pieces.
    struct Streamed {
        http::response<http::empty_body> header;
        std::optional<http::response_serializer<http::empty_body>> serializer;
        std::function<bool(std::string&)> produce;
        std::string piece;
        bool more = true;
        bool keep_alive = false;
    };
    static constexpr std::size_t kStreamPiece = 256 * 1024;

    void send_streamed(HttpResponse r, bool keep_alive, unsigned version) {
        auto st = std::make_shared<Streamed>();
        st->header = http::response<http::empty_body>(static_cast<http::status>(r.status), version);
        st->header.set(http::field::server, "orvella-server");
        if (!r.content_type.empty()) st->header.set(http::field::content_type, r.content_type);
        for (auto& [k, v] : r.headers) st->header.insert(k, v);
        st->header.keep_alive(keep_alive);
        st->header.chunked(true);
        st->produce = std::move(r.stream);
        st->keep_alive = keep_alive;
        st->serializer.emplace(st->header);
        m_stream.expires_after(kReadTimeout);
        http::async_write_header(
            m_stream, *st->serializer,
            [self = shared_from_this(), st](beast::error_code ec, std::size_t) {
                if (ec) return self->close();
                self->next_piece(st);
            });
    }

    void next_piece(const std::shared_ptr<Streamed>& st) {
        st->piece.clear();
        try {
            std::lock_guard lock(m_app.lock);
            while (st->more && st->piece.size() < kStreamPiece) st->more = st->produce(st->piece);
        } catch (const std::exception& e) {
            // The status is already sent: all that can be done is to cut the body short, which
            // the client sees as a broken download rather than a complete file.
            write_log_line(std::string("export failed: ") + e.what() + "\n");
            close();
            return;
        }
        m_stream.expires_after(kReadTimeout);
        auto done = [self = shared_from_this(), st](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            if (st->more) return self->next_piece(st);
            net::async_write(self->m_stream, http::make_chunk_last(),
                             [self, st](beast::error_code ec2, std::size_t) {
                                 if (ec2 || !st->keep_alive) return self->close();
                                 self->do_read();
                             });
        };
        if (st->piece.empty()) {
            done({}, 0);
            return;
        }
        net::async_write(m_stream, http::make_chunk(net::buffer(st->piece)), std::move(done));
    }

    void close() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Keep reading what the client still sends (an oversized body) for a moment, so closing
        // does not reset the connection before the client has read the answer.
        m_stream.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        m_stream.async_read_some(net::buffer(m_discard),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     if (!ec) self->drain();
                                 });
    }

    static void log(const char* method, const std::string& path, int status,
                    std::chrono::steady_clock::time_point start) {
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
        // The path only: queries can carry tokens, and so do the UI's mailed-link routes.
        std::string line = redact_path(path);
        if (line.size() > 200) line = line.substr(0, 200) + "...";
        for (auto& c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        char tail[48];
        int n = std::snprintf(tail, sizeof tail, " %d %gms\n", status, double(us) / 1000.0);
        line.insert(0, " ");
        line.insert(0, method);
        line.append(tail, std::size_t(std::max(0, n)));
        write_log_line(line);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::array<char, 16 * 1024> m_discard;
    std::optional<http::request_parser<http::string_body>> m_parser;
    App& m_app;
    const Router& m_router;
    BodyBudget& m_budget;
    std::size_t m_reserved = 0;  // bytes of the budget held by the request being read
};

}  // namespace

// One event loop per network thread: a connection lives on one loop for good, so its steps never
// run at the same time and need no strand, and the loops share nothing but the store lock.
struct HttpServer::Impl {
    Impl(App& a, const Router& r)
        : app(a),
          router(r),
          budget(a.config.large_body_budget),
          loops(make_loops(1)),
          acceptor(*loops[0]),
          signals(*loops[0], SIGINT, SIGTERM) {}

    static std::vector<std::unique_ptr<net::io_context>> make_loops(int count) {
        std::vector<std::unique_ptr<net::io_context>> out;
        for (int i = 0; i < count; ++i) out.push_back(std::make_unique<net::io_context>(1));
        return out;
    }

    void do_accept() {
        auto& loop = *loops[next_loop++ % loops.size()];
        acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
            if (!ec) std::make_shared<HttpSession>(std::move(socket), app, router, budget)->run();
            if (acceptor.is_open()) do_accept();
        });
    }

    void stop_all() {
        for (auto& loop : loops) loop->stop();
    }

    App& app;
    const Router& router;
    BodyBudget budget;  // before the sessions' loops, so it outlives them
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::size_t next_loop = 0;
    tcp::acceptor acceptor;
    net::signal_set signals;
};

HttpServer::HttpServer(App& app, const Router& router)
    : m_impl(std::make_unique<Impl>(app, router)) {}
HttpServer::~HttpServer() = default;

int HttpServer::listen() {
    auto& a = *m_impl;
    beast::error_code ec;
    auto address = net::ip::make_address(a.app.config.host, ec);
    if (ec) throw std::runtime_error("--host is not an IP address: " + a.app.config.host);
    tcp::endpoint ep{address, static_cast<unsigned short>(a.app.config.port)};
    a.acceptor.open(ep.protocol(), ec);
    if (!ec) a.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.acceptor.bind(ep, ec);
    if (!ec) a.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + a.app.config.host + ":" +
                                 std::to_string(a.app.config.port) + ": " + ec.message());
    return a.acceptor.local_endpoint().port();
}

void HttpServer::run(int threads) {
    auto& a = *m_impl;
    for (int i = 1; i < threads; ++i) a.loops.push_back(std::make_unique<net::io_context>(1));
    a.signals.async_wait([&a](beast::error_code, int) { a.stop_all(); });
    a.do_accept();
    // Keep the other loops running while they have no connection yet.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> idle;
    for (auto& loop : a.loops) idle.push_back(net::make_work_guard(*loop));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < a.loops.size(); ++i)
        pool.emplace_back([&a, i] { a.loops[i]->run(); });
    a.loops[0]->run();
    a.stop_all();
    for (auto& t : pool) t.join();
    // Finish the slow work and the writes already taken in while the sessions still exist: their
    // answers are posted to the stopped loops and dropped with them, but the writes are committed.
    a.app.slow_work.stop();
    if (a.app.reads) a.app.reads->stop();
    a.app.writes.stop();
}

void HttpServer::stop() { m_impl->stop_all(); }

}  // namespace orvella
