// Entry editing, offline sync, suggestions and the per-period activity lists.
#include <boost/json.hpp>

#include "domain/activities.h"
#include "domain/edit_log.h"
#include "domain/entries.h"
#include "domain/entry_edits.h"
#include "domain/goal_targets.h"
#include "domain/offline_ledger.h"
#include "domain/suggestion_lists.h"
#include "http/catalogue_json.h"
#include "http/entries_json.h"
#include "http/responses.h"
#include "http/routes.h"

namespace orvella {

namespace {

// Compared with the string's size, so it counts bytes of UTF-8, not characters: 200 bytes pass,
// 201 do not.
constexpr size_t kMaxClientIdLength = 200;

// Text that parse_iso cannot read becomes a field error under the same key, so callers get a plain
// Millis and need no check of their own.
Millis req_instant(const json::object& body, std::string_view key) {
    auto text = req_string(body, key);
    auto t = parse_iso(text);
    if (!t) throw field_error(std::string(key), "Enter a valid date and time.");
    return *t;
}

// Only the form of the date is checked; the value goes no further, and the edits work from the
// instants in the body. A body without it passes.
void check_selected_date(const json::object& body) {
    if (auto text = opt_string(body, "selected_date"); text && !parse_date(*text))
        throw field_error("selected_date", "Enter a valid date (yyyy-MM-dd).");
}

// The field is a parameter because the id arrives as "activity_id" when creating and as
// "new_activity_id" when replacing or splitting. Call it before the edit, so that a refusal leaves
// nothing written.
void require_trackable(RouteContext& ctx, std::int64_t activity_id, const std::string& field) {
    if (!is_trackable_activity(ctx.db(), ctx.user_id(), activity_id))
        throw field_error(field, "Choose a trackable activity of your own.");
}

// The lookup takes the user's id along with the entry's, and a missing row ends the request here,
// so callers can use the result without testing it.
EntryRow stored_entry(RouteContext& ctx, std::int64_t id) {
    auto row = find_entry(ctx.db(), ctx.user_id(), id);
    if (!row) throw not_found_error("Time entry not found.");
    return *row;
}

// Answers and broadcasts both build entries through this, so the caller and the other devices see
// the same zone and form.
json::object record(RouteContext& ctx, const EntryRow& row) {
    return entry_json(row, ctx.user().timezone, ctx.now());
}

json::array ids_json(const std::vector<std::int64_t>& ids) {
    json::array a;
    for (auto id : ids) a.emplace_back(id);
    return a;
}

// When an edit moved or cut the running entry, other devices take it as it now is.
void share_running(RouteContext& ctx, const std::optional<EntryRow>& running) {
    // Nothing is sent when the edit left the running entry alone. A missing value here does not
    // mean that nothing is running; undo_redo_route sends null for that case.
    if (running)
        ctx.broadcast(json::object{{"type", "current_state"}, {"entry", record(ctx, *running)}});
}

// The body, the entry and the boundary name are checked first, then edit_boundary does the work,
// and only its result is broadcast and answered. A broadcast before the edit could announce a
// change that then fails.
HttpResponse adjust_boundary_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t entry_id = req_int(body, "entry_id");
    std::string which = req_string(body, "boundary");
    // This check lets the choice below treat whatever is not "end" as "start".
    if (which != "start" && which != "end")
        throw field_error("boundary", "Must be \"start\" or \"end\".");
    Millis new_time = req_instant(body, "new_time");
    check_selected_date(body);
    EntryRow row = stored_entry(ctx, entry_id);
    auto edit =
        edit_boundary(ctx.db(), ctx.user_id(), row,
                      which == "end" ? Boundary::End : Boundary::Start, new_time, ctx.now());
    json::object message{{"type", "entries_adjusted"},
                         {"entry", record(ctx, edit.entry)},
                         {"removed_entry_ids", ids_json(edit.removed_ids)}};
    // The key is present only if a neighbouring entry came back from the edit, so readers must
    // test for it.
    if (edit.adjacent) message["adjacent_entry"] = record(ctx, *edit.adjacent);
    ctx.broadcast(message);
    share_running(ctx, edit.running_changed);
    // The answer is the broadcast without its "type", plus the summary, which goes to the caller
    // alone.
    json::object answer = message;
    answer.erase("type");
    answer["summary"] = edit.summary;
    return ok(answer);
}

// The entry is looked up before the activity is checked, so a request wrong in both gets "not
// found" and not a field error.
HttpResponse replace_activity_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t entry_id = req_int(body, "entry_id");
    std::int64_t activity_id = req_int(body, "new_activity_id");
    check_selected_date(body);
    EntryRow row = stored_entry(ctx, entry_id);
    require_trackable(ctx, activity_id, "new_activity_id");
    auto edit = edit_activity(ctx.db(), ctx.user_id(), row, activity_id, ctx.now());
    json::object answer{{"entry", record(ctx, edit.entry)},
                        {"merged_entry_ids", ids_json(edit.merged_entry_ids)}};
    // The message is copied before the summary is added; swapping these lines would send the
    // summary to the other devices too.
    json::object message = answer;
    message["type"] = "entry_activity_replaced";
    answer["summary"] = edit.summary;
    ctx.broadcast(message);
    return ok(answer);
}

