/*
 * Runs the groups' registration functions on one router; a group left out here has no routes to
 * match.
 */
#include "http/routes.h"

namespace orvella {

void register_all_routes(Router& router) {
    register_accounts_routes(router);
    register_catalogue_routes(router);
    register_tracking_routes(router);
    register_misc_routes(router);
    register_editing_routes(router);
    register_stats_routes(router);
    register_data_routes(router);
}

}  // namespace orvella
