// Starts the real orvella-server on a free loopback port with its own data folder, and talks HTTP
// and WebSocket to it, for the black-box tests.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace orvella::test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// A copy of one HTTP answer. Parsing happens on each call and never throws on bad JSON, so a
// broken body reads as null from json() and as an empty object from obj(); check status or body to
// tell them apart.
struct Reply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names
    boost::json::value json() const {
        boost::system::error_code ec;
        auto v = boost::json::parse(body, ec);
        return ec ? boost::json::value() : v;
    }
    boost::json::object obj() const {
        auto v = json();
        return v.is_object() ? v.as_object() : boost::json::object{};
    }
};

// One HTTP/1.1 exchange with the service on the loopback port.
inline Reply http_request(int port, http::verb method, const std::string& target,
                          const std::string& body = "",
                          const std::map<std::string, std::string>& headers = {}) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    // Fields set later replace earlier ones, so the caller's headers, applied last, can override
    // both the host and the JSON content type.
    if (!body.empty()) {
        req.set(http::field::content_type, "application/json");
        req.body() = body;
    }
    for (auto& [k, v] : headers) req.set(k, v);
    // Derives Content-Length from the body, so it has to come after the body is set.
    req.prepare_payload();
    // A refused upload may end the write early; the answer is still there to read.
    beast::error_code write_error;
    http::write(stream, req, write_error);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast's default limit for a response body is lower, and a longer answer would fail the read.
    parser.body_limit(64 * 1024 * 1024);
    // This overload throws, so a connection that died without an answer still surfaces here
    // although the write error was dropped.
    http::read(stream, buffer, parser);
    auto& res = parser.get();
    Reply r;
    r.status = res.result_int();
    r.body = res.body();
    // A repeated header keeps its last value only, because each one overwrites the map entry of
    // the same name.
    for (auto& f : res) {
        std::string name(f.name_string());
        for (auto& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        r.headers[name] = std::string(f.value());
    }
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    return r;
}

// Owns one child process: m_pid above zero means there is a child to stop and reap. The data
// folder has to outlive the object, and a restart usually lands on another port, so callers must
// ask for port() or origin() again afterwards.
class ServerProcess {
public:
    explicit ServerProcess(std::string data_dir, std::vector<std::string> extra = {})
        : m_data_dir(std::move(data_dir)), m_extra(std::move(extra)) {
        start();
    }
    ~ServerProcess() { stop(SIGTERM); }

    // Forks the service with its stdout on a pipe and returns once the first line has told the
    // port. Call it only with no child held, as m_pid is overwritten.
    void start() {
        // With a test cluster configured, the service keeps its data in a PostgreSQL database
        // named after the data folder, so a restart on the same folder finds the same data.
        std::string database;
        if (!postgres_test_url().empty() &&
            std::none_of(m_extra.begin(), m_extra.end(),
                         [](const std::string& a) { return a.starts_with("--database"); }))
            database = postgres_test_database(m_data_dir, false);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        // If the fork fails, the parent path runs with m_pid at -1: the pipe has no writer left,
        // the line stays empty and the start is reported as failed.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            // Opened for appending, so the log of a killed run survives the restart on the same
            // folder.
            std::string log = m_data_dir + "/server.log";
            FILE* err = std::fopen(log.c_str(), "a");
            if (err) ::dup2(fileno(err), 2);
            // Port 0 lets the system pick a free port, which is why it has to be read back from
            // the output.
            std::vector<std::string> args{
                ORVELLA_SERVER_BINARY, "--host",   "127.0.0.1", "--port", "0",
                "--data-dir",          m_data_dir, "--dev"};
            if (!database.empty()) args.insert(args.end(), {"--database", database});
            args.insert(args.end(), m_extra.begin(), m_extra.end());
            // The pointers refer into the strings of args, so args must not change after this
            // loop. If execv returns, it has failed, and _exit leaves without running the exit
            // handlers copied from the test process.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent's copy of the write end is closed by now; otherwise a child that died early
        // would leave this read waiting for ever instead of seeing the end of the pipe.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        auto colon = line.rfind(':');
        if (line.rfind("listening on http://", 0) != 0 || colon == std::string::npos)
            throw std::runtime_error("server did not start: \"" + line + "\"");
        m_port = std::stoi(line.substr(colon + 1));
    }