// Both parts go back in full, so a client can replace the one entry it held without another
// request. Whether the split time suits the entry is left to edit_split.
HttpResponse split_entry_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t entry_id = req_int(body, "entry_id");
    Millis split_time = req_instant(body, "split_time");
    std::int64_t activity_id = req_int(body, "new_activity_id");
    check_selected_date(body);
    EntryRow row = stored_entry(ctx, entry_id);
    require_trackable(ctx, activity_id, "new_activity_id");
    auto edit = edit_split(ctx.db(), ctx.user_id(), row, split_time, activity_id, ctx.now());
    json::object answer{{"first_entry", record(ctx, edit.first)},
                        {"second_entry", record(ctx, edit.second)}};
    // Copied before the summary is set, which keeps the summary out of the broadcast.
    json::object message = answer;
    message["type"] = "entry_split";
    answer["summary"] = edit.summary;
    ctx.broadcast(message);
    return ok(answer);
}

// With no stored entry to load, the activity is the only thing looked up before the edit. The
// order of start and end is not compared here; edit_create receives both as sent. Success answers
// through created, not ok.
HttpResponse create_entry_route(RouteContext& ctx) {
    auto body = ctx.body();
    std::int64_t activity_id = req_int(body, "activity_id");
    Millis start = req_instant(body, "start_time");
    Millis end = req_instant(body, "end_time");
    require_trackable(ctx, activity_id, "activity_id");
    auto edit = edit_create(ctx.db(), ctx.user_id(), activity_id, start, end, ctx.now());
    json::object answer{{"entry", record(ctx, edit.entry)},
                        {"merged_entry_ids", ids_json(edit.merged_entry_ids)}};
    json::object message = answer;
    message["type"] = "entry_created";
    answer["summary"] = edit.summary;
    ctx.broadcast(message);
    // Sent after "entry_created", and only if the new entry changed the running one.
    share_running(ctx, edit.running_changed);
    return created(answer);
}

// Undo and redo answer what they wrote, and every device of the user takes it over: the
// catalogue through "catalogue_changed" (first, so restored entries find their activity), the
// day's lists through "entries_restored", the running entry through "current_state".
HttpResponse undo_redo_route(RouteContext& ctx, bool redo) {
    Millis now = ctx.now();
    // Both calls give the same kind of step, so everything after this line serves undo and redo
    // alike.
    auto step =
        redo ? redo_edit(ctx.db(), ctx.user_id(), now) : undo_edit(ctx.db(), ctx.user_id(), now);
    json::array entries;
    for (const auto& row : step.entries) entries.emplace_back(record(ctx, row));
    json::object answer{{"summary", step.summary},
                        {"entries", std::move(entries)},
                        {"removed_entry_ids", ids_json(step.removed_entry_ids)},
                        {"catalogue_changed", step.catalogue_changed}};
    if (step.catalogue_changed) ctx.broadcast(json::object{{"type", "catalogue_changed"}});
    // The flag is taken out because the devices have already had it as a message of its own; the
    // caller still finds it in the answer.
    json::object message = answer;
    message.erase("catalogue_changed");
    message["type"] = "entries_restored";
    ctx.broadcast(message);
    // The running entry is read again after the step. If the step touched it and none is left, the
    // message carries a null entry, so devices stop showing one.
    if (step.running_touched) {
        auto running = running_entry(ctx.db(), ctx.user_id());
        ctx.broadcast(json::object{
            {"type", "current_state"},
            {"entry", running ? json::value(record(ctx, *running)) : json::value(nullptr)}});
    }
    return ok(answer);
}

