// The service's log on stderr: a line per request, each written whole.
#pragma once

#include <chrono>
#include <string>

namespace orvella {

// One system call per line: lines from several threads never interleave, and a request's log costs
// no stream flushes.
void write_log_line(const std::string& line);
// The path as logged: link tokens in the UI's verification and reset routes are hidden.
std::string redact_path(const std::string& path);
// "METHOD path status 1.23ms", with the time since start.
void log_request(const char* method, const std::string& path, int status,
                 std::chrono::steady_clock::time_point start);

}  // namespace orvella