    // Waits until the child is gone, so a following start() doesn't overlap with it. Resetting
    // m_pid makes a second call, such as the destructor's, do nothing.
    void stop(int signal) {
        if (m_pid <= 0) return;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    // SIGKILL can't be caught, so the service gets no chance to shut down in order; what the new
    // process finds is what had already been stored.
    void restart_after_kill() {
        stop(SIGKILL);
        start();
    }
    // With WNOHANG, waitpid gives 0 only while the child is alive; an exited one gives its pid, or
    // -1 once reaped.
    bool running() const {
        if (m_pid <= 0) return false;
        int status = 0;
        return ::waitpid(m_pid, &status, WNOHANG) == 0;
    }

    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    Reply request(http::verb method, const std::string& target, const std::string& body = "",
                  const std::map<std::string, std::string>& headers = {}) const {
        return http_request(m_port, method, target, body, headers);
    }

    Reply get(const std::string& path, const std::string& token = "") const {
        return request(http::verb::get, path, "", auth(token));
    }
    Reply post(const std::string& path, const std::string& body,
               const std::string& token = "") const {
        return request(http::verb::post, path, body, auth(token));
    }
    Reply patch(const std::string& path, const std::string& body,
                const std::string& token = "") const {
        return request(http::verb::patch, path, body, auth(token));
    }
    Reply del(const std::string& path, const std::string& token = "") const {
        return request(http::verb::delete_, path, "", auth(token));
    }
    // An empty token yields no header at all, so the helpers above then send an anonymous request.
    static std::map<std::string, std::string> auth(const std::string& token) {
        if (token.empty()) return {};
        return {{"Authorization", "Bearer " + token}};
    }

private:
    std::string m_data_dir;
    std::vector<std::string> m_extra;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A live-channel client with blocking reads bounded by a timeout.
class LiveClient {
public:
    // With an origin, the handshake carries it as a browser's would.
    LiveClient(int port, const std::string& token, const std::string& origin = "") : m_ws(m_ioc) {
        auto& sock = beast::get_lowest_layer(m_ws);
        sock.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        timeval tv{5, 0};
        ::setsockopt(sock.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // The decorator runs during the handshake, so it must be set before it, and it holds its
        // own copy of the origin.
        if (!origin.empty())
            m_ws.set_option(websocket::stream_base::decorator(
                [origin](websocket::request_type& req) { req.set(http::field::origin, origin); }));
        m_ws.handshake("127.0.0.1", "/ws/time-tracking/?token=" + token);
    }
    void send(const std::string& text) { m_ws.write(net::buffer(text)); }
    void send(const boost::json::object& msg) { send(boost::json::serialize(msg)); }
    boost::json::object read() {
        beast::flat_buffer buffer;
        m_ws.read(buffer);
        auto v = boost::json::parse(beast::buffers_to_string(buffer.data()));
        return v.as_object();
    }
    // Frames that arrive before the answer to a ping (nothing may be pending for this socket).
    std::vector<std::string> drain_until_pong() {
        // This ping is an ordinary JSON message, not a WebSocket control frame. The method returns
        // the types that came before the pong, in order of arrival.
        send(R"({"type":"ping"})");
        std::vector<std::string> before;
        for (;;) {
            auto m = read();
            std::string type(m.at("type").as_string());
            if (type == "pong") return before;
            before.push_back(type);
        }
    }
    // The next frame of that type (skipping others), or nullopt when none came in time.
    std::optional<boost::json::object> wait_for(const std::string& type) {
        // Any failure counts as "none came", including a closed connection or the frame limit in
        // read_type.
        try {
            return read_type(type);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // Reads until a frame of the given type (skipping others) or fails.
    boost::json::object read_type(const std::string& type) {
        // At most 20 frames are read. Skipped ones are lost, so wait for types in the order they
        // arrive.
        for (int i = 0; i < 20; ++i) {
            auto m = read();
            if (m.at("type").as_string() == type) return m;
        }
        throw std::runtime_error("no " + type + " frame");
    }

private:
    // Declared before m_ws, which is built on it and must be destroyed first.
    net::io_context m_ioc;
    websocket::stream<tcp::socket> m_ws;
};

}  // namespace orvella::test