// One segment of the journal; nullopt when it carries no usable client id.
std::optional<OfflineSegment> read_segment(const json::value& v, bool open, bool& malformed) {
    // There are three outcomes: nullopt for a segment that cannot even be named, a segment with
    // malformed set, of which the caller uses only the client id, and a complete one. The flag is
    // reset first, so an earlier call's value cannot linger.
    malformed = false;
    const auto* o = v.if_object();
    if (!o) return std::nullopt;
    const auto* cid = o->if_contains("client_id");
    if (!cid || !cid->is_string() || cid->get_string().empty() ||
        cid->get_string().size() > kMaxClientIdLength)
        return std::nullopt;
    OfflineSegment seg;
    seg.client_id = std::string(cid->get_string());
    // A time that is missing, not a string or unreadable gives nullopt instead of throwing, so one
    // bad segment does not fail the whole sync.
    auto instant = [&](const char* key) -> std::optional<Millis> {
        const auto* t = o->if_contains(key);
        if (!t || !t->is_string()) return std::nullopt;
        return parse_iso(std::string_view(t->get_string()));
    };
    const auto* activity = o->if_contains("activity_id");
    auto activity_id = activity ? as_whole(*activity) : std::nullopt;
    auto start = instant("start_time");
    // An open segment has no end, so an end_time sent with it is ignored and does not make it
    // malformed.
    auto end = open ? std::optional<Millis>() : instant("end_time");
    // A server_id that is no whole number is treated as absent; it does not spoil the segment.
    if (const auto* sid = o->if_contains("server_id"); sid && !sid->is_null()) {
        seg.server_id = as_whole(*sid);
    }
    // A closed segment with an activity and a start but no end is malformed, while the same fields
    // in the open segment are complete. The order of start and end is not compared here.
    if (!activity_id || !start || (!open && !end)) {
        malformed = true;
        return seg;
    }
    seg.activity_id = *activity_id;
    seg.start = *start;
    seg.end = end;
    return seg;
}

// Errors in the outer shape refuse the request, while errors inside a segment affect that segment
// alone. The journal is sorted first and handed to sync_offline in one call.
HttpResponse sync_offline_route(RouteContext& ctx) {
    auto body = ctx.body();
    const json::value* segments_value = body.if_contains("segments");
    // Absent and null both pass, so a journal may be empty; the answer then still tells the
    // current entry.
    if (segments_value && !segments_value->is_null() && !segments_value->is_array())
        throw field_error("segments", "Must be a list.");
    const json::value* open_value = body.if_contains("open_segment");
    if (open_value && !open_value->is_null() && !open_value->is_object())
        throw field_error("open_segment", "Must be an object or null.");
    // These three are checked for form only and do not enter the journal.
    for (const char* key : {"offline_since", "offline_until", "client_now"}) {
        if (auto text = opt_string(body, key); text && !parse_iso(*text))
            throw field_error(key, "Enter a valid date and time.");
    }
    OfflineJournal journal;
    // Sorts one segment into the journal. Closed segments keep the order in which they were sent;
    // one without a usable client id is dropped, as there is no id to record.
    auto take = [&](const json::value& v, bool open) {
        bool malformed = false;
        auto seg = read_segment(v, open, malformed);
        if (!seg) return;
        // Tested before open, so a malformed open segment lands among the discarded ids and
        // journal.open stays empty.
        if (malformed)
            journal.discarded.push_back(seg->client_id);
        else if (open)
            journal.open = std::move(*seg);
        else
            journal.closed.push_back(std::move(*seg));
    };
    if (segments_value && segments_value->is_array())
        for (const auto& v : segments_value->get_array()) take(v, false);
    if (open_value && open_value->is_object()) take(*open_value, true);

    // One reading of the clock serves both the sync and the entry shown in the answer, so the two
    // agree.
    Millis now = ctx.now();
    auto result = sync_offline(ctx.db(), ctx.user_id(), journal, now);
    json::value current = result.running
                              ? json::value(entry_json(*result.running, ctx.user().timezone, now))
                              : json::value(nullptr);
    json::array applied;
    applied.reserve(result.applied.size());
    for (const auto& cid : result.applied) applied.emplace_back(cid);
    // A sync that changed nothing, such as a repeated one, disturbs no other device; the caller
    // still gets the applied ids and the current entry.
    if (result.changed) {
        // Other devices reload their lists and take the running entry as it now is.
        ctx.broadcast(json::object{{"type", "entry_created"}});
        ctx.broadcast(json::object{{"type", "current_state"}, {"entry", current}});
    }
    return ok(json::object{{"applied", std::move(applied)}, {"current_entry", current}});
}

