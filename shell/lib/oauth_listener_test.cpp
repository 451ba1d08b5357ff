/*
 * Drives the OAuth listener over real loopback sockets and compares both ends of a sign-in: the
 * bytes a browser gets back and the result handed to the callback. A test opens the listener with
 * start_oauth_server, starts a wait that takes the socket out of the shared state, then plays one
 * or more browser connections against it. The callback runs on another thread once a socket was
 * taken, so results travel through a promise. Later tests cover the time limits and what the slot
 * holds after refused, repeated and finished waits.
 */
#include "oauth_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace orvella {
namespace {

// Repeats the listener's own header text, since answers are compared byte for byte; a change of
// wording there has to be made here too.
constexpr const char* kHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";

// A port that was free a moment ago, so parallel test processes do not fight over the fixed one.
std::uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // The port stays 0 here, which lets the kernel pick an unused one.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // getsockname overwrites addr with the bound address, which is where the chosen port is read
    // from.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Plays a browser (or anything else on the machine) on one connection to the listener.
class Browser {
public:
    explicit Browser(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the handshake from the listen backlog, so this can succeed before
        // the listener thread has accepted anything.
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Browser() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    bool connected() const { return m_connected; }
    // One TCP write; Nagle is off, so each call leaves as a segment of its own.
    void send(const std::string& text) {
        int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // Closes only the sending half: the listener reads end of input, while this side can still
    // receive an answer.
    void end_writing() { ::shutdown(m_fd, SHUT_WR); }
    // Everything the listener writes until it closes the connection.
    std::string answer() {
        std::string answer;
        char buffer[4096];
        // Blocks until the listener closes. An orderly close gives 0 and a reset gives -1; both
        // end the loop, so a connection dropped unanswered yields an empty string.
        for (ssize_t n; (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
        return answer;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// Sends `request` (nothing when empty) on a new connection and reads the answer.
std::string browser_request(std::uint16_t port, const std::string& request) {
    Browser browser(port);
    if (!browser.connected()) return "<connect failed>";
    if (request.empty())
        browser.end_writing();
    else
        browser.send(request);
    return browser.answer();
}

struct Exchange {
    // Holds a failure until run_wait stores the real outcome, so an exchange that never ran cannot
    // pass as a success.
    Result<OAuthCallbackResult> result = make_error("not run");
    std::string browser_saw;
};

// Uses only characters that need no percent-encoding, so it can be pasted into a query as it is.
constexpr const char* kState = "st4te-of-this-attempt";

using Promise = std::promise<Result<OAuthCallbackResult>>;

// Runs one whole sign-in and needs start_oauth_server to have succeeded before. The request must
// carry kState with a code or an error: anything else leaves the wait running, and get() then
// blocks until the five-minute default limit. That get() also keeps the promise, captured by
// reference, in scope until the callback has set it.
Exchange run_wait(OAuthState& state, std::uint16_t port, const std::string& request) {
    Promise promise;
    wait_for_oauth_callback(state, kState, [&promise](Result<OAuthCallbackResult> r) {
        promise.set_value(std::move(r));
    });
    Exchange exchange;
    exchange.browser_saw = browser_request(port, request);
    exchange.result = promise.get_future().get();
    return exchange;
}

// The query goes in unchanged, so callers encode it themselves. The blank line at the end
// completes the headers, so one send is a whole request.
std::string get(const std::string& query) {
    return "GET /?" + query + " HTTP/1.1\r\nHost: localhost:21849\r\n\r\n";
}

// Asked after a result has arrived, this does not race with the listener thread:
// serve_oauth_callback closes its socket on return, before the callback runs.
bool port_is_listening(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return connected;
}

class OAuthListenerTest : public ::testing::Test {
protected:
    // Must stay above `state`, which is built from it; members are initialized in the order of
    // their declaration.
    std::uint16_t port = free_port();
    OAuthState state{port};
};

TEST(OAuthListenerDefaults, UsesTheFixedPort) { EXPECT_EQ(OAuthState().port(), 21849); }

const std::string kSuccessPage =
    std::string(kHeader) +
    "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
    "<h2>Authentication successful!</h2><p>You can close this tab and return to "
    "Orvella.</p><script>window.close()</script></body></html>";
const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: "
    "close\r\n\r\nNot Found";

// The status line is a parameter because a denied sign-in is answered with 200 and a missing code
// with 400. `shown` is inserted as it is, so callers pass text that is already escaped.
std::string failure_page(const std::string& status_and_type, const std::string& shown) {
    return status_and_type +
           "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
           "<h2>Authentication failed</h2><p>" +
           shown + "</p><p>You can close this tab.</p></body></html>";
}

TEST_F(OAuthListenerTest, SuccessAnswersThePageAndTheBrowser) {
    Result<std::uint16_t> started = start_oauth_server(state);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started.value(), port);

    Exchange e =
        run_wait(state, port, get("code=4%2F0AbC&scope=email&state=" + std::string(kState)));
    ASSERT_TRUE(e.result) << e.result.error();
    // The code is handed over decoded: 4%2F0AbC in the query becomes 4/0AbC.
    EXPECT_EQ(e.result.value().code, "4/0AbC");
    EXPECT_EQ(e.result.value().redirect_uri, "http://localhost:" + std::to_string(port));
    EXPECT_EQ(e.browser_saw, kSuccessPage);
    EXPECT_FALSE(port_is_listening(port));
}

TEST_F(OAuthListenerTest, ErrorCallbacksEscapeTheDescription) {
    // Without a description the error name is shown in its place. The last case also carries a
    // code, and the error still wins; its markup reaches the caller raw and the browser escaped.
    struct Case {
        const char* query;
        const char* page_error;
        const char* shown;
    } cases[] = {
        {"error=access_denied", "OAuth error: access_denied", "access_denied"},
        {"error=access_denied&error_description=User+denied", "OAuth error: User denied",
         "User denied"},
        {"code=abc&error=x&error_description=%3Cb%3Eno%3C/b%3E", "OAuth error: <b>no</b>",
         "&lt;b&gt;no&lt;/b&gt;"},
    };
    for (const Case& c : cases) {
        // Every wait uses up the listener, so each case opens a new one on the same port.
        // SO_REUSEADDR lets that bind succeed although connections of the previous case may linger
        // in TIME_WAIT.
        ASSERT_TRUE(start_oauth_server(state));
        Exchange e = run_wait(
            state, port,
            std::string("GET /callback?") + c.query + "&state=" + kState + " HTTP/1.1\r\n\r\n");
        ASSERT_FALSE(e.result) << c.query;
        EXPECT_EQ(e.result.error(), c.page_error);
        EXPECT_EQ(e.result.error_kind(), ErrorKind::Denied);
        EXPECT_EQ(e.browser_saw, failure_page(kHeader, c.shown));
        EXPECT_FALSE(port_is_listening(port));
    }
}

// Anything on the machine can reach the port while a sign-in is pending: none of it may end the
// wait or sign the user in; the redirect that carries this attempt's state still gets through.
TEST_F(OAuthListenerTest, OnlyTheCallbackWithTheStateEndsTheWait) {
    ASSERT_TRUE(start_oauth_server(state));
    Promise promise;
    // Taken before the wait starts, so that the test can look at the result repeatedly without
    // consuming it.
    std::future<Result<OAuthCallbackResult>> result = promise.get_future();
    wait_for_oauth_callback(state, kState, [&promise](Result<OAuthCallbackResult> r) {
        promise.set_value(std::move(r));
    });
    auto still_waiting = [&] {
        // A zero timeout only asks whether the callback has delivered yet and does not block.
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    };

    // The real redirect arrives in two TCP writes around everything else.
    Browser split(port);
    // Code and state are already complete here, but the blank line is missing, so the listener has
    // to keep these bytes and not act on them.
    split.send("GET /?code=the-real-one&state=" + std::string(kState) + " HTT");
    // And a connection that opens and says nothing stays open throughout.
    Browser silent(port);

    const std::string bad_request =
        "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; "
        "charset=utf-8\r\nConnection: close\r\n\r\n";
    // A missing or wrong state gets 404; the right state without a usable code gets 400. Neither
    // ends the wait. The state is compared whole, so a longer one with the same beginning is
    // refused as well.
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
    } cases[] = {
        {"the browser's icon request", "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
         kNotFound},
        {"another account's code without a state", get("code=ATTACKER"), kNotFound},
        {"another account's code with a guessed state", get("code=ATTACKER&state=guess"),
         kNotFound},
        {"a state that only starts alike", get("code=ATTACKER&state=" + std::string(kState) + "x"),
         kNotFound},
        {"an error without the state", get("error=access_denied"), kNotFound},
        {"a connection closed without a word", "", ""},
        {"an empty code", get("code=&state=" + std::string(kState)),
         failure_page(bad_request, "No authorization code in callback")},
        {"a code that decodes to nothing", get("code=%ZZ&state=" + std::string(kState)),
         failure_page(bad_request, "No authorization code in callback")},
        {"no code at all", get("state=" + std::string(kState)),
         failure_page(bad_request, "No authorization code in callback")},
    };
    // Both open connections stay pending beside each case. The default limits allow `split` ten
    // seconds from its accept, so the whole loop has to finish within that time.
    for (const Case& c : cases) {
        EXPECT_EQ(browser_request(port, c.request), c.answer) << c.name;
        EXPECT_TRUE(still_waiting()) << c.name;
    }

    // Joins the stored "HTT" to a full request line and supplies the blank line that makes the
    // listener answer.
    split.send("P/1.1\r\nHost: localhost:21849\r\n\r\n");
    EXPECT_EQ(split.answer(), kSuccessPage);
    Result<OAuthCallbackResult> got = result.get();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got.value().code, "the-real-one");
    EXPECT_EQ(silent.answer(), "");  // closed with the rest, unanswered
    EXPECT_FALSE(port_is_listening(port));
}

TEST_F(OAuthListenerTest, TheWaitAndEachRequestAreBounded) {
    // A connection that never finishes its headers is dropped while the wait goes on.
    ASSERT_TRUE(start_oauth_server(state));
    Promise promise;
    std::future<Result<OAuthCallbackResult>> result = promise.get_future();
    // An hour for the whole wait leaves the one-millisecond header limit as the only one that can
    // act here.
    wait_for_oauth_callback(
        state, kState,
        [&promise](Result<OAuthCallbackResult> r) { promise.set_value(std::move(r)); },
        {std::chrono::hours(1), std::chrono::milliseconds(1)});
    Browser slow(port);
    slow.send("GET /?code=x&state=");
    EXPECT_EQ(slow.answer(), "");
    EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // With so short a limit a request may be cut before it is in; the right one ends the wait.
    std::string answer;
    // An empty answer means the connection was cut, so the request is sent again. Were the
    // listener gone, browser_request would return "<connect failed>", which ends the loop and
    // fails the comparison below.
    while (answer.empty())
        answer = browser_request(port, get("code=c&state=" + std::string(kState)));
    EXPECT_EQ(answer, kSuccessPage);
    EXPECT_EQ(result.get().value().code, "c");

    // Without any callback the wait ends by itself and frees the port.
    ASSERT_TRUE(start_oauth_server(state));
    Promise timed_out;
    // The limits are now the other way round: the total of one millisecond runs out first, and no
    // browser connects.
    wait_for_oauth_callback(
        state, kState,
        [&timed_out](Result<OAuthCallbackResult> r) { timed_out.set_value(std::move(r)); },
        {std::chrono::milliseconds(1), std::chrono::seconds(10)});
    Result<OAuthCallbackResult> none = timed_out.get_future().get();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Timed out waiting for the OAuth callback");
    EXPECT_EQ(none.error_kind(), ErrorKind::TimedOut);
    EXPECT_FALSE(port_is_listening(port));
}

TEST_F(OAuthListenerTest, AWaitWithoutAStateIsRefusedAndKeepsTheListener) {
    ASSERT_TRUE(start_oauth_server(state));
    Promise promise;
    // The empty state is rejected before the listener is taken, and the callback runs inside this
    // call, so the promise is already set when it returns.
    wait_for_oauth_callback(
        state, "", [&](Result<OAuthCallbackResult> r) { promise.set_value(std::move(r)); });
    Result<OAuthCallbackResult> refused = promise.get_future().get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The OAuth state of the authorization request is required");
    // No second start is needed, because the refused wait left the socket in the slot.
    Exchange e = run_wait(state, port, get("code=later&state=" + std::string(kState)));
    ASSERT_TRUE(e.result) << e.result.error();
    EXPECT_EQ(e.result.value().code, "later");
}

TEST_F(OAuthListenerTest, SecondStartWhileOpenFailsAndKeepsTheFirst) {
    ASSERT_TRUE(start_oauth_server(state));
    // The first socket still listens on this address, so bind fails, and it does so before the
    // slot is touched.
    Result<std::uint16_t> again = start_oauth_server(state);
    ASSERT_FALSE(again);
    // rfind with position 0 tests for a prefix; the rest is the system's own error text, which is
    // not compared.
    EXPECT_EQ(again.error().rfind(
                  "Failed to bind OAuth server on port " + std::to_string(port) + ": ", 0),
              0u)
        << again.error();
    EXPECT_EQ(again.error_kind(), ErrorKind::System);
    // The first listener is still in the slot and serves the callback.
    Exchange e = run_wait(state, port, get("code=first&state=" + std::string(kState)));
    ASSERT_TRUE(e.result);
    EXPECT_EQ(e.result.value().code, "first");
}

TEST_F(OAuthListenerTest, StartSucceedsAgainAfterACompletedWait) {
    ASSERT_TRUE(start_oauth_server(state));
    ASSERT_TRUE(run_wait(state, port, get("code=one&state=" + std::string(kState))).result);
    // The finished wait left the slot empty and its socket closed, so the port can be bound again.
    ASSERT_TRUE(start_oauth_server(state));
    Exchange e = run_wait(state, port, get("code=two&state=" + std::string(kState)));
    ASSERT_TRUE(e.result);
    EXPECT_EQ(e.result.value().code, "two");
}

TEST_F(OAuthListenerTest, WaitWithoutListener) {
    Promise promise;
    // With an empty slot no thread is started; the callback gets the error before this call
    // returns.
    wait_for_oauth_callback(
        state, kState, [&](Result<OAuthCallbackResult> r) { promise.set_value(std::move(r)); });
    Result<OAuthCallbackResult> result = promise.get_future().get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No OAuth server running");
}

TEST_F(OAuthListenerTest, SecondWaitDuringAWaitFindsNoListener) {
    ASSERT_TRUE(start_oauth_server(state));
    Promise first;
    // The listener is taken on the calling thread before the waiting thread starts, so the second
    // wait is certain to find the slot empty.
    wait_for_oauth_callback(state, kState,
                            [&](Result<OAuthCallbackResult> r) { first.set_value(std::move(r)); });
    Promise second;
    wait_for_oauth_callback(state, kState,
                            [&](Result<OAuthCallbackResult> r) { second.set_value(std::move(r)); });
    EXPECT_EQ(second.get_future().get().error(), "No OAuth server running");
    EXPECT_FALSE(start_oauth_server(state));  // the waiting thread still holds the port
    // Ends the first wait, whose detached thread still refers to the local promise; the page
    // itself does not matter here.
    browser_request(port, get("code=z&state=" + std::string(kState)));
    EXPECT_EQ(first.get_future().get().value().code, "z");
}

}  // namespace
}  // namespace orvella
