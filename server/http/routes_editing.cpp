// Entry editing, offline sync, suggestions and the per-period activity lists.
#include <boost/json.hpp>
#include <cstdlib>
#include <set>

#include "domain/activities.h"
#include "domain/day_editing_store.h"
#include "domain/entries.h"
#include "domain/offline_sync.h"
#include "domain/statistics_store.h"
#include "domain/suggestions.h"
#include "http/responses.h"
#include "http/routes.h"

namespace orvella {

namespace {

constexpr Millis kDayMs = 24LL * 60 * 60 * 1000;
// How far around an edit touching entries of the same activity are looked for.
constexpr Millis kMergeReachMs = kDayMs;
constexpr size_t kMaxClientIdLength = 200;

Millis req_instant(const json::object& body, std::string_view key) {
    auto text = req_string(body, key);
    auto t = parse_iso(text);
    if (!t) throw field_error(std::string(key), "Enter a valid date and time.");
    return *t;
}

void check_selected_date(const json::object& body) {
    if (auto text = opt_string(body, "selected_date"); text && !parse_date(*text))
        throw field_error("selected_date", "Enter a valid date (yyyy-MM-dd).");
}

void require_trackable(RouteContext& ctx, std::int64_t activity_id, const std::string& field) {
    if (!is_trackable_activity(ctx.db(), ctx.user_id(), activity_id))
        throw field_error(field, "Choose a trackable activity of your own.");
}

EntryRow stored_entry(RouteContext& ctx, std::int64_t id) {
    auto row = find_entry(ctx.db(), ctx.user_id(), id);
    if (!row) throw not_found_error("Time entry not found.");
    return *row;
}

json::object entry_record(RouteContext& ctx, std::int64_t id) {
    return entry_json(stored_entry(ctx, id), ctx.user().timezone, ctx.now());
}

std::int64_t real_id(const std::map<std::int64_t, std::int64_t>& ids, std::int64_t id) {
    auto it = ids.find(id);
    return it == ids.end() ? id : it->second;
}

json::array ids_json(const std::vector<std::int64_t>& ids) {
    json::array a;
    for (auto id : ids) a.emplace_back(id);
    return a;
}

// When an edit moved or cut the running entry, other devices take it as it now is.
void share_running_if_changed(RouteContext& ctx, const EntryChanges& changes) {
    auto running = running_entry(ctx.db(), ctx.user_id());
    if (!running) return;
    for (const auto& e : changes.upserts) {
        if (e.id == running->id) {
            ctx.broadcast(
                json::object{{"type", "current_state"},
                             {"entry", entry_json(*running, ctx.user().timezone, ctx.now())}});
            return;
        }
    }
}

HttpResponse adjust_boundary_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t entry_id = req_int(body, "entry_id");
    std::string which = req_string(body, "boundary");
    if (which != "start" && which != "end")
        throw field_error("boundary", "Must be \"start\" or \"end\".");
    Millis new_time = req_instant(body, "new_time");
    check_selected_date(body);
    Millis now = ctx.now();
    EntryRow row = stored_entry(ctx, entry_id);
    Millis from = std::min({row.start, new_time});
    Millis to = std::max({row.end.value_or(now), std::min(new_time, now)});
    Transaction tx(ctx.db());
    auto spans = load_spans(ctx.db(), ctx.user_id(), from, to);
    auto out = adjust_boundary(spans, entry_id, which == "end" ? Boundary::End : Boundary::Start,
                               new_time, now);
    store_changes(ctx.db(), ctx.user_id(), out.changes, now);
    json::object message{{"type", "entries_adjusted"},
                         {"entry", entry_record(ctx, entry_id)},
                         {"removed_entry_ids", ids_json(out.removed_ids)}};
    if (out.adjacent) message["adjacent_entry"] = entry_record(ctx, out.adjacent->id);
    tx.commit();
    ctx.broadcast(message);
    share_running_if_changed(ctx, out.changes);
    json::object answer = message;
    answer.erase("type");
    return ok(answer);
}

HttpResponse replace_activity_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t entry_id = req_int(body, "entry_id");
    std::int64_t activity_id = req_int(body, "new_activity_id");
    check_selected_date(body);
    Millis now = ctx.now();
    EntryRow row = stored_entry(ctx, entry_id);
    require_trackable(ctx, activity_id, "new_activity_id");
    Transaction tx(ctx.db());
    auto spans = load_spans(ctx.db(), ctx.user_id(), row.start - kMergeReachMs,
                            row.end.value_or(now) + kMergeReachMs);
    auto out = replace_activity(spans, entry_id, activity_id);
    store_changes(ctx.db(), ctx.user_id(), out.changes, now);
    json::object answer{{"entry", entry_record(ctx, out.entry.id)},
                        {"merged_entry_ids", ids_json(out.merged_entry_ids)}};
    tx.commit();
    json::object message = answer;
    message["type"] = "entry_activity_replaced";
    ctx.broadcast(message);
    return ok(answer);
}

