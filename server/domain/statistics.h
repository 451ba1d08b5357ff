// Totals of tracked time per activity or per life area over a period.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/day_editing.h"
#include "domain/periods.h"

namespace orvella {

struct StatActivity {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> icon_color;
    std::vector<std::pair<std::int64_t, int>> assignments;  // area id, percentage
};

struct StatArea {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> color;
};

struct StatItem {
    std::optional<std::int64_t> id;  // none for time without an area
    std::string name;
    double minutes = 0;
    double percentage = 0;
    std::string color;
    std::optional<std::vector<std::string>> gradient_colors;
    std::optional<std::string> icon;
    std::optional<std::string> icon_color;
};

struct StatReport {
    DateRange period;
    double total_minutes = 0;
    std::vector<StatItem> items;
};

enum class GroupBy { Activity, Area };
enum class PercentageBase { AssignedOnly, AllTime };

inline constexpr const char* kUnassignedName = "Unassigned";
inline constexpr const char* kUnassignedColor = "#9ca3af";

// The fixed palette colour for an id (id mod 30).
std::string palette_color(std::int64_t id);

// Minutes of the entry inside [window.start, window.end); a running entry counts up to `now`.
double clipped_minutes(const EntrySpan& entry, const Interval& window, Millis now);

// Colour and gradient of an activity from its areas, else its palette colour.
std::pair<std::string, std::optional<std::vector<std::string>>> activity_colors(
    const StatActivity& activity, const std::vector<StatArea>& areas);

// The report from minutes already summed per activity id; ids not in `activities` are left out,
// and so are activities without time.
StatReport build_report_from_totals(const std::map<std::int64_t, double>& minutes_by_activity,
                                    const std::vector<StatActivity>& activities,
                                    const std::vector<StatArea>& areas, const DateRange& period,
                                    GroupBy group_by, PercentageBase base);

// Entries of activities not in `activities` are left out.
StatReport build_report(const std::vector<EntrySpan>& entries,
                        const std::vector<StatActivity>& activities,
                        const std::vector<StatArea>& areas, const DateRange& period,
                        const Interval& window, Millis now, GroupBy group_by, PercentageBase base);

}  // namespace orvella
