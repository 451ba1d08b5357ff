/*
 * Exercises the listener over real loopback connections. free_port picks a port, browser_request
 * plays the browser, and run_wait joins both halves: it starts the wait, sends one request and
 * collects the result together with the page the browser saw. A successful start_oauth_server has
 * to come before each run_wait. The tests cover the answers for success, error and useless
 * requests, and then who holds the socket when starts and waits overlap or repeat.
 */
#include "oauth_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

namespace orvella {
namespace {

// Spelled out here and not shared with the listener, so a change to the bytes sent makes the tests
// fail.
constexpr const char* kHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";

// A port that was free a moment ago, so parallel test processes do not fight over the fixed one.
std::uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // The port stays 0, so the system assigns one at bind and getsockname reads it back.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Plays the browser: sends `request` (nothing when empty), then reads until the listener closes.
std::string browser_request(std::uint16_t port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "<connect failed>";
    }
    // Closing only the sending side makes the listener's read return 0 bytes, while this side can
    // still receive an answer.
    if (request.empty()) {
        ::shutdown(fd, SHUT_WR);
    } else {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    std::string answer;
    char buffer[4096];
    // The answer may arrive in several pieces; a return of 0 means that the listener has closed
    // the connection.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

struct Exchange {
    Result<OAuthCallbackResult> result = make_error("not run");
    std::string browser_saw;
};

// The socket is already listening when the browser connects, so the system queues the connection
// even if the waiting thread has not reached its accept yet.
Exchange run_wait(OAuthState& state, std::uint16_t port, const std::string& request) {
    std::promise<Result<OAuthCallbackResult>> promise;
    wait_for_oauth_callback(
        state, [&promise](Result<OAuthCallbackResult> r) { promise.set_value(std::move(r)); });
    Exchange exchange;
    exchange.browser_saw = browser_request(port, request);
    // Blocks until the callback has delivered, which keeps the promise it refers to alive for long
    // enough.
    exchange.result = promise.get_future().get();
    return exchange;
}

// The probe is itself a connection and would use up the one request that an open listener serves,
// so it belongs after the wait has ended.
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
    // Declared before state, which is initialised from it; members are set up in the order of
    // declaration.
    std::uint16_t port = free_port();
    OAuthState state{port};
};

TEST(OAuthListenerDefaults, UsesTheFixedPort) { EXPECT_EQ(OAuthState().port(), 21849); }

TEST_F(OAuthListenerTest, SuccessAnswersThePageAndTheBrowser) {
    Result<std::uint16_t> started = start_oauth_server(state);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started.value(), port);

    // %2F in the query must come back as a slash in the code, and the additional scope parameter
    // must not disturb it.
    Exchange e = run_wait(state, port,
                          "GET /?code=4%2F0AbC&scope=email HTTP/1.1\r\nHost: localhost\r\n\r\n");
    ASSERT_TRUE(e.result) << e.result.error();
    EXPECT_EQ(e.result.value().code, "4/0AbC");
    EXPECT_EQ(e.result.value().redirect_uri, "http://localhost:" + std::to_string(port));
    EXPECT_EQ(e.browser_saw,
              std::string(kHeader) +
                  "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
                  "<h2>Authentication successful!</h2><p>You can close this tab and return to "
                  "Orvella.</p><script>window.close()</script></body></html>");
    // Dependable straight after the result, because the listener is closed before the callback
    // runs.
    EXPECT_FALSE(port_is_listening(port));
}

TEST_F(OAuthListenerTest, ErrorCallbacksEscapeTheDescription) {
    // The first case has no description, so the error name stands in for it. The second has a plus
    // sign that must become a space. The third also carries a code, which must lose to the error,
    // and its markup must appear escaped on the page but plain in the returned error.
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
        // The same state starts again in each round, which works only because the previous wait
        // released the port.
        ASSERT_TRUE(start_oauth_server(state));
        Exchange e =
            run_wait(state, port, std::string("GET /callback?") + c.query + " HTTP/1.1\r\n\r\n");
        ASSERT_FALSE(e.result) << c.query;
        EXPECT_EQ(e.result.error(), c.page_error);
        EXPECT_EQ(
            e.browser_saw,
            std::string(kHeader) +
                "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
                "<h2>Authentication failed</h2><p>" +
                c.shown + "</p><p>You can close this tab.</p></body></html>");
    }
}

