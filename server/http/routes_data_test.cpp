// The export's pieces are made under the store lock long after its read has ended, so they must
// come from the store that lock guards, not from the connection the read ran on (on PostgreSQL, a
// read pool connection that its thread is already using for the next read).
#include <gtest/gtest.h>

#include "app/app.h"
#include "domain/sessions.h"
#include "domain/tracking.h"
#include "http/routes.h"
#include "tests/test_support.h"

namespace orvella::test {
namespace {

TEST(Export, ItsPiecesComeFromTheSharedStoreNotTheReadsConnection) {
    crypto_init();
    TempDir dir;
    Db shared(dir.path() + "/shared.db");
    Db reads(dir.path() + "/reads.db");  // stands in for a read pool connection
    ManualClock clock(at("2024-06-10T10:00:00Z"));
    Config config;
    config.data_dir = dir.path();
    config.token_secret = std::string(40, 's');
    TokenPair tokens;
    // The same user and session on both, so that the token is good on either.
    for (Db* db : {&shared, &reads}) {
        migrate(*db);
        db->exec(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) "
            "VALUES ('a@x.org', 'a@x.org', 'UTC', 0, 0)");
    }
    App app(config, shared, clock);
    for (Db* db : {&shared, &reads}) tokens = open_session(*db, app.tokens, 1, clock.now());
    auto activity = add_activity(shared, 1, "Kept in the shared store");
    start_tracking(shared, 1, activity, clock.now() - 3600000);
    stop_tracking(shared, 1, clock.now());

    Router router;
    register_data_routes(router);
    HttpRequest request;
    request.path = "/api/data/export/";
    request.query["format"] = "json";
    request.headers["authorization"] = "Bearer " + tokens.access;
    auto found = router.find(request);
    ASSERT_TRUE(std::holds_alternative<Router::Match>(found));
    RouteContext ctx(request, app);
    ctx.set_store(reads);
    auto response = router.run(std::get<Router::Match>(found), ctx);
    ASSERT_EQ(response.status, 200) << response.body;
    ASSERT_TRUE(response.stream);
    std::string body;
    {
        std::lock_guard lock(app.lock);
        while (response.stream(body)) {
        }
    }
    EXPECT_NE(body.find("Kept in the shared store"), std::string::npos) << body;
}

}  // namespace
}  // namespace orvella::test
