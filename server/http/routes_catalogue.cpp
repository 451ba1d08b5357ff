// Life areas, activities and tile positions.
#include "domain/activities.h"
#include "domain/areas.h"
#include "domain/entries.h"
#include "domain/tiles.h"
#include "http/catalogue_json.h"
#include "http/entries_json.h"
#include "http/responses.h"
#include "http/routes.h"

namespace orvella {

namespace {

// Users whose activity list is kept written (about 90 KiB each for 200 activities with shares and
// goals), and the most text kept for all of them.
constexpr std::size_t kCachedUsers = 256;
// 32 << 20 is 33,554,432 bytes (32 MiB). At about 90 KiB each, 256 lists take some 22.5 MiB, so
// the user limit is reached first unless lists average more than 128 KiB.
constexpr std::size_t kCachedBytes = 32 << 20;

// The match is exact: an absent parameter and any other spelling, such as "TRUE" or "yes", both
// count as false and raise no error.
bool flag(RouteContext& ctx, const char* name) {
    auto v = ctx.query(name);
    return v && (*v == "true" || *v == "1" || *v == "True");
}

// An answer whose JSON is already written.
HttpResponse json_text(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Tells the user's sockets that a change to the catalogue stopped the running entry.
void announce_stop(RouteContext& ctx, std::optional<std::int64_t> stopped_entry_id) {
    if (!stopped_entry_id) return;
    // Read again after the change, so the message carries the entry as the change left it. If the
    // entry is not found, nothing is sent.
    if (auto e = find_entry(ctx.db(), ctx.user_id(), *stopped_entry_id))
        ctx.broadcast({{"type", "tracking_stopped"},
                       {"entry", entry_json(*e, ctx.user().timezone, ctx.now())}});
}

// Tells the user's devices that the catalogue changed under them (a deletion, or its undo), so
// they read activities, areas and tiles again.
void announce_catalogue(RouteContext& ctx) { ctx.broadcast({{"type", "catalogue_changed"}}); }

}  // namespace

// The reorder paths have as many segments as the "{id}" ones and are told apart by method: reorder
// is POST, "{id}" takes GET, PATCH or DELETE. A POST route on "{id}" would make one request fit
// both patterns.
void register_catalogue_routes(Router& router) {
    router.add(Method::Get, "/api/areas/", Access::User, [](RouteContext& ctx) {
        return json_text(200, areas_json(list_areas(ctx.db(), ctx.user_id())));
    });
    router.add(Method::Post, "/api/areas/", Access::User, [](RouteContext& ctx) {
        // Read before the store is touched, so a body that is not a JSON object ends in a 400 with
        // nothing written.
        auto input = parse_area_input(ctx.body());
        return json_text(201, area_json(create_area(ctx.db(), ctx.user_id(), input, ctx.now())));
    });
    router.add(Method::Post, "/api/areas/reorder/", Access::User, [](RouteContext& ctx) {
        auto move = parse_area_move(ctx.body());
        return json_text(200,
                         area_reorder_json(reorder_area(ctx.db(), ctx.user_id(), move, ctx.now())));
    });
    router.add(Method::Patch, "/api/areas/{id}/", Access::User, [](RouteContext& ctx) {
        // The body is read before the id, so a request with both wrong gets the body's error, not
        // the 404.
        auto input = parse_area_input(ctx.body());
        return json_text(
            200, area_json(update_area(ctx.db(), ctx.user_id(), ctx.id_param(), input, ctx.now())));
    });
    router.add(Method::Delete, "/api/areas/{id}/", Access::User, [](RouteContext& ctx) {
        // If this throws, the announcement below is skipped and devices are not told to reload for
        // a deletion that did not happen.
        delete_area(ctx.db(), ctx.user_id(), ctx.id_param(), ctx.now());
        announce_catalogue(ctx);
        return no_content();
    });

    router.add(Method::Get, "/api/activities/", Access::User, [](RouteContext& ctx) {
        // Every refresh of every device asks for the whole list; most find it unchanged.
        static ActivityListCache cache(kCachedUsers, kCachedBytes);
        // One cache serves all users for the life of the process, so each call names the user, and
        // passes the time zone and clock the list is written for.
        return json_text(200, cache.list(ctx.db(), ctx.user_id(), ctx.user().timezone, ctx.now()));
    });
    router.add(Method::Post, "/api/activities/", Access::User, [](RouteContext& ctx) {
        auto input = parse_activity_input(ctx.body());
        return json_text(201, activity_json(create_activity(ctx.db(), ctx.user_id(), input,
                                                            ctx.user().timezone, ctx.now())));
    });
    router.add(Method::Post, "/api/activities/reorder/", Access::User, [](RouteContext& ctx) {
        auto move = parse_activity_move(ctx.body());
        return json_text(200, activity_reorder_json(reorder_activity(
                                  ctx.db(), ctx.user_id(), move, ctx.user().timezone, ctx.now())));
    });
    router.add(Method::Get, "/api/activities/{id}/", Access::User, [](RouteContext& ctx) {
        auto a =
            find_activity(ctx.db(), ctx.user_id(), ctx.id_param(), ctx.user().timezone, ctx.now());
        // An id with no activity for this user gets a 404, as does a segment such as "abc" or "0",
        // which id_param turns away before the lookup.
        return a ? json_text(200, activity_json(*a)) : not_found();
    });
    router.add(Method::Patch, "/api/activities/{id}/", Access::User, [](RouteContext& ctx) {
        auto input = parse_activity_input(ctx.body());
        auto out = update_activity(ctx.db(), ctx.user_id(), ctx.id_param(), input,
                                   ctx.user().timezone, ctx.now());
        // An update can stop the running entry; the result then holds its id, and the sockets hear
        // of it. Otherwise the id is empty and this does nothing.
        announce_stop(ctx, out.stopped_entry_id);
        return json_text(200, activity_json(out.activity));
    });
    router.add(Method::Delete, "/api/activities/{id}/", Access::User, [](RouteContext& ctx) {
        // Force wins when both flags are set: "?force=1&keep_entries=1" gives Force,
        // "?force=0&keep_entries=1" gives KeepEntries, and neither flag gives Check.
        DeleteMode mode = flag(ctx, "force")          ? DeleteMode::Force
                          : flag(ctx, "keep_entries") ? DeleteMode::KeepEntries
                                                      : DeleteMode::Check;
        auto out = delete_activity(ctx.db(), ctx.user_id(), ctx.id_param(), mode, ctx.now());
        announce_catalogue(ctx);
        announce_stop(ctx, out.stopped_entry_id);
        // A deleted entry can no longer be read back for a tracking_stopped message, so only its
        // id is sent.
        if (out.deleted_running_id)
            ctx.broadcast({{"type", "entry_deleted"}, {"entry_id", *out.deleted_running_id}});
        return no_content();
    });

    router.add(Method::Get, "/api/tile-positions/", Access::User, [](RouteContext& ctx) {
        return json_text(200, tile_positions_json(list_tile_positions(ctx.db(), ctx.user_id())));
    });
    router.add(Method::Post, "/api/tile-positions/save/", Access::User, [](RouteContext& ctx) {
        auto layout = parse_tile_layout(ctx.body());
        // Answers with the positions the save returns, in the same form as the GET above, so a
        // client can read both alike.
        return json_text(200,
                         tile_positions_json(save_tile_positions(ctx.db(), ctx.user_id(), layout)));
    });
}

}  // namespace orvella
