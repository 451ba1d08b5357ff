// Entry editing, offline sync, suggestions and the per-period activity lists.
#include "http/routes.h"

namespace orvella {

void register_editing_routes(Router& router) { (void)router; }

}  // namespace orvella
