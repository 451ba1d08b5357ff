// Requests from pages of another origin against the real binary: the desktop shell's page is one,
// so each of its requests is preceded by a preflight and its live socket names its origin.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "tests/server_process.h"

namespace orvella::test {
namespace {

constexpr const char* kShell = "orvella://localhost";
constexpr const char* kForeign = "http://evil.example";

// Writes raw bytes, as a browser does (a preflight has no Content-Length), and reads the head of
// the answer: its status and its header lines.
std::pair<int, std::string> raw_exchange(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("connect failed");
    }
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    while (got.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    ::close(fd);
    int status = got.size() >= 12 ? std::stoi(got.substr(9, 3)) : 0;
    std::string head = got.substr(0, got.find("\r\n\r\n"));
    for (auto& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
    return {status, head};
}

int raw_status(int port, const std::string& request) { return raw_exchange(port, request).first; }

std::string chunked_post(const std::string& path, const std::string& body) {
    std::ostringstream out;
    out << "POST " << path << " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        << "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 65536) {
        auto piece = body.substr(at, 65536);
        out << std::hex << piece.size() << "\r\n" << piece << "\r\n";
    }
    out << "0\r\n\r\n";
    return out.str();
}

class CrossOrigin : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = server.post("/api/auth/signup/", R"({"email":"max@example.com",
            "password":"correct horse","password_confirm":"correct horse",
            "turnstile_token":"t","timezone":"UTC"})");
        ASSERT_EQ(r.status, 201) << r.body;
        token = std::string(r.obj()["tokens"].at("access").as_string());
    }
    std::pair<int, std::string> preflight(const std::string& path, const std::string& origin,
                                          const std::string& method) {
        return raw_exchange(
            server.port(), "OPTIONS " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin +
                               "\r\nAccess-Control-Request-Method: " + method +
                               "\r\nAccess-Control-Request-Headers: authorization,content-type"
                               "\r\nConnection: close\r\n\r\n");
    }
    TempDir dir;
    ServerProcess server{dir.path()};
    std::string token;
};

// The client's own paths are checked from the UI's contract suite; these are the ones whose
// other rules (large bodies, sign-in, unknown routes) run before a route is found.
TEST_F(CrossOrigin, APreflightIsAnsweredByTheCorsRulesAloneOnAnyPath) {
    for (const char* path :
         {"/api/time-tracking/sync-offline/", "/api/time-tracking/switch/", "/api/auth/login/",
          "/api/activities/7/", "/api/no-such-route/", "/ws/time-tracking/", "/"}) {
        for (const char* method : {"POST", "PATCH", "DELETE", "GET"}) {
            SCOPED_TRACE(std::string(method) + " " + path);
            auto [status, head] = preflight(path, kShell, method);
            EXPECT_EQ(status, 204);
            EXPECT_NE(head.find("access-control-allow-origin: orvella://localhost"),
                      std::string::npos)
                << head;
            EXPECT_NE(head.find("access-control-allow-headers: authorization, content-type"),
                      std::string::npos)
                << head;
            auto methods = head.find("access-control-allow-methods: ");
            ASSERT_NE(methods, std::string::npos) << head;
            std::string lower(method);
            for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_NE(head.substr(methods, head.find("\r\n", methods) - methods).find(lower),
                      std::string::npos);
            auto [foreign_status, foreign] = preflight(path, kForeign, method);
            EXPECT_EQ(foreign_status, 204);
            EXPECT_EQ(foreign.find("access-control-allow"), std::string::npos) << foreign;
        }
    }
}

TEST_F(CrossOrigin, AChunkedBodyIsSizedByWhatArrives) {
    const std::string sync = "/api/time-tracking/sync-offline/";
    // Small and unsigned: it reaches the route, which asks for the token.
    EXPECT_EQ(raw_status(server.port(), chunked_post(sync, R"({"segments":[]})")), 401);
    // Past the ordinary limit and unsigned: refused as too large, not taken in.
    EXPECT_EQ(raw_status(server.port(), chunked_post(sync, std::string(3 * 1024 * 1024, ' '))),
              413);
    // Signed in, a chunked journal is read and applied.
    std::string signed_in = chunked_post(sync, R"({"segments":[]})");
    signed_in.insert(signed_in.find("\r\n\r\n"), "\r\nAuthorization: Bearer " + token);
    EXPECT_EQ(raw_status(server.port(), signed_in), 200);
}

TEST_F(CrossOrigin, TheLiveChannelAdmitsOnlyAllowedOrigins) {
    auto opens = [&](const std::string& origin) {
        try {
            LiveClient client(server.port(), token, origin);
            client.drain_until_pong();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    EXPECT_TRUE(opens(""));  // not a browser
    EXPECT_TRUE(opens(kShell));
    EXPECT_TRUE(opens(server.origin()));
    EXPECT_FALSE(opens(kForeign));
    EXPECT_FALSE(opens("null"));
}

}  // namespace
}  // namespace orvella::test
