// Go to definition: within a file, across files and through include directives.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_definition(Server&, const params::DefinitionParams&) { return empty_list(); }

}  // namespace tarvek_server::server
