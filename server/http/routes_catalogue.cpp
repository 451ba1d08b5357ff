#include "http/routes.h"

namespace orvella {

void register_catalogue_routes(Router& router) { (void)router; }

}  // namespace orvella
