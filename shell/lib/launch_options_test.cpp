/*
 * Runs tables of argument lists through parse_launch_options(), one table that must be accepted
 * and one that must be refused with an exact message.
 */
#include "launch_options.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

// Covers a start without arguments, flags mixed with commands, and both spellings of --switch,
// with the spaces around a name trimmed.
TEST(LaunchOptions, ReadsCommandsAndFlags) {
    struct Case {
        std::vector<std::string_view> args;
        std::optional<AppCommand::Kind> kind;
        std::string activity;
        bool automation;
    };
    const Case cases[] = {
        {{}, std::nullopt, "", false},
        {{"--toggle"}, AppCommand::Kind::Toggle, "", false},
        {{"--automation", "--stop"}, AppCommand::Kind::Stop, "", true},
        {{"--show"}, AppCommand::Kind::Show, "", false},
        {{"--switch", "  Deep work "}, AppCommand::Kind::Switch, "Deep work", false},
        {{"--switch=Sleep"}, AppCommand::Kind::Switch, "Sleep", false},
        // A name that looks like an option is still the name.
        {{"--switch", "--stop"}, AppCommand::Kind::Switch, "--stop", false},
    };
    for (const Case& c : cases) {
        Result<LaunchOptions> parsed = parse_launch_options(c.args);
        // Stops the test here on a failure, since value() below needs a successful result.
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed.value().automation, c.automation);
        // Both sides must agree before the command is read: an expected kind with no parsed
        // command would otherwise read an empty optional.
        ASSERT_EQ(parsed.value().command.has_value(), c.kind.has_value());
        if (c.kind) {
            EXPECT_EQ(parsed.value().command->kind, *c.kind);
            EXPECT_EQ(parsed.value().command->activity, c.activity);
        }
    }
}

// A missing name, a blank one and an empty one after "=" must give the same message. With two
// commands, the error names the second.
TEST(LaunchOptions, RefusesWhatCannotBeCarriedOut) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown argument \"--frobnicate\""},
        {{"--switch"}, "--switch needs an activity name"},
        {{"--switch", "   "}, "--switch needs an activity name"},
        {{"--switch="}, "--switch needs an activity name"},
        {{"--toggle", "--stop"},
         "only one of --toggle, --switch, --stop and --show may be given, not also \"--stop\""},
    };
    for (const Case& c : cases) {
        Result<LaunchOptions> parsed = parse_launch_options(c.args);
        // An unexpected success ends the test before error() is asked for.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

}  // namespace
}  // namespace orvella
