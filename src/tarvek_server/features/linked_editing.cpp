// Linked editing: a declaration's name and its end label edited together.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_linked_editing_range(Server&, const params::LinkedEditingRangeParams&) {
  return null_answer();
}

}  // namespace tarvek_server::server