HttpResponse split_entry_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t entry_id = req_int(body, "entry_id");
    Millis split_time = req_instant(body, "split_time");
    std::int64_t activity_id = req_int(body, "new_activity_id");
    check_selected_date(body);
    Millis now = ctx.now();
    EntryRow row = stored_entry(ctx, entry_id);
    require_trackable(ctx, activity_id, "new_activity_id");
    Transaction tx(ctx.db());
    auto spans = load_spans(ctx.db(), ctx.user_id(), row.start, row.end.value_or(now));
    auto out = split_entry(spans, entry_id, split_time, activity_id, now);
    auto ids = store_changes(ctx.db(), ctx.user_id(), out.changes, now);
    json::object answer{{"first_entry", entry_record(ctx, out.first.id)},
                        {"second_entry", entry_record(ctx, real_id(ids, out.second.id))}};
    tx.commit();
    json::object message = answer;
    message["type"] = "entry_split";
    ctx.broadcast(message);
    return ok(answer);
}

HttpResponse create_entry_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t activity_id = req_int(body, "activity_id");
    Millis start = req_instant(body, "start_time");
    Millis end = req_instant(body, "end_time");
    require_trackable(ctx, activity_id, "activity_id");
    Millis now = ctx.now();
    Transaction tx(ctx.db());
    auto spans = load_spans(ctx.db(), ctx.user_id(), start - kMergeReachMs, end + kMergeReachMs);
    auto out = create_entry(spans, activity_id, start, end, now);
    auto ids = store_changes(ctx.db(), ctx.user_id(), out.changes, now);
    json::object answer{{"entry", entry_record(ctx, real_id(ids, out.entry.id))},
                        {"merged_entry_ids", ids_json(out.merged_entry_ids)}};
    tx.commit();
    json::object message = answer;
    message["type"] = "entry_created";
    ctx.broadcast(message);
    // A running entry that absorbed or was cut by the new one keeps its id but not its start.
    share_running_if_changed(ctx, out.changes);
    return created(answer);
}

// One segment of the journal; nullopt when it carries no usable client id.
std::optional<OfflineSegment> read_segment(const json::value& v, bool open, bool& malformed) {
    malformed = false;
    const auto* o = v.if_object();
    if (!o) return std::nullopt;
    const auto* cid = o->if_contains("client_id");
    if (!cid || !cid->is_string() || cid->get_string().empty() ||
        cid->get_string().size() > kMaxClientIdLength)
        return std::nullopt;
    OfflineSegment seg;
    seg.client_id = std::string(cid->get_string());
    auto instant = [&](const char* key) -> std::optional<Millis> {
        const auto* t = o->if_contains(key);
        if (!t || !t->is_string()) return std::nullopt;
        return parse_iso(std::string_view(t->get_string()));
    };
    const auto* activity = o->if_contains("activity_id");
    auto activity_id = activity ? as_whole(*activity) : std::nullopt;
    auto start = instant("start_time");
    auto end = open ? std::optional<Millis>() : instant("end_time");
    if (const auto* sid = o->if_contains("server_id"); sid && !sid->is_null()) {
        seg.server_id = as_whole(*sid);
    }
    if (!activity_id || !start || (!open && !end)) {
        malformed = true;
        return seg;
    }
    seg.activity_id = *activity_id;
    seg.start = *start;
    seg.end = end;
    return seg;
}

