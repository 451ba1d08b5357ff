// Who is at the other end of a loopback connection: the user that owns the client's socket, as
// the kernel lists it in /proc/net/tcp and /proc/net/tcp6.
#pragma once

#include <optional>
#include <string>

namespace orvella {

bool is_loopback_address(const std::string& address);

// The owner of the established connection from peer_port to local_port in a /proc/net/tcp-style
// table; nullopt when it is not listed.
std::optional<long> connection_uid(const std::string& table, unsigned short peer_port,
                                   unsigned short local_port);

// The same, read from this machine's tables.
std::optional<long> loopback_peer_uid(unsigned short peer_port, unsigned short local_port);

}  // namespace orvella
