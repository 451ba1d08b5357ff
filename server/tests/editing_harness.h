// Starts the real service on a free loopback port with a fresh data folder, and talks plain
// HTTP/1.1 and WebSocket to it over POSIX sockets (no network library in the tests).
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace orvella::editing_test {

namespace json = boost::json;

class Service {
public:
    Service() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "orvella-editing-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        m_dir = templ;
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(ORVELLA_SERVER_BINARY, ORVELLA_SERVER_BINARY, "--host", "127.0.0.1", "--port",
                    "0", "--data-dir", m_dir.c_str(), "--dev", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        m_stdout = ::fdopen(out[0], "r");
        char line[512];
        while (std::fgets(line, sizeof line, m_stdout)) {
            std::string text = line;
            auto at = text.find("listening on http://");
            if (at == std::string::npos) continue;
            auto colon = text.rfind(':');
            m_port = std::stoi(text.substr(colon + 1));
            return;
        }
        throw std::runtime_error("the service did not start");
    }
    ~Service() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout) std::fclose(m_stdout);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    int port() const { return m_port; }

private:
    std::string m_dir;
    pid_t m_pid = -1;
    FILE* m_stdout = nullptr;
    int m_port = 0;
};

inline int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("connect failed");
    }
    return fd;
}

inline void send_all(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        sent += size_t(n);
    }
}

struct Reply {
    int status = 0;
    json::value body;
};

inline Reply request(int port, const std::string& method, const std::string& target,
                     const std::optional<json::value>& body = {}, const std::string& token = {}) {
    int fd = connect_to(port);
    std::string payload = body ? json::serialize(*body) : std::string();
    std::string head =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
    if (body) head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + std::to_string(payload.size()) + "\r\n\r\n";
    send_all(fd, head + payload);
    std::string raw;
    char buf[8192];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        raw.append(buf, size_t(n));
    }
    ::close(fd);
    Reply reply;
    if (raw.size() < 12) return reply;
    reply.status = std::stoi(raw.substr(9, 3));
    auto split = raw.find("\r\n\r\n");
    std::string text = split == std::string::npos ? std::string() : raw.substr(split + 4);
    if (text.find_first_not_of(" \r\n\t") != std::string::npos) {
        boost::system::error_code ec;
        reply.body = json::parse(text, ec);
    }
    return reply;
}

// A live-channel client: masked text frames out, unmasked frames in.
class LiveSocket {
public:
    LiveSocket(int port, const std::string& token) {
        m_fd = connect_to(port);
        send_all(m_fd, "GET /ws/time-tracking/?token=" + token +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n");
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!wait_readable(5000) || ::recv(m_fd, &c, 1, 0) != 1)
                throw std::runtime_error("no websocket handshake");
            head += c;
        }
        if (head.find(" 101 ") == std::string::npos) throw std::runtime_error("websocket refused");
    }
    ~LiveSocket() { ::close(m_fd); }

    void send(const json::object& message) {
        std::string text = json::serialize(message);
        std::string frame;
        frame += char(0x81);
        if (text.size() < 126) {
            frame += char(0x80 | text.size());
        } else {
            frame += char(0x80 | 126);
            frame += char((text.size() >> 8) & 0xff);
            frame += char(text.size() & 0xff);
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(mask, 4);
        for (size_t i = 0; i < text.size(); ++i) frame += char(text[i] ^ mask[i % 4]);
        send_all(m_fd, frame);
    }

    // The next message of that type within the time limit, skipping others.
    std::optional<json::object> wait_for(const std::string& type, int timeout_ms = 3000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now())
                               .count());
            auto text = next_text(std::max(left, 1));
            if (!text) return std::nullopt;
            boost::system::error_code ec;
            auto v = json::parse(*text, ec);
            if (!ec && v.is_object() && v.as_object().contains("type") &&
                v.as_object().at("type") == type.c_str())
                return v.as_object();
        }
        return std::nullopt;
    }

private:
    bool wait_readable(int timeout_ms) {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, timeout_ms) > 0;
    }
    bool read_exact(char* out, size_t n, int timeout_ms) {
        size_t got = 0;
        while (got < n) {
            if (!wait_readable(timeout_ms)) return false;
            ssize_t r = ::recv(m_fd, out + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    std::optional<std::string> next_text(int timeout_ms) {
        unsigned char h[2];
        if (!read_exact(reinterpret_cast<char*>(h), 2, timeout_ms)) return std::nullopt;
        uint64_t len = h[1] & 0x7f;
        if (len == 126) {
            unsigned char e[2];
            if (!read_exact(reinterpret_cast<char*>(e), 2, timeout_ms)) return std::nullopt;
            len = (uint64_t(e[0]) << 8) | e[1];
        } else if (len == 127) {
            unsigned char e[8];
            if (!read_exact(reinterpret_cast<char*>(e), 8, timeout_ms)) return std::nullopt;
            len = 0;
            for (unsigned char b : e) len = (len << 8) | b;
        }
        std::string payload(len, '\0');
        if (len && !read_exact(payload.data(), len, timeout_ms)) return std::nullopt;
        if ((h[0] & 0x0f) != 1) return std::string("{}");  // not text: nothing to read
        return payload;
    }

    int m_fd = -1;
};

// A fresh account in the given zone; answers its access token.
inline std::string sign_up(int port, const std::string& email, const std::string& zone = "UTC") {
    auto reply = request(port, "POST", "/api/auth/signup/",
                         json::object{{"email", email},
                                      {"password", "correct horse battery"},
                                      {"password_confirm", "correct horse battery"},
                                      {"turnstile_token", "test"},
                                      {"timezone", zone},
                                      {"registration_source", "linux"}});
    if (reply.status != 201 && reply.status != 200)
        throw std::runtime_error("sign-up failed: " + json::serialize(reply.body));
    return std::string(reply.body.at("tokens").at("access").as_string());
}

inline std::int64_t make_activity(int port, const std::string& token, const std::string& name,
                                  json::value goal = nullptr, json::array assignments = {}) {
    auto reply = request(port, "POST", "/api/activities/",
                         json::object{{"name", name},
                                      {"icon", nullptr},
                                      {"icon_color", nullptr},
                                      {"parent_id", nullptr},
                                      {"trackable", true},
                                      {"assignments", assignments},
                                      {"goal", goal}},
                         token);
    if (reply.status != 201 && reply.status != 200)
        throw std::runtime_error("activity failed: " + json::serialize(reply.body));
    return reply.body.at("id").to_number<std::int64_t>();
}

inline double number(const json::value& v) { return v.to_number<double>(); }

}  // namespace orvella::editing_test
