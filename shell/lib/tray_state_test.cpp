/*
 * Pins down which JSON parse_tray_state accepts, and checks that the shown time and the wait until
 * its next change agree.
 */
#include "tray_state.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(TrayState, ReadsThePagesStateAndRefusesAnythingElse) {
    // Nine names go in, one more than kTrayChoices, so "i" is dropped and "h" becomes the last.
    Result<TrayState> state = parse_tray_state(boost::json::parse(
        R"({"signed_in":true,"running":{"name":"Deep work","start_ms":1700000000000},
            "choices":["a","b","c","d","e","f","g","h","i"]})"));
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(state.value().running->name, "Deep work");
    EXPECT_EQ(state.value().choices.size(), kTrayChoices);
    EXPECT_EQ(state.value().choices.back(), "h");

    Result<TrayState> idle =
        parse_tray_state(boost::json::parse(R"({"signed_in":false,"running":null,"choices":[]})"));
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle.value().running);

    // In order: not an object, no choices, no signed_in, a name that is a number, a running
    // activity without start_ms, and a start_ms that is text.
    for (const char* bad :
         {R"([])", R"({"signed_in":true,"running":null})", R"({"running":null,"choices":[]})",
          R"({"signed_in":true,"running":null,"choices":[1]})",
          R"({"signed_in":true,"running":{"name":"x"},"choices":[]})",
          R"({"signed_in":true,"running":{"name":"x","start_ms":"soon"},"choices":[]})"})
        EXPECT_FALSE(parse_tray_state(boost::json::parse(bad))) << bad;
}

TEST(TrayState, ShowsMinutesAndWakesWhenTheyChange) {
    // Both functions are checked on the same elapsed time, since the wait must end just when the
    // text changes: at 59999 ms the text is still "0:00" and 1 ms remains.
    struct Case {
        std::int64_t elapsed_ms;
        const char* text;
        std::int64_t next_ms;
    };
    const Case cases[] = {
        {0, "0:00", 60000},
        {59999, "0:00", 1},
        {65 * 60000 + 30000, "1:05", 30000},
        {25 * 3600000LL, "25:00", 60000},
        // A start a little ahead of this clock (another device's) shows zero until it is reached.
        {-5000, "0:00", 5000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tray_elapsed(c.elapsed_ms), c.text) << c.elapsed_ms;
        EXPECT_EQ(until_next_minute(c.elapsed_ms), c.next_ms) << c.elapsed_ms;
    }
}

}  // namespace
}  // namespace orvella
