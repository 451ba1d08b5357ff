// Statistics and history.
#include <boost/json.hpp>

#include "domain/history.h"
#include "domain/statistics_store.h"
#include "http/responses.h"
#include "http/routes.h"

namespace orvella {

namespace {

// An absent list becomes null and a present but empty one becomes [], so the two stay distinct in
// the answer.
json::value colors_json(const std::optional<std::vector<std::string>>& colors) {
    if (!colors) return nullptr;
    json::array a;
    for (const auto& c : *colors) a.emplace_back(c);
    return a;
}

json::value text_or_null(const std::optional<std::string>& s) {
    return s ? json::value(*s) : json::value(nullptr);
}

// Today is taken in the user's time zone, not the server's: at 23:30 UTC a user two hours ahead is
// already on the next date.
LocalDate today_of(RouteContext& ctx) { return local_date_of(ctx.user().timezone, ctx.now()); }

// Checks the query parameters first and only then reads the database. The chosen dates become a
// window of instants, the tracked minutes are totalled per activity inside it, and
// build_report_from_totals turns those totals into the items written out below.
HttpResponse statistics(RouteContext& ctx) {
    const std::string& zone = ctx.user().timezone;
    std::string group = ctx.query("group_by").value_or("activity");
    if (group != "activity" && group != "area")
        throw field_error("group_by", "Must be \"activity\" or \"area\".");
    auto kind = parse_period_kind(ctx.query("period_type").value_or("day"));
    if (!kind) throw field_error("period_type", "Unknown period type.");
    std::string base_text = ctx.query("percentage_base").value_or("assigned_only");
    if (base_text != "assigned_only" && base_text != "all_time")
        throw field_error("percentage_base", "Must be \"assigned_only\" or \"all_time\".");
    // Only period_containing uses this, so a custom range ignores it beyond the 0 to 6 check.
    unsigned week_start = unsigned(ctx.int_query("week_start_day", 0, 6).value_or(1));

    LocalDate today = today_of(ctx);
    DateRange period;
    if (*kind == PeriodKind::Custom) {
        // Both dates are checked before raising, so a request lacking both gets both field errors
        // in one answer.
        FieldErrors errors;
        if (!ctx.query("start_date")) errors.add("start_date", "This field is required.");
        if (!ctx.query("end_date")) errors.add("end_date", "This field is required.");
        errors.raise_if_any();
        period = custom_range(ctx.date_query("start_date").value_or(today),
                              ctx.date_query("end_date").value_or(today));
        // A custom range is bounded so that one request cannot ask for centuries.
        if (days_between(period.first, period.last) > 366 * 10)
            throw field_error("end_date", "A custom range may span at most ten years.");
    } else {
        period = period_containing(*kind, ctx.date_query("date").value_or(today), week_start);
    }
    // The dates are local days, so the zone is needed to find the instants where they begin and
    // end.
    Interval window = range_instants(zone, period);
    auto infos = load_activities(ctx.db(), ctx.user_id());
    std::vector<StatActivity> activities;
    activities.reserve(infos.size());
    for (auto& a : infos) activities.push_back(a.stat);
    auto areas = load_areas(ctx.db(), ctx.user_id());
    auto minutes = tracked_minutes_by_activity(ctx.db(), ctx.user_id(), window, ctx.now());
    // Both texts were checked above, so the else branches can only mean "activity" and
    // "assigned_only".
    auto report = build_report_from_totals(
        minutes, activities, areas, period, group == "area" ? GroupBy::Area : GroupBy::Activity,
        base_text == "all_time" ? PercentageBase::AllTime : PercentageBase::AssignedOnly);
    json::array items;
    for (const auto& item : report.items) {
        json::object o;
        // An item may have no id; it keeps the key with null.
        o["id"] = item.id ? json::value(*item.id) : json::value(nullptr);
        o["name"] = item.name;
        o["minutes"] = item.minutes;
        o["percentage"] = item.percentage;
        o["color"] = item.color;
        o["gradient_colors"] = colors_json(item.gradient_colors);
        o["icon"] = text_or_null(item.icon);
        o["icon_color"] = text_or_null(item.icon_color);
        items.push_back(std::move(o));
    }
    json::object body;
    // Sends back the resolved range, not the request's parameters: a caller who gave only a kind
    // and a date learns which days were counted.
    body["period"] =
        json::object{{"start", format_date(period.first)}, {"end", format_date(period.last)}};
    body["total_minutes"] = report.total_minutes;
    body["items"] = std::move(items);
    return ok(body);
}

// Builds a series of periods for one activity or one area. Both branches reduce to the same thing,
// a list of entries with weights, which build_history then spreads over the periods.
HttpResponse history(RouteContext& ctx) {
    const std::string& zone = ctx.user().timezone;
    // The parameter is required: a missing one becomes "" and fails the same check as a wrong one.
    std::string item_type = ctx.query("item_type").value_or("");
    if (item_type != "activity" && item_type != "area")
        throw field_error("item_type", "Must be \"activity\" or \"area\".");
    auto id_text = ctx.query("item_id");
    // Tested apart from the number so that a missing id gets its own message. The 0 used as a
    // fallback below lies under the accepted minimum of 1.
    if (!id_text) throw field_error("item_id", "This field is required.");
    std::int64_t item_id = ctx.int_query("item_id", 1, INT64_MAX).value_or(0);
    auto kind = parse_period_kind(ctx.query("period_type").value_or("day"));
    // Other kinds, such as Custom, may parse but are refused here.
    if (!kind ||
        (*kind != PeriodKind::Day && *kind != PeriodKind::Week && *kind != PeriodKind::Month))
        throw field_error("period_type", "Must be \"day\", \"week\" or \"month\".");
    int count = int(ctx.int_query("count", 0, kHistoryMaxCount).value_or(0));
    // A count of 0 means the same as none given: the default for the kind. A count under
    // kHistoryMinCount is then raised to it, not refused.
    if (count == 0) count = default_history_count(*kind);
    count = std::max(count, kHistoryMinCount);
    int offset = int(ctx.int_query("offset", 0, 10000).value_or(0));
    unsigned week_start = unsigned(ctx.int_query("week_start_day", 0, 6).value_or(1));

    auto periods = history_periods(*kind, today_of(ctx), week_start, count, offset);
    // One window covers the whole series, so entries are loaded once. This relies on the periods
    // being non-empty and in ascending order.
    Interval window{range_instants(zone, periods.front()).start,
                    range_instants(zone, periods.back()).end};
    // Loaded before the branch because both sides need it: an activity to work out its colors, an
    // area to be found at all.
    auto areas = load_areas(ctx.db(), ctx.user_id());

    json::object item;
    json::value goal_type = nullptr;
    std::optional<GoalRule> goal;
    std::vector<std::pair<EntrySpan, double>> weighted;
    if (item_type == "activity") {
        auto infos = load_activities(ctx.db(), ctx.user_id());
        // Points into infos, so what is needed later (item, goal, goal_type) must be copied out
        // before this block ends.
        const ActivityInfo* found = nullptr;
        for (const auto& a : infos)
            if (a.stat.id == item_id) found = &a;
        // Only this user's activities were loaded, so another user's id is answered like an
        // unknown one.
        if (!found) throw not_found_error("Activity not found.");
        auto [color, gradient] = activity_colors(found->stat, areas);
        item = {{"name", found->stat.name},
                {"icon", text_or_null(found->stat.icon)},
                {"icon_color", text_or_null(found->stat.icon_color)},
                {"color", color},
                {"gradient_colors", colors_json(gradient)}};
        goal = found->goal;
        // An empty goal type is reported as null, yet the goal itself still goes to build_history.
        if (goal && !goal->goal_type.empty()) goal_type = goal->goal_type;
        for (auto& e :
             load_entries_between(ctx.db(), ctx.user_id(), window.start, window.end, item_id))
            weighted.emplace_back(e, 1.0);
    } else {
        const StatArea* area = nullptr;
        for (const auto& a : areas)
            if (a.id == item_id) area = &a;
        if (!area) throw not_found_error("Area not found.");
        // The keys match those of an activity, with null where an area has no value here. An empty
        // color counts as none and falls back to the palette color for the area's id.
        item = {{"name", area->name},
                {"icon", nullptr},
                {"icon_color", nullptr},
                {"color",
                 area->color && !area->color->empty() ? *area->color : palette_color(area->id)},
                {"gradient_colors", nullptr}};
        std::map<std::int64_t, double> share;
        std::vector<std::int64_t> shared_ids;
        for (const auto& [activity_id, pct] : area_shares(ctx.db(), ctx.user_id(), item_id)) {
            // Percent to weight: a share of 25 gives 0.25, where an activity viewed by itself has
            // 1.0.
            share[activity_id] = pct / 100.0;
            shared_ids.push_back(activity_id);
        }
        for (auto& e : load_entries_of_activities(ctx.db(), ctx.user_id(), window.start, window.end,
                                                  shared_ids)) {
            // Uses find because share[...] would insert a missing activity with weight 0.
            auto it = share.find(e.activity_id);
            if (it != share.end()) weighted.emplace_back(e, it->second);
        }
    }
    // The area branch leaves goal unset, so an area's series is built without one.
    auto points = build_history(*kind, periods, zone, weighted, ctx.now(), goal);
    json::array data;
    for (const auto& p : points) {
        data.push_back(json::object{{"period_label", p.period_label},
                                    {"start_date", format_date(p.range.first)},
                                    {"end_date", format_date(p.range.last)},
                                    {"minutes", p.minutes},
                                    {"goal_minutes", p.goal_minutes ? json::value(*p.goal_minutes)
                                                                    : json::value(nullptr)}});
    }
    json::object body;
    body["item"] = std::move(item);
    body["goal_type"] = goal_type;
    body["data_points"] = std::move(data);
    return ok(body);
}

}  // namespace

// Both handlers use ctx.user() without checking for one, so the routes must keep Access::User.
void register_stats_routes(Router& router) {
    router.add(Method::Get, "/api/statistics/", Access::User, statistics);
    router.add(Method::Get, "/api/statistics/history/", Access::User, history);
}

}  // namespace orvella
