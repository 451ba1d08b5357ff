/*
 * Turns tracked time into ranked report rows, per activity or per area. Entries are first clipped
 * to the window and summed per activity; callers that already hold such sums can enter at the
 * second step. That step drops unknown activities before it forms the total, then either emits a
 * row per activity or splits each activity's minutes over its areas, with the remainder going to
 * an unassigned row. Everything is computed from the arguments, without stored state.
 */
#include "domain/statistics.h"

#include <algorithm>
#include <array>
#include <map>

namespace orvella {

namespace {

constexpr std::array<const char*, 30> kPalette = {
    "#3b82f6", "#0ea5e9", "#06b6d4", "#6366f1", "#1e40af", "#0284c7", "#ef4444", "#f87171",
    "#dc2626", "#ec4899", "#f43f5e", "#db2777", "#10b981", "#22c55e", "#059669", "#84cc16",
    "#65a30d", "#14b8a6", "#f59e0b", "#f97316", "#fb923c", "#eab308", "#fbbf24", "#ea580c",
    "#8b5cf6", "#a855f7", "#7c3aed", "#9333ea", "#c026d3", "#a21caf"};

const StatArea* find_area(const std::vector<StatArea>& areas, std::int64_t id) {
    for (const auto& a : areas)
        if (a.id == id) return &a;
    return nullptr;
}

std::string area_color(const StatArea& area) {
    // An empty colour string counts as no colour.
    return area.color && !area.color->empty() ? *area.color : palette_color(area.id);
}

void rank(std::vector<StatItem>& items) {
    // Largest first; the unassigned row goes after areas of equal time.
    std::stable_sort(items.begin(), items.end(), [](const StatItem& a, const StatItem& b) {
        if (a.minutes != b.minutes) return a.minutes > b.minutes;
        if (a.id.has_value() != b.id.has_value()) return a.id.has_value();
        // Rows that tie on the name as well keep the order they were added in, which is ascending
        // id.
        return a.name < b.name;
    });
}

}  // namespace

std::string palette_color(std::int64_t id) {
    std::int64_t i = id % 30;
    // The remainder of a negative id is negative in C++: -1 % 30 is -1, which becomes index 29.
    if (i < 0) i += 30;
    return kPalette[size_t(i)];
}

double clipped_minutes(const EntrySpan& entry, const Interval& window, Millis now) {
    // A running entry that starts after `now` gets zero length instead of a negative one.
    Millis end = entry.end.value_or(std::max(now, entry.start));
    Millis from = std::max(entry.start, window.start);
    Millis to = std::min(end, window.end);
    // An entry from 09:50 to 10:20 in a window starting at 10:00 gives 20 minutes; one outside the
    // window has `to` at or before `from` and gives 0.
    return to > from ? double(to - from) / 60000.0 : 0.0;
}

std::pair<std::string, std::optional<std::vector<std::string>>> activity_colors(
    const StatActivity& activity, const std::vector<StatArea>& areas) {
    std::vector<std::string> colors;
    // Assignment order decides the main colour and the gradient's order. Areas missing from the
    // list are skipped, so an activity left with one known area gets a plain colour.
    for (const auto& [area_id, _] : activity.assignments)
        if (const auto* area = find_area(areas, area_id)) colors.push_back(area_color(*area));
    if (colors.empty()) return {palette_color(activity.id), std::nullopt};
    if (colors.size() == 1) return {colors.front(), std::nullopt};
    return {colors.front(), colors};
}

// `period` is only copied into the report while `window` does the clipping, so the two should
// describe the same days.
StatReport build_report(const std::vector<EntrySpan>& entries,
                        const std::vector<StatActivity>& activities,
                        const std::vector<StatArea>& areas, const DateRange& period,
                        const Interval& window, Millis now, GroupBy group_by, PercentageBase base) {
    std::map<std::int64_t, double> per_activity;
    for (const auto& e : entries) {
        double m = clipped_minutes(e, window, now);
        if (m > 0) per_activity[e.activity_id] += m;
    }
    return build_report_from_totals(per_activity, activities, areas, period, group_by, base);
}

StatReport build_report_from_totals(const std::map<std::int64_t, double>& minutes_by_activity,
                                    const std::vector<StatActivity>& activities,
                                    const std::vector<StatArea>& areas, const DateRange& period,
                                    GroupBy group_by, PercentageBase base) {
    std::map<std::int64_t, const StatActivity*> by_id;
    // The pointers refer into `activities`, which must stay unchanged during the call.
    for (const auto& a : activities) by_id[a.id] = &a;
    std::map<std::int64_t, double> per_activity;
    // Filtering here keeps the total equal to the sum of the kept activities, and makes the later
    // `by_id[id]` lookups certain to find an entry.
    for (const auto& [id, m] : minutes_by_activity)
        if (m > 0 && by_id.count(id)) per_activity[id] = m;
    StatReport report;
    report.period = period;
    for (const auto& [_, m] : per_activity) report.total_minutes += m;

    if (group_by == GroupBy::Activity) {
        for (const auto& [id, m] : per_activity) {
            const StatActivity& a = *by_id[id];
            StatItem item;
            item.id = id;
            item.name = a.name;
            item.minutes = m;
            item.percentage = report.total_minutes > 0 ? m / report.total_minutes * 100 : 0;
            std::tie(item.color, item.gradient_colors) = activity_colors(a, areas);
            item.icon = a.icon;
            item.icon_color = a.icon_color;
            report.items.push_back(std::move(item));
        }
        rank(report.items);
        return report;
    }

    // Areas get their assignment share of each activity; shares of areas that no longer exist
    // and activities without areas count as unassigned.
    std::map<std::int64_t, double> per_area;
    double unassigned = 0;
    for (const auto& [id, m] : per_activity) {
        double assigned = 0;
        for (const auto& [area_id, pct] : by_id[id]->assignments) {
            if (!find_area(areas, area_id)) continue;
            double share = m * pct / 100.0;
            per_area[area_id] += share;
            assigned += share;
        }
        // With 60 minutes, 50% to a known area and 30% to a removed one, 30 minutes are assigned
        // and 30 are not. The floor at zero covers percentages that add up to more than 100.
        unassigned += std::max(0.0, m - assigned);
    }
    double assigned_total = 0;
    for (const auto& [_, m] : per_area) assigned_total += m;
    // With 30 minutes in one area and 30 unassigned, the assigned base shows the area at 100% and
    // the unassigned row at 50%, so the column need not add up to 100.
    double area_base = base == PercentageBase::AssignedOnly ? assigned_total : report.total_minutes;
    for (const auto& [area_id, m] : per_area) {
        // An assignment of 0% still creates a map entry; it gets no row.
        if (m <= 0) continue;
        // Cannot be null, since only ids found in `areas` were added to `per_area`.
        const StatArea& area = *find_area(areas, area_id);
        StatItem item;
        item.id = area_id;
        item.name = area.name;
        item.minutes = m;
        item.percentage = area_base > 0 ? m / area_base * 100 : 0;
        item.color = area_color(area);
        report.items.push_back(std::move(item));
    }
    // Rounding of shares can leave a few microseconds; they are not a row of their own.
    if (unassigned > 1e-6) {
        // The id stays empty, which is how `rank` recognises this row when minutes are equal.
        StatItem item;
        item.name = kUnassignedName;
        item.minutes = unassigned;
        // The unassigned row is outside the "assigned" base; it shows its share of all time.
        item.percentage = report.total_minutes > 0 ? unassigned / report.total_minutes * 100 : 0;
        item.color = kUnassignedColor;
        report.items.push_back(std::move(item));
    }
    rank(report.items);
    return report;
}

}  // namespace orvella
