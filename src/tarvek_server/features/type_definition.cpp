// Go to the type of a declaration or name.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_type_definition(Server&, const params::TypeDefinitionParams&) { return empty_list(); }

}  // namespace tarvek_server::server
