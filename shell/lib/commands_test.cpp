/*
 * Exercises the dispatcher from JSON text going in to JSON or error text coming out. The dispatch
 * helper parses the arguments, runs one command and flattens its answer into an Outcome, while
 * RecordingHost notes what got through to the windowing side. Failing cases check the text, the
 * error kind and that the host was left alone. Passing cases check the values the host received or
 * the listener's own answer.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvella {
namespace {

// The optionals tell a call that never came from one with empty strings. Both overrides answer at
// once with JSON null, and the other commands keep the defaults of CommandHost.
class RecordingHost : public CommandHost {
public:
    std::optional<OAuthWebviewRequest> webview;
    std::optional<std::string> opened;
    void open_oauth_webview(OAuthWebviewRequest request, Reply reply) override {
        webview = request;
        reply(boost::json::value(nullptr));
    }
    void open_url(std::string url, Reply reply) override {
        opened = url;
        reply(boost::json::value(nullptr));
    }
};

// The kind has a meaning only when ok is false; a successful outcome leaves it at Failed.
struct Outcome {
    bool ok;
    std::string text;  // serialised value or error text
    ErrorKind kind = ErrorKind::Failed;
};

Outcome dispatch(CommandDispatcher& dispatcher, std::string_view command,
                 std::string_view args_json) {
    // If the command never answers, this text stays and the comparison in the test fails visibly.
    Outcome outcome{false, "no reply"};
    // The callback writes to a local by reference, so this helper suits only commands that answer
    // before dispatch returns. A later reply would write to a variable that no longer exists.
    dispatcher.dispatch(command, boost::json::parse(args_json), [&](CommandResult r) {
        outcome = r ? Outcome{true, boost::json::serialize(r.value())}
                    : Outcome{false, r.error(), r.error_kind()};
    });
    return outcome;
}

TEST(CommandDispatcher, RejectsBadArgumentsBeforeRunning) {
    // Texts are compared whole. The row lacking only title shows that the check goes on past three
    // good keys, and the row with a boolean redirectPrefix shows that it stops at the bad one.
    struct Case {
        const char* command;
        const char* args;
        const char* error;
    } cases[] = {
        {"open_url", "{}", "invalid args `url` for command `open_url`: missing required key url"},
        {"open_url", R"({"url":42})",
         "invalid args `url` for command `open_url`: expected a string, got a number"},
        {"open_url", R"({"url":null})",
         "invalid args `url` for command `open_url`: expected a string, got null"},
        {"open_url", R"(["https://x"])",
         "invalid args for command `open_url`: expected an object, got an array"},
        {"open_oauth_webview",
         R"({"url":"https://a","redirectPrefix":"https://b","label":"apple-auth"})",
         "invalid args `title` for command `open_oauth_webview`: missing required key title"},
        {"open_oauth_webview",
         R"({"url":"https://a","redirectPrefix":true,"label":"l","title":"t"})",
         "invalid args `redirectPrefix` for command `open_oauth_webview`: expected a string, got a "
         "boolean"},
        {"wait_for_oauth_callback", "{}",
         "invalid args `state` for command `wait_for_oauth_callback`: missing required key state"},
        {"answer_app_command", R"({"id":"1","status":"done","message":"m"})",
         "invalid args `status` for command `answer_app_command`: expected \"ok\" or \"error\""},
        {"answer_app_command", R"({"id":1,"status":"ok","message":"m"})",
         "invalid args `id` for command `answer_app_command`: expected a string, got a number"},
        {"delete_everything", "{}", "command delete_everything not found"},
        {"", "{}", "command  not found"},
    };
    // State and host are new for each case, so a call recorded in one row cannot show up in the
    // next.
    for (const Case& c : cases) {
        OAuthState oauth(0);
        RecordingHost host;
        CommandDispatcher dispatcher(oauth, host);
        Outcome outcome = dispatch(dispatcher, c.command, c.args);
        EXPECT_FALSE(outcome.ok) << c.command << " " << c.args;
        EXPECT_EQ(outcome.text, c.error);
        // The page tells a wrong call from a missing command by the kind, not by the text.
        const bool unknown = std::string_view(c.command) != "open_url" &&
                             !std::string_view(c.command).starts_with("open_oauth") &&
                             !std::string_view(c.command).starts_with("wait_") &&
                             !std::string_view(c.command).starts_with("answer_");
        // The prefixes above cover just the known commands in this table. A new row for another
        // one, such as configure_away, needs its prefix added there, or the test will expect
        // UnknownCommand.
        EXPECT_EQ(outcome.kind, unknown ? ErrorKind::UnknownCommand : ErrorKind::InvalidArgs)
            << c.command;
        // Either optional being set would mean that the host was called in spite of the error.
        EXPECT_FALSE(host.webview || host.opened);
    }
}

TEST(CommandDispatcher, PassesCheckedArgumentsToTheHost) {
    OAuthState oauth(0);
    RecordingHost host;
    CommandDispatcher dispatcher(oauth, host);

    // The extra key shows that unlisted arguments do not make a call fail.
    Outcome opened =
        dispatch(dispatcher, "open_url", R"({"url":"https://example.org/a?b=c","extra":1})");
    EXPECT_TRUE(opened.ok);
    EXPECT_EQ(opened.text, "null");
    // An empty optional is unequal to any string, so this also fails if the host was never called.
    EXPECT_EQ(host.opened, "https://example.org/a?b=c");

    dispatch(
        dispatcher, "open_oauth_webview",
        R"({"url":"https://idp.test/auth","redirectPrefix":"https://app.test","label":"apple-auth","title":"Sign in with Apple"})");
    // This has to be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(host.webview);
    EXPECT_EQ(host.webview->url, "https://idp.test/auth");
    EXPECT_EQ(host.webview->redirect_prefix, "https://app.test");
    EXPECT_EQ(host.webview->label, "apple-auth");
    EXPECT_EQ(host.webview->title, "Sign in with Apple");
}

TEST(CommandDispatcher, RunsTheListenerCommands) {
    OAuthState oauth(0);  // port 0: the system picks one, so the test never collides
    RecordingHost host;
    CommandDispatcher dispatcher(oauth, host);
    // The wait comes before the start on purpose: with no server running it is answered at once,
    // which the helper relies on.
    Outcome waited = dispatch(dispatcher, "wait_for_oauth_callback", R"({"state":"s"})");
    EXPECT_EQ(waited.text, "No OAuth server running");
    EXPECT_EQ(waited.kind, ErrorKind::NotRunning);
    Outcome started = dispatch(dispatcher, "start_oauth_server", "{}");
    EXPECT_TRUE(started.ok);
    EXPECT_EQ(started.text, "0");  // the configured port number, as JSON
}

TEST(CommandDispatcher, SerialisesTheCallbackResultInOrder) {
    // Comparing the serialised text checks the order of the keys as well as their values.
    EXPECT_EQ(boost::json::serialize(to_json({"4/0x", "http://localhost:21849"})),
              R"({"code":"4/0x","redirect_uri":"http://localhost:21849"})");
}

}  // namespace
}  // namespace orvella