TEST_F(OAuthListenerTest, RequestsWithoutCodeGetNothingAndCloseTheListener) {
    // A favicon request, a query without a code, and a connection closed without data. Each one
    // uses up the listener, so a start is needed for every round.
    for (const std::string request :
         {"GET /favicon.ico HTTP/1.1\r\n\r\n", "GET /?state=1 HTTP/1.1\r\n\r\n", ""}) {
        ASSERT_TRUE(start_oauth_server(state));
        Exchange e = run_wait(state, port, request);
        ASSERT_FALSE(e.result);
        EXPECT_EQ(e.result.error(), "No authorization code in callback");
        EXPECT_EQ(e.browser_saw, "");
        EXPECT_FALSE(port_is_listening(port));
    }
}

TEST_F(OAuthListenerTest, SecondStartWhileOpenFailsAndKeepsTheFirst) {
    ASSERT_TRUE(start_oauth_server(state));
    // The bind fails before the stored socket is touched, which is what keeps the first listener
    // usable.
    Result<std::uint16_t> again = start_oauth_server(state);
    ASSERT_FALSE(again);
    // rfind with position 0 matches only at the beginning, so this tests the prefix and leaves the
    // system's own error text open.
    EXPECT_EQ(again.error().rfind(
                  "Failed to bind OAuth server on port " + std::to_string(port) + ": ", 0),
              0u)
        << again.error();
    // The first listener is still in the slot and serves the callback.
    Exchange e = run_wait(state, port, "GET /?code=first HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(e.result);
    EXPECT_EQ(e.result.value().code, "first");
}

TEST_F(OAuthListenerTest, StartSucceedsAgainAfterACompletedWait) {
    ASSERT_TRUE(start_oauth_server(state));
    ASSERT_TRUE(run_wait(state, port, "GET /?code=one HTTP/1.1\r\n\r\n").result);
    // The slot is empty and the port is free again; lingering connections from the first round
    // must not block the bind.
    ASSERT_TRUE(start_oauth_server(state));
    Exchange e = run_wait(state, port, "GET /?code=two HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(e.result);
    EXPECT_EQ(e.result.value().code, "two");
}

TEST_F(OAuthListenerTest, WaitWithoutListener) {
    std::promise<Result<OAuthCallbackResult>> promise;
    // With an empty slot the callback runs inside this call, so the future is ready at once and no
    // thread is started.
    wait_for_oauth_callback(
        state, [&](Result<OAuthCallbackResult> r) { promise.set_value(std::move(r)); });
    Result<OAuthCallbackResult> result = promise.get_future().get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No OAuth server running");
}

TEST_F(OAuthListenerTest, SecondWaitDuringAWaitFindsNoListener) {
    ASSERT_TRUE(start_oauth_server(state));
    std::promise<Result<OAuthCallbackResult>> first;
    // The socket is taken out of the slot during this call and not on the new thread, so the
    // second wait finds it empty whatever the timing.
    wait_for_oauth_callback(state,
                            [&](Result<OAuthCallbackResult> r) { first.set_value(std::move(r)); });
    std::promise<Result<OAuthCallbackResult>> second;
    wait_for_oauth_callback(state,
                            [&](Result<OAuthCallbackResult> r) { second.set_value(std::move(r)); });
    EXPECT_EQ(second.get_future().get().error(), "No OAuth server running");
    EXPECT_FALSE(start_oauth_server(state));  // the waiting thread still holds the port
    // Ends the first wait; without a connection its accept would block and the next line would not
    // return.
    browser_request(port, "GET /?code=z HTTP/1.1\r\n\r\n");
    EXPECT_EQ(first.get_future().get().value().code, "z");
}

}  // namespace
}  // namespace orvella
