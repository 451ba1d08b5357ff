// Life areas, activities and tile positions.
#include <boost/json.hpp>

#include "domain/activities.h"
#include "domain/areas.h"
#include "domain/entries.h"
#include "domain/tiles.h"
#include "http/responses.h"
#include "http/routes.h"

namespace orvella {

namespace {

bool flag(RouteContext& ctx, const char* name) {
    auto v = ctx.query(name);
    return v && (*v == "true" || *v == "1" || *v == "True");
}

// Tells the user's sockets that a change to the catalogue stopped the running entry.
void announce_stop(RouteContext& ctx, std::optional<std::int64_t> stopped_entry_id) {
    if (!stopped_entry_id) return;
    if (auto e = find_entry(ctx.db(), ctx.user_id(), *stopped_entry_id))
        ctx.broadcast({{"type", "tracking_stopped"},
                       {"entry", entry_json(*e, ctx.user().timezone, ctx.now())}});
}

}  // namespace

void register_catalogue_routes(Router& router) {
    router.add(Method::Get, "/api/areas/", Access::User,
               [](RouteContext& ctx) { return ok(list_areas(ctx.db(), ctx.user_id())); });
    router.add(Method::Post, "/api/areas/", Access::User, [](RouteContext& ctx) {
        return created(create_area(ctx.db(), ctx.user_id(), ctx.body(), ctx.now()));
    });
    router.add(Method::Post, "/api/areas/reorder/", Access::User, [](RouteContext& ctx) {
        return ok(reorder_area(ctx.db(), ctx.user_id(), ctx.body(), ctx.now()));
    });
    router.add(Method::Patch, "/api/areas/{id}/", Access::User, [](RouteContext& ctx) {
        return ok(update_area(ctx.db(), ctx.user_id(), ctx.id_param(), ctx.body(), ctx.now()));
    });
    router.add(Method::Delete, "/api/areas/{id}/", Access::User, [](RouteContext& ctx) {
        delete_area(ctx.db(), ctx.user_id(), ctx.id_param());
        return no_content();
    });

    router.add(Method::Get, "/api/activities/", Access::User, [](RouteContext& ctx) {
        return ok(list_activities(ctx.db(), ctx.user_id(), ctx.user().timezone, ctx.now()));
    });
    router.add(Method::Post, "/api/activities/", Access::User, [](RouteContext& ctx) {
        return created(
            create_activity(ctx.db(), ctx.user_id(), ctx.body(), ctx.user().timezone, ctx.now()));
    });
    router.add(Method::Post, "/api/activities/reorder/", Access::User, [](RouteContext& ctx) {
        return ok(
            reorder_activity(ctx.db(), ctx.user_id(), ctx.body(), ctx.user().timezone, ctx.now()));
    });
    router.add(Method::Get, "/api/activities/{id}/", Access::User, [](RouteContext& ctx) {
        auto a =
            find_activity(ctx.db(), ctx.user_id(), ctx.id_param(), ctx.user().timezone, ctx.now());
        return a ? ok(*a) : not_found();
    });
    router.add(Method::Patch, "/api/activities/{id}/", Access::User, [](RouteContext& ctx) {
        auto out = update_activity(ctx.db(), ctx.user_id(), ctx.id_param(), ctx.body(),
                                   ctx.user().timezone, ctx.now());
        announce_stop(ctx, out.stopped_entry_id);
        return ok(out.activity);
    });
    router.add(Method::Delete, "/api/activities/{id}/", Access::User, [](RouteContext& ctx) {
        DeleteMode mode = flag(ctx, "force")          ? DeleteMode::Force
                          : flag(ctx, "keep_entries") ? DeleteMode::KeepEntries
                                                      : DeleteMode::Check;
        auto out = delete_activity(ctx.db(), ctx.user_id(), ctx.id_param(), mode, ctx.now());
        announce_stop(ctx, out.stopped_entry_id);
        if (out.deleted_running_id)
            ctx.broadcast({{"type", "entry_deleted"}, {"entry_id", *out.deleted_running_id}});
        return no_content();
    });

    router.add(Method::Get, "/api/tile-positions/", Access::User,
               [](RouteContext& ctx) { return ok(list_tile_positions(ctx.db(), ctx.user_id())); });
    router.add(Method::Post, "/api/tile-positions/save/", Access::User, [](RouteContext& ctx) {
        return ok(save_tile_positions(ctx.db(), ctx.user_id(), ctx.body()));
    });
}

}  // namespace orvella
