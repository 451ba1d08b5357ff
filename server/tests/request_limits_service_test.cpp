// Large uploads against the real binary: who may send one, and how many at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "tests/server_process.h"

namespace orvella::test {
namespace {

constexpr std::size_t kLarge = 30 * 1000 * 1000;  // under the journal's 32 MiB limit

// Sends only the head of an upload announcing `length` bytes; keeps the connection.
class PendingUpload {
public:
    PendingUpload(int port, std::size_t length, const std::string& token) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("connect failed");
        timeval tv{3, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string head =
            "POST /api/time-tracking/sync-offline/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: application/json\r\nContent-Length: " +
            std::to_string(length) + "\r\n";
        if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
        head += "\r\n";
        if (::send(m_fd, head.data(), head.size(), MSG_NOSIGNAL) != ssize_t(head.size()))
            throw std::runtime_error("send failed");
    }
    ~PendingUpload() { ::close(m_fd); }
    // The status the service answered before the body came, or 0 when it is still waiting.
    int early_status() {
        std::string got;
        char buf[4096];
        while (got.find("\r\n") == std::string::npos) {
            ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) return 0;
            got.append(buf, size_t(n));
        }
        return std::stoi(got.substr(9, 3));
    }

private:
    int m_fd = -1;
};

class RequestLimits : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = server.post("/api/auth/signup/", R"({"email":"max@example.com",
            "password":"correct horse","password_confirm":"correct horse",
            "turnstile_token":"t","timezone":"UTC"})");
        ASSERT_EQ(r.status, 201) << r.body;
        token = std::string(r.obj()["tokens"].at("access").as_string());
    }
    TempDir dir;
    ServerProcess server{dir.path()};
    std::string token;
};

TEST_F(RequestLimits, ALargeUploadIsRefusedBeforeItsBodyWithoutAValidToken) {
    EXPECT_EQ(PendingUpload(server.port(), kLarge, "").early_status(), 401);
    EXPECT_EQ(PendingUpload(server.port(), kLarge, "forged").early_status(), 401);
    // A signed-in upload is read: the service waits for its body.
    EXPECT_EQ(PendingUpload(server.port(), kLarge, token).early_status(), 0);
}

TEST_F(RequestLimits, LargeUploadsShareOneBudgetThatIsGivenBackAfterEachRequest) {
    auto third_is_refused = [&] {
        PendingUpload first(server.port(), kLarge, token), second(server.port(), kLarge, token);
        PendingUpload third(server.port(), kLarge, token);
        return third.early_status() == 503;
    };
    EXPECT_TRUE(third_is_refused());
    std::string body = R"({"segments":[],"padding":")" + std::string(kLarge - 40, 'x') + "\"}";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(server.post("/api/time-tracking/sync-offline/", body, token).status, 200);
    // Finished and dropped uploads hold nothing: two fit again, the third does not.
    EXPECT_TRUE(third_is_refused());
    // Small requests never touch the budget.
    EXPECT_EQ(server.get("/api/time-tracking/current/", token).status, 200);
}

}  // namespace
}  // namespace orvella::test