HttpResponse sync_offline_route(RouteContext& ctx) {
    auto body = ctx.body();
    const json::value* segments_value = body.if_contains("segments");
    if (segments_value && !segments_value->is_null() && !segments_value->is_array())
        throw field_error("segments", "Must be a list.");
    const json::value* open_value = body.if_contains("open_segment");
    if (open_value && !open_value->is_null() && !open_value->is_object())
        throw field_error("open_segment", "Must be an object or null.");
    for (const char* key : {"offline_since", "offline_until", "client_now"}) {
        if (auto text = opt_string(body, key); text && !parse_iso(*text))
            throw field_error(key, "Enter a valid date and time.");
    }
    Millis now = ctx.now();
    std::int64_t uid = ctx.user_id();

    std::vector<OfflineSegment> segments;
    std::vector<std::string> discarded;  // well-identified but unusable: answered as applied
    auto take = [&](const json::value& v, bool open) {
        bool malformed = false;
        auto seg = read_segment(v, open, malformed);
        if (!seg) return;
        if (malformed)
            discarded.push_back(seg->client_id);
        else
            segments.push_back(std::move(*seg));
    };
    if (segments_value && segments_value->is_array())
        for (const auto& v : segments_value->get_array()) take(v, false);
    if (open_value && open_value->is_object()) take(*open_value, true);

    Transaction tx(ctx.db());
    // The ledger: what was applied before, and which entry an applied open segment became.
    std::set<std::string> applied_before;
    for (auto& seg : segments) {
        auto q = ctx.db().statement(
            "SELECT result_json FROM offline_sync_ledger WHERE user_id=? AND client_id=?");
        q.with(uid, seg.client_id);
        std::optional<std::int64_t> became;
        if (q.step()) {
            auto result = q.opt_text(0);
            bool reopened = false;
            if (result && seg.end) {
                // A segment applied while open that the device has since closed: its end is
                // applied to the entry it became, once.
                boost::system::error_code ec;
                auto v = json::parse(*result, ec);
                if (!ec && v.is_object() && v.as_object().contains("open_entry_id")) {
                    if (auto id = as_whole(v.as_object().at("open_entry_id"))) {
                        became = *id;
                        reopened = true;
                    }
                }
            }
            if (!reopened) applied_before.insert(seg.client_id);
        }
        if (became) {
            // Only while that entry is still the one the segment started; an entry deleted or
            // reshaped elsewhere meanwhile is left as it is.
            auto row = find_entry(ctx.db(), uid, *became);
            if (row && row->activity_id == seg.activity_id &&
                std::llabs(row->start - seg.start) <= kContinuationSlackMs)
                seg.server_id = *became;
            else
                applied_before.insert(seg.client_id);
        }
    }
    for (const auto& cid : discarded) {
        ctx.db().exec(
            "INSERT OR IGNORE INTO offline_sync_ledger (user_id, client_id, applied_at, "
            "result_json) "
            "VALUES (?, ?, ?, NULL)",
            uid, cid, now);
    }
    Millis earliest = now;
    for (const auto& seg : segments)
        if (!applied_before.count(seg.client_id))
            earliest = std::min(earliest, std::min(seg.start, now));
    auto spans = load_spans(ctx.db(), uid, earliest, Timeline::kOpenEnd - 1);
    std::set<std::int64_t> usable;
    for (const auto& a : load_activities(ctx.db(), uid))
        if (a.trackable && !a.deleted) usable.insert(a.stat.id);
    auto plan = plan_offline_sync(
        spans, segments, applied_before, [&](std::int64_t id) { return usable.count(id) > 0; },
        now);
    auto ids = store_changes(ctx.db(), uid, plan.changes, now);
    for (const auto& cid : plan.newly_applied) {
        json::value result = nullptr;
        bool is_open = !segments.empty() && open_value && open_value->is_object() &&
                       cid == segments.back().client_id && !segments.back().end;
        auto owner = plan.owner_of.find(cid);
        if (is_open && owner != plan.owner_of.end())
            result = json::object{{"open_entry_id", real_id(ids, owner->second)}};
        ctx.db().exec(
            "INSERT INTO offline_sync_ledger (user_id, client_id, applied_at, result_json) "
            "VALUES (?, ?, ?, ?) ON CONFLICT (user_id, client_id) DO UPDATE SET "
            "applied_at = excluded.applied_at, result_json = excluded.result_json",
            uid, cid, now,
            result.is_null() ? std::optional<std::string>()
                             : std::optional<std::string>(json::serialize(result)));
    }
    auto running = running_entry(ctx.db(), uid);
    json::value current = running ? json::value(entry_json(*running, ctx.user().timezone, now))
                                  : json::value(nullptr);
    tx.commit();

    json::array applied;
    for (const auto& cid : plan.applied) applied.emplace_back(cid);
    for (const auto& cid : discarded) applied.emplace_back(cid);
    if (!plan.changes.empty()) {
        // Other devices reload their lists and take the running entry as it now is.
        ctx.broadcast(json::object{{"type", "entry_created"}});
        ctx.broadcast(json::object{{"type", "current_state"}, {"entry", current}});
    }
    return ok(json::object{{"applied", std::move(applied)}, {"current_entry", current}});
}

// Trackable, not deleted activities of the user.
std::set<std::int64_t> usable_activities(RouteContext& ctx) {
    std::set<std::int64_t> ids;
    auto s = ctx.db().statement(
        "SELECT id FROM activities WHERE user_id=? AND trackable=1 AND deleted_at IS NULL");
    s.with(ctx.user_id());
    while (s.step()) ids.insert(s.int64(0));
    return ids;
}

