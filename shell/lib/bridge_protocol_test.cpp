/*
 * Pins down the text that passes between page and shell: which messages are accepted, which error
 * each rejected one gets, and the exact JSON of replies and events. Replies are compared as whole
 * strings, so key order counts too. Nothing here runs the shim; its source is only searched for
 * the substituted values.
 */
#include "bridge_protocol.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(BridgeProtocol, AcceptsOnlyMessagesCarryingTheToken) {
    const std::string token = make_bridge_token();
    EXPECT_EQ(token.size(), 32u);
    // Two calls must differ, which a constant or a fixed seed would fail.
    EXPECT_NE(token, make_bridge_token());

    const std::string good =
        R"({"token":")" + token + R"(","kind":"invoke","name":"open_url","args":{"url":"x"}})";
    Result<BridgeMessage> parsed = parse_bridge_message(good, token);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed.value().kind, BridgeMessage::Kind::Invoke);
    EXPECT_EQ(parsed.value().name, "open_url");
    EXPECT_EQ(boost::json::serialize(parsed.value().args), R"({"url":"x"})");

    const std::string refused = "bridge call refused: not from a page of the shell";
    // The token cut to 31 characters plus "X" keeps the length at 32, so it gets past the length
    // test and fails on its last byte; "X" is no hex digit and can never match by chance. The last
    // two cases carry the right token, so they reach the checks on kind and name.
    struct Case {
        std::string json;
        std::string error;
    } cases[] = {
        {R"({"kind":"invoke","name":"open_url","args":{}})", refused},
        {R"({"token":"guess","kind":"invoke","name":"open_url"})", refused},
        {R"({"token":")" + token.substr(0, 31) + R"(X","kind":"invoke","name":"open_url"})",
         refused},
        {R"({"token":42,"kind":"invoke","name":"open_url"})", refused},
        {"not json", "malformed bridge message"},
        {R"(["invoke"])", "malformed bridge message"},
        {R"({"token":")" + token + R"(","kind":"eval","name":"x"})", "malformed bridge message"},
        {R"({"token":")" + token + R"(","kind":"invoke"})", "malformed bridge message"},
    };
    for (const Case& c : cases) {
        Result<BridgeMessage> r = parse_bridge_message(c.json, token);
        ASSERT_FALSE(r) << c.json;
        EXPECT_EQ(r.error(), c.error) << c.json;
        // The expected kind follows from the expected text: Refused for token failures,
        // InvalidArgs for malformed messages.
        EXPECT_EQ(r.error_kind(), c.error == refused ? ErrorKind::Refused : ErrorKind::InvalidArgs)
            << c.json;
    }
}

TEST(BridgeProtocol, MissingArgsBecomeAnEmptyObject) {
    Result<BridgeMessage> r =
        parse_bridge_message(R"({"token":"t","kind":"window","name":"set_theme"})", "t");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value().kind, BridgeMessage::Kind::Window);
    EXPECT_EQ(boost::json::serialize(r.value().args), "{}");
}

TEST(BridgeProtocol, RepliesAndEventsAreJson) {
    EXPECT_EQ(bridge_reply(Result<boost::json::value>(boost::json::value(21849))),
              R"({"ok":true,"value":21849})");
    EXPECT_EQ(bridge_reply(Result<boost::json::value>(
                  make_error(ErrorKind::NotRunning, "No \"OAuth\" server"))),
              R"({"ok":false,"error":"No \"OAuth\" server","kind":"not_running"})");
    // An error made without a kind is reported as "failed", the same word the shim falls back to.
    EXPECT_EQ(bridge_reply(Result<boost::json::value>(make_error("broke"))),
              R"({"ok":false,"error":"broke","kind":"failed"})");
    EXPECT_EQ(
        bridge_emit_script("t", "oauth-webview-callback",
                           boost::json::value("https://a/?x=\"</script>")),
        R"(window.__ORVELLA_EMIT__ && window.__ORVELLA_EMIT__("t", "oauth-webview-callback", "https://a/?x=\"</script>");)");
    // A quote inside the token shows that it is escaped on its way into the script, not pasted in
    // raw.
    const std::string shim = bridge_shim_source("tok\"en");
    EXPECT_NE(shim.find(R"(const token = "tok\"en";)"), std::string::npos);
    EXPECT_NE(shim.find("window.webkit.messageHandlers.orvella"), std::string::npos);
}

}  // namespace
}  // namespace orvella
