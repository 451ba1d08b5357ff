#include "util/peer.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(Peer, LoopbackAddresses) {
    for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(is_loopback_address(a)) << a;
    for (const char* a :
         {"10.0.0.1", "192.168.1.5", "::ffff:10.0.0.1", "fe80::1", "", "1127.0.0.1"})
        EXPECT_FALSE(is_loopback_address(a)) << a;
}

TEST(Peer, FindsTheClientSideOfTheConnection) {
    // 8000 = 1F40; the service's own accepted socket (local 8000) and the listener are owned by
    // the service's user, the client's socket (local 53924 = D2A4) by the client's.
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
        "   0: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000\n"
        "   1: 0100007F:1F40 0100007F:D2A4 01 00000000:00000000 00:00000000 00000000  1000\n"
        "   2: 0100007F:D2A4 0100007F:1F40 01 00000000:00000000 00:00000000 00000000  1001\n"
        "   3: 0100007F:D2A5 0100007F:1F41 01 00000000:00000000 00:00000000 00000000  1002\n";
    EXPECT_EQ(connection_uid(table, 53924, 8000), 1001);
    EXPECT_EQ(connection_uid(table, 53925, 8000), std::nullopt);  // that one went to another port
    EXPECT_EQ(connection_uid("", 53924, 8000), std::nullopt);
}

}  // namespace
}  // namespace orvella