HttpResponse ids_response(const std::vector<std::int64_t>& ids) {
    json::array a;
    for (auto id : ids) a.emplace_back(id);
    return ok(a);
}

HttpResponse recent_route(RouteContext& ctx) {
    auto usable = usable_activities(ctx);
    // The latest start of each activity stands for all of its entries.
    std::vector<EntrySpan> latest;
    auto s = ctx.db().statement(
        "SELECT activity_id, MAX(start_ms) FROM time_entries WHERE user_id=? GROUP BY activity_id");
    s.with(ctx.user_id());
    while (s.step()) latest.push_back(EntrySpan{0, s.int64(0), s.int64(1), std::nullopt});
    return ids_response(
        recent_activity_ids(latest, [&](std::int64_t id) { return usable.count(id) > 0; }));
}

HttpResponse next_route(RouteContext& ctx) {
    auto text = ctx.query("after");
    if (!text) throw field_error("after", "This field is required.");
    json::value parsed = nullptr;
    boost::system::error_code ec;
    parsed = json::parse(*text, ec);
    auto after = ec ? std::nullopt : as_whole(parsed);
    if (!after) throw field_error("after", "A valid integer is required.");
    auto usable = usable_activities(ctx);
    Millis now = ctx.now();
    auto spans = load_spans(ctx.db(), ctx.user_id(), now - 90 * kDayMs, now);
    return ids_response(
        next_activity_ids(spans, *after, [&](std::int64_t id) { return usable.count(id) > 0; }));
}

HttpResponse around_now_route(RouteContext& ctx) {
    auto usable = usable_activities(ctx);
    Millis now = ctx.now();
    auto spans = load_spans(ctx.db(), ctx.user_id(), now - (kAroundNowDays + 2) * kDayMs, now);
    return ids_response(around_now_activity_ids(
        spans, ctx.user().timezone, now, [&](std::int64_t id) { return usable.count(id) > 0; }));
}

// The activities whose goal applies somewhere in the period, each with its goal for it.
HttpResponse period_list(RouteContext& ctx, PeriodKind kind, const char* field) {
    LocalDate today = local_date_of(ctx.user().timezone, ctx.now());
    LocalDate date = today;
    if (auto text = ctx.query("date"); text && !text->empty()) {
        auto d = parse_date(*text);
        if (!d) throw field_error("date", "Enter a valid date (yyyy-MM-dd).");
        date = *d;
    }
    unsigned week_start = 1;
    if (auto text = ctx.query("week_start_day"); text && !text->empty()) {
        if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '6')
            throw field_error("week_start_day", "Must be between 0 and 6.");
        week_start = unsigned((*text)[0] - '0');
    }
    DateRange range = period_containing(kind, date, week_start);
    json::array list;
    for (auto& value : list_activities(ctx.db(), ctx.user_id(), ctx.user().timezone, ctx.now())) {
        auto& record = value.as_object();
        const auto* goal_value = record.if_contains("goal");
        auto goal = goal_value ? goal_from_json(*goal_value) : std::nullopt;
        if (!goal) continue;
        auto minutes = goal_target_for_range(*goal, range);
        if (!minutes) continue;
        record[field] = *minutes;
        list.push_back(std::move(record));
    }
    return ok(list);
}

}  // namespace

void register_editing_routes(Router& router) {
    router.add(Method::Post, "/api/time-tracking/adjust-boundary/", Access::User,
               adjust_boundary_route);
    router.add(Method::Post, "/api/time-tracking/replace-activity/", Access::User,
               replace_activity_route);
    router.add(Method::Post, "/api/time-tracking/split-entry/", Access::User, split_entry_route);
    router.add(Method::Post, "/api/time-tracking/create-entry/", Access::User, create_entry_route);
    router.add(Method::Post, "/api/time-tracking/sync-offline/", Access::User, sync_offline_route);
    router.add(Method::Get, "/api/time-tracking/recent-activities/", Access::User, recent_route);
    router.add(Method::Get, "/api/time-tracking/next-activities/", Access::User, next_route);
    router.add(Method::Get, "/api/time-tracking/around-now/", Access::User, around_now_route);
    router.add(Method::Get, "/api/activities/by-date/", Access::User, [](RouteContext& ctx) {
        return period_list(ctx, PeriodKind::Day, "dailyGoalMinutes");
    });
    router.add(Method::Get, "/api/activities/by-week/", Access::User, [](RouteContext& ctx) {
        return period_list(ctx, PeriodKind::Week, "weeklyGoalMinutes");
    });
    router.add(Method::Get, "/api/activities/by-month/", Access::User, [](RouteContext& ctx) {
        return period_list(ctx, PeriodKind::Month, "monthlyGoalMinutes");
    });
}

}  // namespace orvella
