// Start, switch, stop, the running entry, the day's entries and deleting an entry; every change
// is told to all of the user's open sockets.
#include <boost/json.hpp>

#include "domain/entry_edits.h"
#include "domain/tracking.h"
#include "http/entries_json.h"
#include "http/responses.h"
#include "http/routes.h"

namespace orvella {

namespace {

// An absent entry becomes JSON null, so callers can pass the result of a change or lookup straight
// through without testing it first. A present entry is written with the user's timezone and the
// request's current time.
json::value as_json(RouteContext& ctx, const std::optional<EntryRow>& e) {
    if (!e) return nullptr;
    return entry_json(*e, ctx.user().timezone, ctx.now());
}

// Tells the user's sockets what a start or switch changed.
void announce(RouteContext& ctx, const TrackingChange& change) {
    // A request that changed nothing sends no message, though its caller still gets an answer.
    if (!change.changed) return;
    // The message type follows from what happened, not from the route called: a start that also
    // ended a running entry is told as tracking_switched with both entries, and a switch that
    // ended none is told as tracking_started.
    if (change.stopped)
        ctx.broadcast({{"type", "tracking_switched"},
                       {"old_entry", as_json(ctx, change.stopped)},
                       {"new_entry", as_json(ctx, change.started)}});
    else
        ctx.broadcast({{"type", "tracking_started"}, {"entry", as_json(ctx, change.started)}});
}

}  // namespace

void register_tracking_routes(Router& router) {
    router.add(Method::Post, "/api/time-tracking/start/", Access::User, [](RouteContext& ctx) {
        auto activity = req_int(ctx.body(), "activity_id");
        auto change = start_tracking(ctx.db(), ctx.user_id(), activity, ctx.now());
        announce(ctx, change);
        // 201 tells the client that this call changed something; 200 means it did not. The body is
        // the started entry in both cases, or null if the change holds none.
        return json_response(change.changed ? 201 : 200, as_json(ctx, change.started));
    });

    router.add(Method::Post, "/api/time-tracking/switch/", Access::User, [](RouteContext& ctx) {
        auto activity = req_int(ctx.body(), "activity_id");
        auto change = switch_tracking(ctx.db(), ctx.user_id(), activity, ctx.now());
        announce(ctx, change);
        // Both keys are present in each answer; old_entry is null when the switch had nothing to
        // stop.
        return ok(json::object{{"new_entry", as_json(ctx, change.started)},
                               {"old_entry", as_json(ctx, change.stopped)}});
    });

    router.add(Method::Post, "/api/time-tracking/stop/", Access::User, [](RouteContext& ctx) {
        auto change = stop_tracking(ctx.db(), ctx.user_id(), ctx.now());
        // Stopping when nothing runs is not an error: the caller's view was only stale.
        if (change.stopped)
            ctx.broadcast({{"type", "tracking_stopped"}, {"entry", as_json(ctx, change.stopped)}});
        // With nothing stopped this answers null, and the sockets hear nothing.
        return ok(as_json(ctx, change.stopped));
    });

    // Having no running entry is an ordinary answer here: the body is null, not a 404.
    router.add(Method::Get, "/api/time-tracking/current/", Access::User, [](RouteContext& ctx) {
        return ok(as_json(ctx, running_entry(ctx.db(), ctx.user_id())));
    });

    router.add(
        Method::Get, "/api/time-tracking/entries/by-date/", Access::User, [](RouteContext& ctx) {
            auto date = ctx.date_query("date");
            if (!date) throw field_error("date", "This query parameter is required (yyyy-MM-dd).");
            // The day is cut in the user's own timezone, so the same date can cover different
            // instants for two users.
            auto day = local_day_bounds(ctx.user().timezone, *date);
            auto rows = entries_overlapping(ctx.db(), ctx.user_id(), day.start, day.end, ctx.now());
            HttpResponse answer;
            // The array is written directly as text instead of building a JSON tree. The
            // reservation only avoids regrowth: 420 bytes per row plus 2 for the brackets, so 10
            // rows reserve 4202. Longer rows still fit, at the cost of a reallocation.
            answer.body.reserve(rows.size() * 420 + 2);
            answer.body += '[';
            // Walks the rows backwards, so the answer has the reverse of the order in which
            // entries_overlapping returned them. The comma test must therefore compare with
            // rbegin; an empty day yields [].
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                if (it != rows.rbegin()) answer.body += ',';
                append_entry_json_for_day(answer.body, *it, day.start);
            }
            answer.body += ']';
            return answer;
        });

    router.add(Method::Delete, "/api/time-tracking/entries/{id}/", Access::User,
               [](RouteContext& ctx) {
                   auto id = ctx.id_param();
                   // The broadcast below is reached only after a successful delete, so a 404 never
                   // tells the sockets to drop an entry.
                   if (!edit_delete(ctx.db(), ctx.user_id(), id, ctx.now()))
                       return not_found("Time entry not found.");
                   ctx.broadcast({{"type", "entry_deleted"}, {"entry_id", id}});
                   return no_content();
               });
}

}  // namespace orvella
