// Formatting as the user types: a finished statement and a new line.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_on_type_formatting(Server&, const params::DocumentOnTypeFormattingParams&) {
  return empty_list();
}

}  // namespace tarvek_server::server
