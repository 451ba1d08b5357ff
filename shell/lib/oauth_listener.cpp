#include "oauth_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "html_escape.h"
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
constexpr const char* kBadRequestHeader =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\nConnection: "
    "close\r\n\r\n";
constexpr const char* kNoCode = "No authorization code in callback";
constexpr const char* kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: "
    "close\r\n\r\nNot Found";
constexpr const char* kTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n\r\n";
constexpr const char* kTimedOut = "Timed out waiting for the OAuth callback";
// Enough for a browser's parallel requests; more wait in the listen backlog.
constexpr std::size_t kMaxPendingRequests = 16;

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
    if (fd < 0) return make_error(ErrorKind::System, bind_error + system_error(errno));
    int on = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(state.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 128) != 0) {
        int err = errno;
        ::close(fd);
        return make_error(ErrorKind::System, bind_error + system_error(err));
    }
    std::lock_guard lock(state.m_mutex);
    if (state.m_listener >= 0) ::close(state.m_listener);
    state.m_listener = fd;
    return state.port();
}

Result<int> take_oauth_listener(OAuthState& state) {
    std::lock_guard lock(state.m_mutex);
    if (state.m_listener < 0) return make_error(ErrorKind::NotRunning, "No OAuth server running");
    int fd = state.m_listener;
    state.m_listener = -1;
    return fd;
}

namespace {

using Clock = std::chrono::steady_clock;

// A browser connection whose request has not fully arrived yet.
struct PendingRequest {
    int fd;
    Clock::time_point deadline;
    std::string bytes;
};

bool headers_complete(const std::string& bytes) {
    return bytes.find("\r\n\r\n") != std::string::npos || bytes.find("\n\n") != std::string::npos;
}

// Milliseconds until `when`, rounded up so that poll does not wake just before it.
int poll_timeout(Clock::time_point now, Clock::time_point when) {
    if (when <= now) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Answers one complete request; sets `outcome` when it ends the wait.
void answer_request(int conn, const std::string& bytes, std::string_view expected_state,
                    std::uint16_t port, std::optional<Result<OAuthCallbackResult>>& outcome) {
    const std::string request = utf8_lossy(bytes);
    // Only the redirect of this attempt carries its state; anything else (an icon request, a page
    // or process trying to slip in its own code) is turned away without ending the wait.
    std::optional<std::string> state = extract_query_param(request, "state");
    if (!state || *state != expected_state) {
        write_all(conn, kNotFound);
        return;
    }
    if (std::optional<std::string> error = extract_query_param(request, "error")) {
        std::string description =
            extract_query_param(request, "error_description").value_or(*error);
        write_all(conn, std::string(kHeader) + kErrorBodyStart + html_escape(description) +
                            kErrorBodyEnd);
        outcome = make_error(ErrorKind::Denied, "OAuth error: " + description);
        return;
    }
    std::optional<std::string> code = extract_query_param(request, "code");
    if (!code || code->empty()) {
        write_all(conn, std::string(kBadRequestHeader) + kErrorBodyStart + kNoCode + kErrorBodyEnd);
        return;
    }
    write_all(conn, std::string(kHeader) + kSuccessBody);
    outcome = OAuthCallbackResult{*code, "http://localhost:" + std::to_string(port)};
}

// Takes in what has arrived on `p`; true when the connection is done with: answered, closed by
// the other side, failed or over the size limit.
bool read_request(PendingRequest& p, std::string_view expected_state, std::uint16_t port,
                  std::optional<Result<OAuthCallbackResult>>& outcome) {
    char chunk[2048];
    ssize_t n = ::recv(p.fd, chunk, std::min(sizeof chunk, kMaxRequestBytes - p.bytes.size()),
                       MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    // Closed or failed before a whole request: nothing to answer.
    if (n <= 0) return true;
    p.bytes.append(chunk, static_cast<std::size_t>(n));
    if (headers_complete(p.bytes)) {
        answer_request(p.fd, p.bytes, expected_state, port, outcome);
        return true;
    }
    if (p.bytes.size() < kMaxRequestBytes) return false;
    write_all(p.fd, kTooLarge);
    return true;
}

}  // namespace

Result<OAuthCallbackResult> serve_oauth_callback(int listener, std::string_view expected_state,
                                                 const OAuthWaitLimits& limits) {
    FdCloser listener_closer(listener);
    sockaddr_in local{};
    socklen_t local_len = sizeof local;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &local_len) != 0)
        return make_error(ErrorKind::System, system_error(errno));
    const std::uint16_t port = ntohs(local.sin_port);
    // A connection reset between poll and accept must not block the loop.
    int flags = ::fcntl(listener, F_GETFL);
    if (flags < 0 || ::fcntl(listener, F_SETFL, flags | O_NONBLOCK) != 0)
        return make_error(ErrorKind::System, system_error(errno));

