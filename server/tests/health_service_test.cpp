// The probes a proxy uses to route around an instance, against the real binary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/server_process.h"

namespace orvella::test {
namespace {

// Sends each probe three times over, with a method it accepts and one it refuses, then stops the
// service and searches its log. Stopping comes before reading, so that the log is complete when
// the absence of a line is checked.
TEST(HealthProbes, AnswerWithoutSignInAndStayOutOfTheLog) {
    TempDir dir;
    ServerProcess server(dir.path());
    struct Case {
        http::verb method;
        std::string path;
        int status;
        std::string field, value;
    };
    const std::vector<Case> cases = {
        {http::verb::get, "/healthz", 200, "status", "ok"},
        {http::verb::get, "/readyz", 200, "status", "ready"},
        {http::verb::post, "/healthz", 405, "", ""},
        {http::verb::post, "/readyz", 405, "", ""},
    };
    for (int round = 0; round < 3; ++round)
        for (auto& c : cases) {
            auto r = server.request(c.method, c.path);
            EXPECT_EQ(r.status, c.status) << c.path;
            // An empty field marks the refused methods, whose body is not looked at.
            if (!c.field.empty()) {
                EXPECT_EQ(r.obj()[c.field], c.value.c_str()) << c.path;
            }
            if (c.status == 200) {
                EXPECT_EQ(r.headers["cache-control"], "no-store") << c.path;
            }
        }
    // A request after the probes is logged as ever; the probes that succeeded are not.
    EXPECT_EQ(server.get("/api/desktop-version/").status, 200);
    // The trailing slash makes this another path, which must not be taken for the probe.
    EXPECT_EQ(server.get("/readyz/").status, 404);
    server.stop(SIGTERM);
    std::ifstream in(dir.path() + "/server.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("GET /api/desktop-version/ 200"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("GET /healthz"), std::string::npos) << log.str();
    // The space after the path keeps the 404 for /readyz/ from matching; only the successful probe
    // must be absent.
    EXPECT_EQ(log.str().find("GET /readyz "), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("POST /readyz 405"), std::string::npos) << log.str();
}

}  // namespace
}  // namespace orvella::test
