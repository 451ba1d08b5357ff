#include "http/routes.h"

namespace orvella {

void register_tracking_routes(Router& router) { (void)router; }

}  // namespace orvella
