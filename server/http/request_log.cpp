/*
 * Builds one log line per request and writes it to stderr with write(2), past any stdio or stream
 * buffer. log_request sends the path through redact_path, caps its length, replaces control bytes
 * and adds the method, status and elapsed time. Only the finished line goes to write_log_line.
 */
#include "http/request_log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace orvella {

void write_log_line(const std::string& line) {
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(2, p, left);
        if (n < 0) {
            // A signal retries from the same position; any other error drops the rest of the line
            // without telling the caller.
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= std::size_t(n);
    }
}

std::string redact_path(const std::string& path) {
    for (const char* prefix : {"/verify-email/", "/reset-password/"}) {
        std::string p = prefix;
        // Strictly longer, so a bare "/verify-email/" is logged as it is.
        if (path.size() > p.size() && path.compare(0, p.size(), p) == 0) return p + "<token>";
    }
    return path;
}

void log_request(const char* method, const std::string& path, int status,
                 std::chrono::steady_clock::time_point start) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    // The path only: queries can carry tokens, and so do the UI's mailed-link routes.
    std::string line = redact_path(path);
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    // Runs before the tail adds its newline, so a line break decoded from %0A cannot split the
    // entry.
    for (auto& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    char tail[48];
    int n = std::snprintf(tail, sizeof tail, " %d %gms\n", status, double(us) / 1000.0);
    line.insert(0, " ");
    line.insert(0, method);
    line.append(tail, std::size_t(std::max(0, n)));
    write_log_line(line);
}

}  // namespace orvella
