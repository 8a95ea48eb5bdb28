// The design hierarchy as a call hierarchy: who instantiates a module and what it instantiates.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_prepare_call_hierarchy(Server&, const params::CallHierarchyPrepareParams&) {
  return null_answer();
}
Outcome handle_incoming_calls(Server&, const params::CallHierarchyIncomingCallsParams&) {
  return empty_list();
}
Outcome handle_outgoing_calls(Server&, const params::CallHierarchyOutgoingCallsParams&) {
  return empty_list();
}

}  // namespace tarvek_server::server
