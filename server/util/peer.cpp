/*
 * Finds which user owns the client end of a loopback TCP connection by searching the kernel's
 * socket tables. loopback_peer_uid reads the tables and connection_uid searches their text, so the
 * search also works on a table given as a string.
 */
#include "util/peer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace orvella {

namespace {

// Reads the hexadecimal port after the last colon: "0100007F:1F40" gives 8000. No digits, or
// anything after them, gives nullopt.
std::optional<long> port_of(const std::string& address) {
    auto colon = address.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    char* end = nullptr;
    long port = std::strtol(address.c_str() + colon + 1, &end, 16);
    if (*end != '\0' || end == address.c_str() + colon + 1) return std::nullopt;
    return port;
}

}  // namespace

bool is_loopback_address(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" ||
           address.rfind("::ffff:127.", 0) == 0;
}

std::optional<long> connection_uid(const std::string& table, unsigned short peer_port,
                                   unsigned short local_port) {
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        // Stops at eight words, since the uid is the eighth column, f[7].
        for (std::string word; fields >> word && f.size() < 8;) f.push_back(word);
        // The client's own socket: its local end is the peer's port, its far end ours.
        if (f.size() < 8 || f[3] != "01") continue;  // 01: established
        // An unreadable port is nullopt, which differs from every number, so its row is skipped.
        if (port_of(f[1]) != long(peer_port) || port_of(f[2]) != long(local_port)) continue;
        char* end = nullptr;
        long uid = std::strtol(f[7].c_str(), &end, 10);
        if (*end == '\0') return uid;
    }
    return std::nullopt;
}

std::optional<long> loopback_peer_uid(unsigned short peer_port, unsigned short local_port) {
    // A table that cannot be opened yields an empty text, and the search goes on with the next.
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        if (auto uid = connection_uid(text.str(), peer_port, local_port)) return uid;
    }
    return std::nullopt;
}

}  // namespace orvella
