/*
 * Copies a session's access and refresh tokens into a JSON object.
 */
#include "http/sessions_json.h"

namespace orvella {

boost::json::object token_pair_json(const TokenPair& pair) {
    return boost::json::object{{"access", pair.access}, {"refresh", pair.refresh}};
}

}  // namespace orvella
