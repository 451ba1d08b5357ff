// Statistics and history.
#include "http/routes.h"

namespace orvella {

void register_stats_routes(Router& router) { (void)router; }

}  // namespace orvella
