/*
 * Tests ISO parsing together with formatting, then local day limits in real time zones. The zone
 * tests need a time zone database that the date library can load.
 */
#include "util/time.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(Time, IsoTextsRoundTripAndOffsetsAreApplied) {
    struct Case {
        const char* text;
        const char* utc;  // nullptr: refused
    };
    const Case cases[] = {
        {"2024-05-01T12:00:00.000Z", "2024-05-01T12:00:00.000Z"},
        {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00.000Z"},
        {"2024-05-01T12:00Z", "2024-05-01T12:00:00.000Z"},
        {"2024-05-01T12:00:00.5Z", "2024-05-01T12:00:00.500Z"},
        {"2024-05-01T12:00:00.123456Z", "2024-05-01T12:00:00.123Z"},
        {"2024-05-01T14:30:00+02:30", "2024-05-01T12:00:00.000Z"},
        {"2024-05-01T00:00:00-01:00", "2024-05-01T01:00:00.000Z"},
        {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
        {"2024-05-01T12:00:00", nullptr},  // no offset: ambiguous
        {"2024-02-30T12:00:00Z", nullptr},
        {"2024-05-01T25:00:00Z", nullptr},
        {"yesterday", nullptr},
        {"", nullptr},
        {"2024-05-01T12:00:00Zjunk", nullptr},
    };
    // Each accepted text is parsed and formatted again, so differing spellings of an instant must
    // meet in one UTC text.
    for (auto& c : cases) {
        auto parsed = parse_iso(c.text);
        if (!c.utc) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        // ASSERT ends the test here, since the next line would read an empty optional.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(format_iso(*parsed), c.utc) << c.text;
    }
}

TEST(Time, LocalDaysFollowTheZoneIncludingDaylightSavingChanges) {
    // Berlin moved the clocks forward on 31 March 2024: that day has 23 hours.
    auto spring = local_day_bounds("Europe/Berlin", *parse_date("2024-03-31"));
    EXPECT_EQ(format_iso(spring.start), "2024-03-30T23:00:00.000Z");
    // It starts at 23:00Z under +1 hour and ends at 22:00Z under +2 hours.
    EXPECT_EQ(spring.end - spring.start, 23 * 3600 * 1000LL);
    auto autumn = local_day_bounds("Europe/Berlin", *parse_date("2024-10-27"));
    // The reverse change: from 22:00Z on the 26th to 23:00Z on the 27th is 25 hours.
    EXPECT_EQ(autumn.end - autumn.start, 25 * 3600 * 1000LL);
    // Unknown zones count as UTC rather than failing.
    EXPECT_EQ(format_iso(local_day_start("Not/AZone", *parse_date("2024-01-01"))),
              "2024-01-01T00:00:00.000Z");
    // 03:00Z is still 22:00 on 1 January in New York, so the day began at 05:00Z on the 1st.
    EXPECT_EQ(format_iso(local_midnight("America/New_York", *parse_iso("2024-01-02T03:00:00Z"))),
              "2024-01-01T05:00:00.000Z");
    EXPECT_TRUE(is_valid_time_zone("Asia/Kolkata"));
    EXPECT_FALSE(is_valid_time_zone("../../etc/passwd"));
}

}  // namespace
}  // namespace orvella
