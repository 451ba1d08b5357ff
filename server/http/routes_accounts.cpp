#include "http/routes.h"

namespace orvella {

void register_accounts_routes(Router& router) { (void)router; }

}  // namespace orvella
