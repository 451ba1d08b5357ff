/*
 * Feeds fixed strings to the two text checks that decide what a found port means, so no service
 * has to run and no real /proc table is read. One test covers the HTTP answer, the other the owner
 * lookup in the socket table.
 */
#include "local_service.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(LocalServiceProbe, TellsAnOrvellaServiceFromAnotherProgram) {
    const std::string orvella =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
        "{\"macos\":{\"version\":\"2.1.0\",\"download_url\":\"x\"},"
        "\"linux\":{\"version\":\"2.1.0\",\"download_url\":\"x\"}}";
    // Each rejected answer misses one thing the first has: a JSON body, a 200 status, the blank
    // line and body after the headers, or HTTP altogether.
    struct Case {
        std::string response;
        bool orvella;
    } cases[] = {
        {orvella, true},
        {"HTTP/1.0 200 OK\r\n\r\n<html>linux download_url</html>", false},
        {"HTTP/1.1 404 Not Found\r\n\r\n{\"linux\":{\"download_url\":1}}", false},
        {"HTTP/1.1 200 OK\r\n", false},
        {"", false},
        {"SSH-2.0-OpenSSH_9.2\r\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_orvella_answer(c.response), c.orvella) << c.response;
}

TEST(LocalServiceProbe, FindsTheOwnerOfTheListeningSocket) {
    // Ports are in hexadecimal, 1F40 being 8000 and 1F41 8001, and st 0A marks a listening socket,
    // 01 a connected one. Row 0 shares port 8000 with row 2, so matching the port alone would
    // return 1001.
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:1F40 0100007F:D2A4 01 00000000:00000000 00:00000000 00000000  1001 "
        "       0 111 1\n"
        "   1: 0100007F:1F41 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1002 "
        "       0 112 1\n"
        "   2: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
        "       0 113 1\n";
    EXPECT_EQ(listener_uid(table, 8000), 1000);  // the connected socket on 8000 is not the listener
    EXPECT_EQ(listener_uid(table, 8001), 1002);
    EXPECT_EQ(listener_uid(table, 8002), -1);
    EXPECT_EQ(listener_uid("", 8000), -1);
}

}  // namespace
}  // namespace orvella
