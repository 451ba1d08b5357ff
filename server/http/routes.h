// Route registration: each group of endpoints lives in its own routes_*.cpp and is added to the
// router by one function below, called once at start-up (register_all_routes).
//
// Registering a route:
//     router.add(Method::Post, "/api/time-tracking/split-entry/", Access::User,
//                [](RouteContext& ctx) -> HttpResponse { ... });
//   Paths are the full paths with the "/api/" prefix and the trailing slash; "{name}" matches one
//   segment, read with ctx.param("name") or ctx.id_param("name") (404 unless a positive integer).
//   Access::User makes the router check the bearer token first (401 otherwise).
//   router.add_prepared(method, path, access, handler, prepare) runs prepare(ctx) first, off the
//   store lock, and gives what it returns to handler(ctx, const State&).
//
// In a handler (all of it runs under the store lock, one request at a time):
//   ctx.user()          the signed-in AuthUser: id, email, timezone (IANA name), session_id
//   ctx.user_id()       shorthand for ctx.user().id
//   ctx.db()            the store, handed on to domain functions (domain/*.h); the transport
//                       runs no SQL and opens no transactions of its own
//   ctx.now()           the service clock in ms since the epoch (util/time.h: ISO, local days)
//   ctx.query("date")   a query parameter (decoded) or nullopt; ctx.date_query("date") and
//                       ctx.int_query("count") read and check typed ones
//   ctx.body()          the JSON body as an object (400 when it is not one);
//                       util/json_util.h reads typed fields and raises field errors
//   ctx.broadcast(msg)  sends a live message ({"type": "...", ...}) to all of the user's sockets;
//                       in a write, once it is committed (ctx.close_user/close_session alike)
//   ctx.app()           settings (config), clock, hub, mailer
// Answer with the helpers of http/responses.h (ok, created, no_content, bad_request(fields),
// bad_request("detail"), not_found(), ...), or throw a ServiceError (util/error.h: field_error,
// invalid, not_found_error, FieldErrors): the router turns it into the same shapes. Any other
// exception answers 500 and is logged. Entries: domain/entries.h; their TimeEntry records:
// http/entries_json.h.
#pragma once

#include "http/router.h"

namespace orvella {

void register_accounts_routes(Router& router);
void register_catalogue_routes(Router& router);
void register_tracking_routes(Router& router);
void register_misc_routes(Router& router);
// Entry editing, offline sync, suggestions, per-period activity lists.
void register_editing_routes(Router& router);
// Statistics and history.
void register_stats_routes(Router& router);
// Export and import of the user's data.
void register_data_routes(Router& router);

void register_all_routes(Router& router);

}  // namespace orvella
