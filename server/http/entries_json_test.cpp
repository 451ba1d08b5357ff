#include "http/entries_json.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace orvella {
namespace {

Millis t(const char* iso) { return *parse_iso(iso); }

// The day list is written as text directly; it must read exactly as the record built as a value.
TEST(EntriesJson, DayRecordTextEqualsTheRecordValue) {
    const Millis day_start = t("2025-03-10T00:00:00Z");
    const Millis now = t("2025-03-10T15:00:00Z");
    const Millis made = t("2025-03-09T08:00:00.123Z");
    std::vector<EntryRow> rows = {
        // Finished inside the day, with an icon and colour.
        {7, 1, 3, t("2025-03-10T08:00:00Z"), t("2025-03-10T09:30:00.999Z"), made, now, "Work",
         "icon:briefcase", "#ff0000"},
        // Began the day before, still running, without an icon.
        {8, 1, 4, t("2025-03-09T22:00:00Z"), std::nullopt, made, made, "Sleep", std::nullopt,
         std::nullopt},
        // A name that needs escaping, and an emoji icon.
        {9, 1, 5, t("2025-03-09T23:00:00Z"), t("2025-03-10T00:30:00Z"), made, made,
         "Say \"hi\" \\ tab\there\nnew line \x01 caf\xc3\xa9", "\xf0\x9f\x8f\x83", std::nullopt},
    };
    for (const auto& row : rows) {
        std::string text;
        append_entry_json_for_day(text, row, day_start);
        EXPECT_EQ(text, boost::json::serialize(entry_json_for_day(row, "UTC", now, day_start)))
            << row.id;
    }
}

}  // namespace
}  // namespace orvella
