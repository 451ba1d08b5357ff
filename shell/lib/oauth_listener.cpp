/*
 * Receives an OAuth redirect on a loopback socket. start_oauth_server opens the socket and stores
 * it in OAuthState; wait_for_oauth_callback takes it out again through take_oauth_listener and
 * passes it to serve_oauth_callback on a new thread. The mutex guards only the stored descriptor,
 * and whoever has taken it must close it. Each start therefore serves one connection, and the next
 * sign-in needs a new start.
 */
#include "oauth_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>

#include "query_params.h"
#include "utf8.h"

namespace orvella {

namespace {

// Upper limit of the single read; what a longer request holds beyond it is not looked at.
constexpr std::size_t kMaxRequestBytes = 8192;

constexpr const char* kHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";
constexpr const char* kSuccessBody =
    "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
    "<h2>Authentication successful!</h2><p>You can close this tab and return to Orvella.</p>"
    "<script>window.close()</script></body></html>";
constexpr const char* kErrorBodyStart =
    "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
    "<h2>Authentication failed</h2><p>";
constexpr const char* kErrorBodyEnd = "</p><p>You can close this tab.</p></body></html>";

std::string system_error(int err) { return std::strerror(err); }

// A browser that went away must not kill the process with SIGPIPE; the write result is ignored.
void write_all(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may accept only part of the data, so the loop goes on from the first unsent byte.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Owns a descriptor until the end of the scope. An explicit close sets it to -1, so the destructor
// does not close the same number again after the system may have given it to another file.
class FdCloser {
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() { close(); }
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

}  // namespace

// Closes only a listener that no wait has taken; a taken one belongs to the serving thread.
OAuthState::~OAuthState() {
    if (m_listener >= 0) ::close(m_listener);
}

Result<std::uint16_t> start_oauth_server(OAuthState& state) {
    const std::string bind_error =
        "Failed to bind OAuth server on port " + std::to_string(state.port()) + ": ";
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return make_error(bind_error + system_error(errno));
    int on = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(state.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // SO_REUSEADDR lets the bind succeed while connections from an earlier sign-in still linger in
    // TIME_WAIT. It does not allow a second bind while another socket listens on the port.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 128) != 0) {
        // Saved first, because close may overwrite errno.
        int err = errno;
        ::close(fd);
        return make_error(bind_error + system_error(err));
    }
    std::lock_guard lock(state.m_mutex);
    // Matters with port 0, where a second bind gets another port and succeeds; the earlier
    // listener would otherwise leak.
    if (state.m_listener >= 0) ::close(state.m_listener);
    state.m_listener = fd;
    return state.port();
}

Result<int> take_oauth_listener(OAuthState& state) {
    std::lock_guard lock(state.m_mutex);
    if (state.m_listener < 0) return make_error("No OAuth server running");
    int fd = state.m_listener;
    // From here the caller owns the socket, and a second take fails until the next start.
    state.m_listener = -1;
    return fd;
}

Result<OAuthCallbackResult> serve_oauth_callback(int listener) {
    FdCloser listener_closer(listener);
    sockaddr_in local{};
    socklen_t local_len = sizeof local;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &local_len) != 0)
        return make_error(system_error(errno));
    // Read from the socket itself, so the redirect address holds the real port even when the state
    // was set up with port 0.
    const std::uint16_t port = ntohs(local.sin_port);

    int conn;
    do {
        conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (conn < 0 && errno == EINTR);
    if (conn < 0) return make_error(system_error(errno));
    FdCloser conn_closer(conn);

    // One read: whatever the first read returns is the request.
    std::string buffer(kMaxRequestBytes, '\0');
    ssize_t n;
    do {
        n = ::recv(conn, buffer.data(), buffer.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return make_error(system_error(errno));
    // Cut to the bytes received; n is 0 when the browser closed without sending, and the empty
    // request then ends in the last error below.
    buffer.resize(static_cast<std::size_t>(n));
    const std::string request = utf8_lossy(buffer);

    // Looked at before the code, so a callback that carries both counts as a failure.
    if (std::optional<std::string> error = extract_query_param(request, "error")) {
        std::string description =
            extract_query_param(request, "error_description").value_or(*error);
        // The page gets the escaped description, while the returned error keeps the plain text.
        write_all(conn, std::string(kHeader) + kErrorBodyStart + html_escape(description) +
                            kErrorBodyEnd);
        // Both sockets are closed before the result goes back, so a caller told of the outcome can
        // start a new listener on the same port at once.
        conn_closer.close();
        listener_closer.close();
        return make_error("OAuth error: " + description);
    }
    if (std::optional<std::string> code = extract_query_param(request, "code")) {
        write_all(conn, std::string(kHeader) + kSuccessBody);
        conn_closer.close();
        listener_closer.close();
        return OAuthCallbackResult{*code, "http://localhost:" + std::to_string(port)};
    }
    // Nothing is written to the browser here; the two closers shut the sockets on return.
    return make_error("No authorization code in callback");
}

void wait_for_oauth_callback(OAuthState& state,
                             std::function<void(Result<OAuthCallbackResult>)> done) {
    Result<int> listener = take_oauth_listener(state);
    if (!listener) {
        // Runs on the calling thread, before this function returns, unlike the call at the end of
        // the new thread.
        done(make_error(listener.error()));
        return;
    }
    int fd = listener.value();
    // The accept blocks without a time-out, so it gets a thread of its own.
    std::thread([fd, done = std::move(done)] {
        Result<OAuthCallbackResult> result = make_error("");
        // An exception that left the thread function would end the process, so it is turned into
        // an error result instead.
        try {
            result = serve_oauth_callback(fd);
        } catch (const std::exception& e) {
            result = make_error(e.what());
        }
        done(std::move(result));
    }).detach();
}

}  // namespace orvella