    std::vector<PendingRequest> pending;
    auto close_all = [&pending] {
        for (const PendingRequest& p : pending) ::close(p.fd);
        pending.clear();
    };
    const Clock::time_point wait_ends = Clock::now() + limits.total;
    std::optional<Result<OAuthCallbackResult>> outcome;
    while (!outcome) {
        Clock::time_point now = Clock::now();
        // Connections that never finish their headers in time are dropped without an answer.
        std::erase_if(pending, [now](const PendingRequest& p) {
            if (p.deadline > now) return false;
            ::close(p.fd);
            return true;
        });
        if (now >= wait_ends) {
            close_all();
            return make_error(ErrorKind::TimedOut, kTimedOut);
        }
        Clock::time_point wake = wait_ends;
        std::vector<pollfd> fds;
        // At the cap, new connections wait in the backlog until one of these ends.
        if (pending.size() < kMaxPendingRequests) fds.push_back({listener, POLLIN, 0});
        for (const PendingRequest& p : pending) {
            fds.push_back({p.fd, POLLIN, 0});
            wake = std::min(wake, p.deadline);
        }
        int ready = ::poll(fds.data(), fds.size(), poll_timeout(now, wake));
        if (ready < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            close_all();
            return make_error(ErrorKind::System, system_error(err));
        }
        // Read the connections first: the vector grows when the listener accepts below.
        std::size_t first_conn = fds.size() - pending.size();
        std::vector<std::size_t> finished;
        for (std::size_t i = 0; i < pending.size() && !outcome; ++i) {
            if (!fds[first_conn + i].revents) continue;
            if (read_request(pending[i], expected_state, port, outcome)) finished.push_back(i);
        }
        for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
            ::close(pending[*it].fd);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(*it));
        }
        if (outcome) break;
        if (first_conn == 1 && fds[0].revents) {
            int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (conn >= 0) {
                pending.push_back({conn, Clock::now() + limits.headers, {}});
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
                       errno != ECONNABORTED && errno != EPROTO) {
                int err = errno;
                close_all();
                return make_error(ErrorKind::System, system_error(err));
            }
        }
    }
    close_all();
    return std::move(*outcome);
}

void wait_for_oauth_callback(OAuthState& state, std::string expected_state,
                             std::function<void(Result<OAuthCallbackResult>)> done,
                             OAuthWaitLimits limits) {
    // Without a state every request would have to be believed.
    if (expected_state.empty()) {
        done(make_error(ErrorKind::InvalidArgs,
                        "The OAuth state of the authorization request is required"));
        return;
    }
    Result<int> listener = take_oauth_listener(state);
    if (!listener) {
        done(listener.failure());
        return;
    }
    int fd = listener.value();
    // The wait blocks for minutes, so it gets a thread of its own rather than one of the task
    // pool's few workers, which would then be missing for the quick commands.
    std::thread([fd, expected_state = std::move(expected_state), limits, done = std::move(done)] {
        Result<OAuthCallbackResult> result = make_error("");
        try {
            result = serve_oauth_callback(fd, expected_state, limits);
        } catch (const std::exception& e) {
            result = make_error(e.what());
        }
        done(std::move(result));
    }).detach();
}

}  // namespace orvella