HttpResponse recent_route(RouteContext& ctx) {
    return ok(ids_json(recent_activities(ctx.db(), ctx.user_id())));
}

HttpResponse next_route(RouteContext& ctx) {
    // The text is read first only to tell a missing parameter from one that is no integer, as each
    // has its own message. The bounds below are those of the 64-bit type, so they exclude no id.
    auto text = ctx.query("after");
    if (!text) throw field_error("after", "This field is required.");
    auto after = ctx.int_query("after", INT64_MIN, INT64_MAX);
    if (!after) throw field_error("after", "A valid integer is required.");
    return ok(ids_json(next_activities(ctx.db(), ctx.user_id(), *after, ctx.now())));
}

HttpResponse around_now_route(RouteContext& ctx) {
    return ok(
        ids_json(around_now_activities(ctx.db(), ctx.user_id(), ctx.user().timezone, ctx.now())));
}

// The activities whose goal applies somewhere in the period, each with its goal for it.
HttpResponse period_list(RouteContext& ctx, PeriodKind kind, const char* field) {
    // Without a date the period is the one containing today in the user's zone, which may be a
    // different day from today in UTC.
    LocalDate date = ctx.date_query("date").value_or(local_date_of(ctx.user().timezone, ctx.now()));
    auto week_start = unsigned(ctx.int_query("week_start_day", 0, 6).value_or(1));
    DateRange range = period_containing(kind, date, week_start);
    // The two lists run in parallel: minutes[i] is the goal of listed[i]. Both are filled together
    // after the skip below, and activities_json needs them in step.
    std::vector<Activity> listed;
    std::vector<std::int64_t> minutes;
    for (auto& a : list_activities(ctx.db(), ctx.user_id(), ctx.user().timezone, ctx.now())) {
        auto target = a.goal ? goal_target_for_range(goal_rule_of(*a.goal), range) : std::nullopt;
        if (!target) continue;
        // The move must come after the target has been worked out, because that reads a.goal.
        listed.push_back(std::move(a));
        minutes.push_back(*target);
    }
    HttpResponse answer;
    answer.body = activities_json(listed, field, minutes);
    return answer;
}

}  // namespace

// Handlers that need more than the context are bound through lambdas: undo and redo differ by a
// flag, the three period lists by the period and the name of the goal field.
void register_editing_routes(Router& router) {
    router.add(Method::Post, "/api/time-tracking/adjust-boundary/", Access::User,
               adjust_boundary_route);
    router.add(Method::Post, "/api/time-tracking/replace-activity/", Access::User,
               replace_activity_route);
    router.add(Method::Post, "/api/time-tracking/split-entry/", Access::User, split_entry_route);
    router.add(Method::Post, "/api/time-tracking/create-entry/", Access::User, create_entry_route);
    router.add(Method::Post, "/api/time-tracking/undo/", Access::User,
               [](RouteContext& ctx) { return undo_redo_route(ctx, false); });
    router.add(Method::Post, "/api/time-tracking/redo/", Access::User,
               [](RouteContext& ctx) { return undo_redo_route(ctx, true); });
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
